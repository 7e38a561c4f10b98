#pragma once
// How this device shows reminders, and the calendar link of the phone edition.
//   remind_style      no arguments      {"style": the stored style, "can_stay": true}
//   set_remind_style  style (text)      null; exactly "off", "stay", "sound" or "silent", else
//                                       "unknown reminder style '<style>'"; stored in the
//                                       device-local meta, then one wake of the sync loop
//   try_reminder      no arguments      null; shows "A sample reminder" in the stored style
//                                       (nothing for "off") once the store lock is released
//   calendar_info     list (flag)       the fixed calendar record below
//   calendar_set      cal (optional text), name (text)   the same record; nothing is stored
//   calendar_now      no arguments      null
// The desktop has no device calendar: the record is
//   {"here":false,"on":false,"cal_name":"","status":"","calendars":[]}

#include "commands/command_router.h"

namespace brindo {

void register_reminder_commands(CommandRouter& router);

}  // namespace brindo
