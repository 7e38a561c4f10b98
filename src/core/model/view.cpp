#include "core/model/view.h"

namespace brindo {

std::string_view view_kind_name(ViewKind kind) {
  switch (kind) {
    case ViewKind::Inbox:
      return "inbox";
    case ViewKind::Today:
      return "today";
    case ViewKind::Next:
      return "next";
    case ViewKind::Waiting:
      return "waiting";
    case ViewKind::Scheduled:
      return "scheduled";
    case ViewKind::Someday:
      return "someday";
    case ViewKind::Reminders:
      return "reminders";
    case ViewKind::Starred:
      return "starred";
    case ViewKind::Logbook:
      return "logbook";
    case ViewKind::Context:
      return "context";
    case ViewKind::Area:
      return "area";
    case ViewKind::Project:
      return "project";
    case ViewKind::Search:
      return "search";
  }
  return "inbox";
}

}  // namespace brindo
