// The page's command table: one method per application command, naming the command and its
// argument keys as they are sent, and whether it goes through the window's one queue. Arguments
// left undefined are left out of the object rather than sent as null.

// The argument object with its unset members left out.
export function args_of(keys, values) {
  const args = {};
  keys.forEach((key, i) => {
    if (values[i] !== undefined) args[key] = values[i];
  });
  return args;
}

// How a command is sent when not through the queue: BESIDE, a method of `api` that
// `queued_invoke` sends at once (the sign-ins, which wait minutes on the browser); DIRECT, a
// method of `direct` sent with the shell's invoke (the update check and install, which can wait
// on the network for long, the slow-call note and the badge).
const BESIDE = 'beside';
const DIRECT = 'direct';

// [method, command, argument keys, how it is sent when not queued]
const TABLE = [
  ['sidebar', 'sidebar', []],
  ['view', 'view', ['view']],
  ['completed', 'completed', ['view']],
  ['task', 'task', ['id']],
  ['capture', 'capture', ['title', 'placement', 'id']],
  ['complete', 'complete', ['id', 'occurrence']],
  ['reopen', 'reopen', ['id']],
  ['updateTask', 'update_task', ['id', 'changes']],
  ['deleteTask', 'delete_task', ['id']],
  ['addStep', 'add_step', ['taskId', 'title']],
  ['updateStep', 'update_step', ['id', 'title', 'done']],
  ['deleteStep', 'delete_step', ['id']],
  ['reorderSteps', 'reorder_steps', ['taskId', 'ids']],
  ['stepToTask', 'step_to_task', ['id']],
  ['taskToProject', 'task_to_project', ['id']],
  ['addAttachments', 'add_attachments', ['taskId', 'paths']],
  ['addAttachmentBytes', 'add_attachment_bytes', ['taskId', 'name', 'bytes']],
  ['pastePicture', 'paste_picture', ['taskId', 'stem']],
  ['takeShared', 'take_shared', []],
  ['takeTapped', 'take_tapped', []],
  ['attachInto', 'attach_into', ['taskId', 'targetId']],
  ['removeAttachment', 'remove_attachment', ['id']],
  ['openAttachment', 'open_attachment', ['id']],
  ['remindStyle', 'remind_style', []],
  ['setRemindStyle', 'set_remind_style', ['style']],
  ['tryReminder', 'try_reminder', []],
  ['attachmentData', 'attachment_data', ['id']],
  ['syncInfo', 'sync_info', []],
  ['shareInfo', 'share_info', ['projectId']],
  ['sharedProjects', 'shared_projects', []],
  ['shareProject', 'share_project', ['projectId', 'name']],
  ['sharePeek', 'share_peek', ['link']],
  ['shareJoin', 'share_join', ['link', 'name']],
  ['shareLeave', 'share_leave', ['space']],
  ['shareStop', 'share_stop', ['space']],
  ['dbPath', 'db_path', []],
  ['syncEnable', 'sync_enable', ['code']],
  ['syncDisable', 'sync_disable', []],
  ['syncSoon', 'sync_soon', []],
  ['syncResume', 'sync_resume', []],
  ['syncTurnBackOn', 'sync_turn_back_on', []],
  ['projectInto', 'project_into', ['projectId', 'targetId']],
  ['reorder', 'reorder', ['ids']],
  ['reorderToday', 'reorder_today', ['ids']],
  ['taskInto', 'task_into', ['id', 'target']],
  ['reorderProjects', 'reorder_projects', ['ids']],
  ['finishedProjects', 'finished_projects', []],
  ['appOrder', 'app_order', ['view']],
  ['moveTask', 'move_task', ['id', 'target']],
  ['setContext', 'set_context', ['taskId', 'contextId', 'on']],
  ['createContext', 'create_context', ['name']],
  ['createArea', 'create_area', ['title']],
  ['createProject', 'create_project', ['title', 'areaId']],
  ['updateProject', 'update_project', ['id', 'changes']],
  ['project', 'project', ['id']],
  ['rename', 'rename', ['kind', 'id', 'name']],
  ['setIcon', 'set_icon', ['kind', 'id', 'icon']],
  ['setHome', 'set_home', ['cards', 'label']],
  ['setRemindersShow', 'set_reminders_show', ['show']],
  ['deleteItem', 'delete_item', ['kind', 'id']],
  ['undo', 'undo', []],
  ['redo', 'redo', []],
  ['txnTask', 'txn_task', ['id']],
  ['importMstodo', 'import_mstodo', ['dir']],
  ['claudeConnected', 'claude_connected', []],
  ['claudeConnect', 'claude_connect', [], BESIDE],
  ['mstodoConnect', 'mstodo_connect', [], BESIDE],
  ['mstodoImport', 'mstodo_import', ['rules']],
  ['appleConnect', 'apple_connect', []],
  ['appleImport', 'apple_import', ['rules', 'done', 'empty']],
  ['googleRead', 'gtasks_read', ['data']],
  ['googleImport', 'gtasks_import', ['rules', 'done', 'empty']],
  ['calendarInfo', 'calendar_info', ['list']],
  ['calendarSet', 'calendar_set', ['cal', 'name']],
  ['calendarNow', 'calendar_now', []],
  ['openLink', 'open_link', ['url']],
  ['noteSlow', 'note_slow', ['what'], DIRECT],
  ['updateCheck', 'update_check', ['test'], DIRECT],
  ['updateInstall', 'update_install', ['test'], DIRECT],
  ['setBadge', 'set_badge', ['count', 'size', 'overlay', 'corner'], DIRECT],
];

// The commands that never enter the queue, whoever sends them.
export const direct_commands = new Set(TABLE.filter(([, , , how]) => how).map(([, command]) => command));

const methods = (rows, call) =>
  Object.fromEntries(
    rows.map(([method, command, keys]) => [method, (...values) => call(command, args_of(keys, values))]),
  );

// The methods of the commands sent through `queued_invoke(command, args)`, the queue's and
// those it sends beside it.
export function make_api(queued_invoke) {
  return methods(
    TABLE.filter(([, , , how]) => how !== DIRECT),
    queued_invoke,
  );
}

// The methods of the commands sent with the shell's `invoke(command, args)`.
export function make_direct(invoke) {
  return methods(
    TABLE.filter(([, , , how]) => how === DIRECT),
    invoke,
  );
}
