// The page's command table: one method per application command, naming the command and its
// argument keys as they are sent. Arguments left undefined are left out of the object rather
// than sent as null.

// The argument object with its unset members left out.
export function args_of(keys, values) {
  const args = {};
  keys.forEach((key, i) => {
    if (values[i] !== undefined) args[key] = values[i];
  });
  return args;
}

// [method, command, argument keys]
const TABLE = [
  ['sidebar', 'sidebar', []],
  ['view', 'view', ['view']],
  ['completed', 'completed', ['view']],
  ['task', 'task', ['id']],
  ['capture', 'capture', ['title', 'placement']],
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
  ['claudeConnect', 'claude_connect', []],
  ['mstodoConnect', 'mstodo_connect', []],
  ['mstodoImport', 'mstodo_import', ['rules']],
  ['appleConnect', 'apple_connect', []],
  ['appleImport', 'apple_import', ['rules', 'done', 'empty']],
  ['googleRead', 'gtasks_read', ['data']],
  ['googleImport', 'gtasks_import', ['rules', 'done', 'empty']],
  ['calendarInfo', 'calendar_info', ['list']],
  ['calendarSet', 'calendar_set', ['cal', 'name']],
  ['calendarNow', 'calendar_now', []],
  ['openLink', 'open_link', ['url']],
];

// Commands sent straight to the shell, beside the queue: the update check and install, which
// can wait on the network for long.
const DIRECT = [
  ['updateCheck', 'update_check', ['test']],
  ['updateInstall', 'update_install', ['test']],
];

const methods = (table, call) =>
  Object.fromEntries(
    table.map(([method, command, keys]) => [method, (...values) => call(command, args_of(keys, values))]),
  );

// The table's methods over `queued_invoke(command, args)`.
export function make_api(queued_invoke) {
  return methods(TABLE, queued_invoke);
}

// The direct commands' methods over the shell's `invoke(command, args)`.
export function make_direct(invoke) {
  return methods(DIRECT, invoke);
}
