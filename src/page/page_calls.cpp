#include "page/page_calls.h"

#include "core/base/base64.h"
#include "page/page_grant.h"

namespace brindo {
namespace {

// The text member `key` of the shell call's arguments, or "" when absent or not text.
std::string text_arg(const Json& args, const char* key) {
  if (!args.is_object()) return "";
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

Json page_answer_json(const Json& result) {
  if (!result.is_binary()) return result;
  Json wrapped = Json::object();
  wrapped[std::string(kRawAnswerKey)] = base64_encode(result.get_binary());
  return wrapped;
}

std::string page_answer_text(const Json& result) { return json_compact(page_answer_json(result)); }

Result<PageCall> read_page_message(std::string_view json_text, std::string window_label,
                                   bool from_app_page) {
  Json message = BRINDO_TRY(parse_json(json_text));
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    return fail("a page call names its command under \"cmd\"", ErrorKind::kRefusedInput);
  }
  PageCall call;
  call.name = message["cmd"].get<std::string>();
  // Moved, not copied: a dropped file's bytes ride in the arguments.
  if (message.contains("args") && !message["args"].is_null())
    call.args = std::move(message["args"]);
  call.window_label = std::move(window_label);
  call.from_app_page = from_app_page;
  return call;
}

void PageCallDispatcher::dispatch(PageCall call, PageReply reply) const {
  if (!call.from_app_page)
    return reply(fail(not_allowed_text(call.name), ErrorKind::kRefusedInput));
  if (is_shell_call(call.name)) {
    if (!shell_call_granted(call.name, call.window_label)) {
      return reply(fail(not_allowed_text(call.name), ErrorKind::kRefusedInput));
    }
    return run_shell_call(call, std::move(reply));
  }
  commands_(CommandCall{std::move(call.name), std::move(call.args), std::move(reply)});
}

void PageCallDispatcher::run_shell_call(const PageCall& call, PageReply reply) const {
  const Json& args = call.args;
  if (call.name == "plugin:app|version") return reply(Json(std::string(kAppVersion)));
  if (call.name == "plugin:event|emit") {
    const std::string event = text_arg(args, "event");
    if (event.empty())
      return reply(fail("plugin:event|emit needs the event's name", ErrorKind::kRefusedInput));
    const Json payload = args.is_object() && args.contains("payload") ? args["payload"] : Json();
    shell_.emit_to_all(event, payload);
    return reply(Json());
  }
  if (call.name == "plugin:window|hide") {
    const std::string label = text_arg(args, "label");
    auto hidden = shell_.hide_window(label.empty() ? call.window_label : label);
    if (!hidden) return reply(std::unexpected(hidden.error()));
    return reply(Json());
  }
  if (call.name == "plugin:dialog|open") {
    const Json options = args.is_object() && args.contains("options") && args["options"].is_object()
                             ? args["options"]
                             : Json::object();
    const bool multiple = options.contains("multiple") && options["multiple"].is_boolean() &&
                          options["multiple"].get<bool>();
    const std::string title = text_arg(options, "title");
    return shell_.choose_files(call.window_label, multiple, title, std::move(reply));
  }
  reply(fail(not_allowed_text(call.name), ErrorKind::kRefusedInput));
}

}  // namespace brindo
