#pragma once
// Which task list a reader reads: the thirteen views, four of them with an argument.

#include <string>
#include <string_view>

namespace brindo {

enum class ViewKind {
  Inbox,
  Today,
  Next,
  Waiting,
  Scheduled,
  Someday,
  Reminders,
  Starred,
  Logbook,
  Context,  // arg: the context id
  Area,     // arg: the area id
  Project,  // arg: the project id
  Search,   // arg: the query text as typed
};

struct View {
  ViewKind kind = ViewKind::Inbox;
  std::string arg;  // empty for the views without an argument

  static View of(ViewKind kind) { return View{kind, {}}; }
  static View context(std::string id) { return View{ViewKind::Context, std::move(id)}; }
  static View area(std::string id) { return View{ViewKind::Area, std::move(id)}; }
  static View project(std::string id) { return View{ViewKind::Project, std::move(id)}; }
  static View search(std::string query) { return View{ViewKind::Search, std::move(query)}; }

  friend bool operator==(const View&, const View&) = default;
};

// The lower-case name of the kind (today, scheduled, ..., search); a list's view is named
// after the list (task_list.h).
std::string_view view_kind_name(ViewKind kind);

}  // namespace brindo
