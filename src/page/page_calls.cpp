/*
 * Carries a page's call from posted text to the code that answers it, and shapes the result for
 * the way back. A message is parsed into a PageCall, and the dispatcher then refuses it, runs it
 * as a shell call or hands it to the command sink. Each path uses the reply once or passes it on
 * to code that must do so.
 */
#include "page/page_calls.h"

#include "core/base/base64.h"
#include "page/page_grant.h"

namespace brindo {

Json page_answer_json(const Json& result) {
  if (!result.is_binary()) return result;
  Json wrapped = Json::object();
  wrapped[std::string(kRawAnswerKey)] = base64_encode(result.get_binary());
  return wrapped;
}

std::string page_answer_text(const Json& result) { return json_compact(page_answer_json(result)); }

Result<PageCall> read_page_message(std::string_view json_text, std::string window_label,
                                   bool from_app_page) {
  // A file's bytes sent as a list of numbers are kept as bytes, not a JSON value per number.
  Json message = BRINDO_TRY(parse_json(json_text, JsonByteLists::kBinary));
  // The type is checked before the text is taken out, so a malformed message is refused as input.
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
  // Anything but a boolean true, such as 1 or "true", counts as not asked for.
  call.wants_mark =
      message.contains("mark") && message["mark"].is_boolean() && message["mark"].get<bool>();
  return call;
}

void PageCallDispatcher::dispatch(PageCall call, PageReply reply) const {
  if (!call.from_app_page)
    return reply(fail(not_allowed_text(call.name), ErrorKind::kRefusedInput));
  if (is_shell_call(call.name)) {
    // Null covers both an unknown shell call and a window without the grant; the page gets the
    // same refusal for either.
    const ShellCallRun run = granted_shell_call(call.name, call.window_label);
    if (run == nullptr) return reply(fail(not_allowed_text(call.name), ErrorKind::kRefusedInput));
    return run(shell_, call, reply);
  }
  if (!call.wants_mark) {
    commands_(CommandCall{std::move(call.name), std::move(call.args), std::move(reply), nullptr});
    return;
  }
  // Shared by the command and the wrapped reply, since the answer may come after dispatch has
  // returned. The reply reads the mark when it is called, so a command must fill it before
  // answering.
  auto mark = std::make_shared<StoredMark>();
  PageReply marked = [mark, reply = std::move(reply)](Result<Json> result) {
    if (!result || result->is_binary()) return reply(std::move(result));
    Json answer = Json::object();
    answer[std::string(kMarkedAnswerKey)] = std::move(*result);
    answer["stored"] = to_json(*mark);
    reply(std::move(answer));
  };
  commands_(CommandCall{std::move(call.name), std::move(call.args), std::move(marked), mark});
}

}  // namespace brindo
