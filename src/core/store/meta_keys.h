#pragma once
// Every key of the `meta` table, named once. `meta` holds this device's own settings and
// bookkeeping; nothing in it syncs. The task-row SQL of the list reads (core/model/task_row.h)
// spells `person` inline, as it is part of a statement text built at compile time.

#include <string>
#include <string_view>

namespace brindo::meta_key {

// The store itself.
inline constexpr std::string_view kDeviceId = "device_id";            // the id changes carry
inline constexpr std::string_view kMcpDeviceId = "device_id_claude";  // the MCP server's own id
inline constexpr std::string_view kSchemaVersion = "schema_version";
inline constexpr std::string_view kHlc = "hlc";                   // the clock's last reading
inline constexpr std::string_view kManualOrder = "manual_order";  // "1": the order fix has run

// This user and the reminders.
inline constexpr std::string_view kPerson = "person";             // this user's member id in shares
inline constexpr std::string_view kShareName = "share_name";      // the name shown to the others
inline constexpr std::string_view kRemindSeen = "remind_seen";    // the last reminder check
inline constexpr std::string_view kRemindStyle = "remind_style";  // how reminders are shown

// Sync of the account.
inline constexpr std::string_view kSyncCode = "sync_code";
inline constexpr std::string_view kSyncUrl = "sync_url";
inline constexpr std::string_view kSyncAfter = "sync_after";     // position in the account log
inline constexpr std::string_view kSyncLast = "sync_last";       // when a run last moved anything
inline constexpr std::string_view kSyncNew = "sync_new";         // a new account, to announce
inline constexpr std::string_view kSyncCheck = "sync_check";     // a typed code, to check first
inline constexpr std::string_view kSyncSentTo = "sync_sent_to";  // the account sent everything
inline constexpr std::string_view kSyncPrevCode = "sync_prev_code";  // kept while sync is off
inline constexpr std::string_view kSyncPrevUrl = "sync_prev_url";
inline constexpr std::string_view kSyncPrevAfter = "sync_prev_after";
inline constexpr std::string_view kFilesFullAt = "files_full_at";  // account storage found full
// The server's openings of its database this device read the account's log under, newest first
// (each id with "@" and where reading under it began, joined by ","), the highest seq the
// newest gave one of this device's pushes, and the seqs other openings gave them ("{id}@{first}-
// {last}", joined by ",") until a pull under one of them vouches for them.
inline constexpr std::string_view kSyncLogIds = "sync_log_ids";
inline constexpr std::string_view kSyncPushed = "sync_pushed";
inline constexpr std::string_view kSyncReceipts = "sync_receipts";

// Keys made of a prefix and an id.
inline constexpr std::string_view kFileUpPrefix = "file_up:";
inline constexpr std::string_view kSpaceAfterPrefix = "space_after:";
inline constexpr std::string_view kFilesFullAtPrefix = "files_full_at:";
inline constexpr std::string_view kSpaceHeldPrefix = "space_held:";
// Departure clocks kept by earlier versions, removed by the next sync run.
inline constexpr std::string_view kSpaceOutPrefix = "space_out:";
inline constexpr std::string_view kSpaceLogIdsPrefix = "space_log_ids:";
inline constexpr std::string_view kSpacePushedPrefix = "space_pushed:";
inline constexpr std::string_view kSpaceReceiptsPrefix = "space_receipts:";

// An attachment uploaded to the account (or known to be there).
inline std::string file_up(std::string_view attachment_id) {
  return std::string(kFileUpPrefix).append(attachment_id);
}
// An attachment uploaded to a shared space.
inline std::string file_up_in_space(std::string_view space, std::string_view attachment_id) {
  return std::string(kFileUpPrefix).append(space).append(":").append(attachment_id);
}
// A shared space's log position.
inline std::string space_after(std::string_view space) {
  return std::string(kSpaceAfterPrefix).append(space);
}
// The "deleted" change of a row a shared space sent before its place in the project, kept
// until a page of that space puts the row into the project.
inline std::string space_held(std::string_view space, std::string_view entity,
                              std::string_view entity_id) {
  return std::string(kSpaceHeldPrefix)
      .append(space)
      .append(":")
      .append(entity)
      .append(":")
      .append(entity_id);
}
// The same as kSyncLogIds, kSyncPushed and kSyncReceipts for a shared space's log.
inline std::string space_log_ids(std::string_view space) {
  return std::string(kSpaceLogIdsPrefix).append(space);
}
inline std::string space_pushed(std::string_view space) {
  return std::string(kSpacePushedPrefix).append(space);
}
inline std::string space_receipts(std::string_view space) {
  return std::string(kSpaceReceiptsPrefix).append(space);
}
// When a shared space's storage was found full.
inline std::string files_full_at_in_space(std::string_view space) {
  return std::string(kFilesFullAtPrefix).append(space);
}

}  // namespace brindo::meta_key
