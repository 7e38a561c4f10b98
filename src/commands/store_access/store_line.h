/*
 * Gives store steps the integer that travels as `line` into run_store_step, which prints it in
 * slow.log and in the failure text on standard error. Nothing computes with the values, so a wrong
 * one still compiles and merely blames another step. The constants stand in two groups, each in
 * ascending order, and no value occurs twice; a new number must be unused in both.
 */
#pragma once
// The fixed label numbers of the commands' store steps: a slow store step is logged as
// "command at line <number>". The numbers name the step, so they stay as they are when code
// moves; commands with two store steps have two numbers.

namespace brindo::store_line {

inline constexpr int kSidebar = 300;
inline constexpr int kSetRemindersShow = 321;
inline constexpr int kSetHome = 327;
inline constexpr int kView = 332;
inline constexpr int kCompleted = 337;
inline constexpr int kTask = 342;
inline constexpr int kCapture = 347;
inline constexpr int kComplete = 352;
inline constexpr int kReopen = 357;
inline constexpr int kUpdateTask = 362;
inline constexpr int kDeleteTask = 367;
inline constexpr int kAddStep = 372;
inline constexpr int kUpdateStep = 377;
inline constexpr int kStepToTask = 382;
inline constexpr int kProjectInto = 387;
inline constexpr int kTaskToProject = 392;
inline constexpr int kReorderSteps = 397;
inline constexpr int kReorder = 402;
inline constexpr int kTaskInto = 408;
inline constexpr int kFinishedProjects = 415;
inline constexpr int kReorderProjects = 425;
inline constexpr int kReorderToday = 431;
inline constexpr int kAppOrder = 437;
inline constexpr int kMoveTask = 442;
inline constexpr int kDeleteStep = 447;
inline constexpr int kSetContext = 452;
inline constexpr int kCreateContext = 457;
inline constexpr int kCreateArea = 462;
inline constexpr int kCreateProject = 467;
inline constexpr int kUpdateProject = 472;
inline constexpr int kProject = 487;
inline constexpr int kRename = 511;
inline constexpr int kSetIcon = 517;
inline constexpr int kDeleteItem = 522;
inline constexpr int kUndo = 527;
inline constexpr int kRedo = 532;
inline constexpr int kTxnTask = 545;
// Where one number serves two commands, as here, a log line does not tell which of them ran.
inline constexpr int kListImport = 816;      // apple_import, gtasks_import
inline constexpr int kSaveShareName = 1125;  // share_project, share_join
inline constexpr int kAttachInto = 1275;
inline constexpr int kDbPath = 1385;

// This second group starts again from low numbers and its range overlaps the first group's, so
// look through both when tracing a number from the log.
inline constexpr int kRemindStyle = 87;
inline constexpr int kSetRemindStyle = 95;
inline constexpr int kTryReminder = 106;
inline constexpr int kImportMstodo = 562;
// Easily mistaken for kImportMstodo, which is 562: the two label different steps.
inline constexpr int kMstodoImport = 734;
inline constexpr int kSyncInfo = 999;
// This number and the next label two separate steps, so the log shows which of them was slow.
inline constexpr int kSyncEnableCheck = 1022;
inline constexpr int kSyncEnableStore = 1028;
inline constexpr int kSyncTurnBackOn = 1042;
inline constexpr int kSyncDisable = 1049;
inline constexpr int kShareInfo = 1089;
inline constexpr int kSharedProjects = 1113;
inline constexpr int kSharePeek = 1154;
inline constexpr int kShareJoin = 1167;
inline constexpr int kAddAttachments = 1288;
inline constexpr int kAddAttachmentBytes = 1300;  // add_attachment_bytes, paste_picture
inline constexpr int kRemoveAttachment = 1353;
inline constexpr int kOpenAttachment = 1359;
inline constexpr int kAttachmentData = 1378;

}  // namespace brindo::store_line
