/*
 * Holds the table of shell calls a page may make and the functions that carry them out. A lookup
 * checks the window's label first and the call's name second, and gives back a plain function that
 * the dispatcher runs with the shell, the call and the reply. Arguments come from the page, so
 * each function checks their types before use.
 */
#include "page/page_grant.h"

#include <array>

#include "core/base/app_version.h"

namespace brindo {
namespace {

// The text member `key` of the shell call's arguments, or "" when absent or not text.
std::string text_arg(const Json& args, const char* key) {
  // Arguments may be any JSON value, and a member of the wrong type reads as absent: {"event": 5}
  // gives "".
  if (!args.is_object()) return "";
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : "";
}

void app_version(PageShell&, const PageCall&, const PageReply& reply) {
  reply(Json(std::string(kAppVersion)));
}

void emit_event(PageShell& shell, const PageCall& call, const PageReply& reply) {
  const std::string event = text_arg(call.args, "event");
  if (event.empty())
    return reply(fail("plugin:event|emit needs the event's name", ErrorKind::kRefusedInput));
  const Json& args = call.args;
  // An event without a payload is sent with JSON null.
  const Json payload = args.is_object() && args.contains("payload") ? args["payload"] : Json();
  shell.emit_to_all(event, payload);
  reply(Json());
}

void hide_window(PageShell& shell, const PageCall& call, const PageReply& reply) {
  const std::string label = text_arg(call.args, "label");
  // Without a label the calling window hides itself.
  auto hidden = shell.hide_window(label.empty() ? call.window_label : label);
  if (!hidden) return reply(std::unexpected(hidden.error()));
  reply(Json());
}

void open_files(PageShell& shell, const PageCall& call, const PageReply& reply) {
  const Json& args = call.args;
  // Missing or malformed options become an empty object, which means one file and an empty title.
  const Json options = args.is_object() && args.contains("options") && args["options"].is_object()
                           ? args["options"]
                           : Json::object();
  const bool multiple = options.contains("multiple") && options["multiple"].is_boolean() &&
                        options["multiple"].get<bool>();
  // The shell takes its own copy of the reply, so it can answer after this function has returned.
  shell.choose_files(call.window_label, multiple, text_arg(options, "title"), reply);
}

struct ShellCall {
  std::string_view name;
  ShellCallRun run;
};

// A new shell call needs its function, its row here and a larger array size.
constexpr std::array<ShellCall, 4> kShellCalls = {{
    {"plugin:app|version", app_version},
    {"plugin:dialog|open", open_files},
    {"plugin:event|emit", emit_event},
    {"plugin:window|hide", hide_window},
}};

constexpr std::array<std::string_view, 2> kPageWindows = {"capture", "main"};

}  // namespace

bool is_shell_call(std::string_view name) { return name.starts_with(kShellCallPrefix); }

ShellCallRun granted_shell_call(std::string_view name, std::string_view window_label) {
  bool page_window = false;
  // The label only has to be one of the page windows; the table itself makes no difference between
  // them.
  for (std::string_view window : kPageWindows) page_window = page_window || window == window_label;
  if (!page_window) return nullptr;
  for (const ShellCall& call : kShellCalls) {
    if (call.name == name) return call.run;
  }
  return nullptr;
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace brindo
