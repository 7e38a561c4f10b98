#pragma once
// The page's calls as the shell receives them, and where each goes. A page window posts one
// message per call, {"cmd": name, "args": {...}}; the answer is the command's JSON result or
// one error text.
//
// The order of the decision: a call that does not come from the app's own page is refused
// (shell calls and application commands alike); a shell call ("plugin:...") must be granted
// to the calling window and is carried out as page_grant.h says; any other name is
// an application command for the router, and a name the router does not know answers
// "Command <name> not found".

#include <functional>
#include <string>
#include <string_view>

#include "commands/command_router.h"
#include "core/base/error.h"
#include "core/base/json.h"

namespace brindo {

struct PageCall {
  std::string name;
  Json args = Json::object();
  std::string window_label;   // "main" or "capture"
  bool from_app_page = true;  // the window shows the app's own page (not a remote origin)
  bool wants_mark = false;    // "mark": true: the answer says what the call stored
};

// Reads a posted message (its JSON text). Missing or null "args" is an empty object; "mark":
// true asks for the answer with what the call stored (kMarkedAnswerKey). A long
// list of byte values in it is kept as a binary value (JsonByteLists::kBinary), which the
// commands' argument readers take as the list it was.
[[nodiscard]] Result<PageCall> read_page_message(std::string_view json_text,
                                                 std::string window_label, bool from_app_page);

// The key under which a raw answer (a file's bytes, a binary JSON value) crosses to the page
// as Base64; a script that runs before the page's own turns {"$brindoBytes": text} back into
// an ArrayBuffer of exactly those bytes, so the page's call resolves to the buffer.
inline constexpr std::string_view kRawAnswerKey = "$brindoBytes";

// The key of an answer that says what its call stored: an application command posted with
// "mark": true is answered {"$brindoMarked": its result, "stored": the stored mark,
// commands/store_access/stored_mark.h} (a raw answer is not wrapped; refusals and failures are
// answered as ever). The page's bridge takes the two apart.
inline constexpr std::string_view kMarkedAnswerKey = "$brindoMarked";

// A call's result as it crosses to the page: unchanged, or a raw answer as
// {"$brindoBytes": Base64 of its bytes}.
[[nodiscard]] Json page_answer_json(const Json& result);
// The same as compact JSON text.
[[nodiscard]] std::string page_answer_text(const Json& result);

// Answers a call exactly once, from any thread.
using PageReply = std::function<void(Result<Json>)>;

// What the shell does for the granted shell calls.
class PageShell {
 public:
  virtual ~PageShell() = default;
  // Delivers an event to every window that shows the page, the caller's included.
  virtual void emit_to_all(const std::string& event, const Json& payload) = 0;
  // Hides the window of that label; fails for a label no window has.
  [[nodiscard]] virtual Status hide_window(std::string_view label) = 0;
  // Lets the user choose files; answers a path (one file), an array of paths (`multiple`) or
  // null when the user cancelled.
  virtual void choose_files(std::string_view window_label, bool multiple, const std::string& title,
                            PageReply done) = 0;
};

class PageCallDispatcher {
 public:
  // `shell` must outlive the dispatcher and every call still running.
  PageCallDispatcher(PageShell& shell, CommandSink commands)
      : shell_(shell), commands_(std::move(commands)) {}

  // Answers `call` through `reply`: shell calls and refusals at once, application commands as
  // the sink answers them (possibly later, from another thread).
  void dispatch(PageCall call, PageReply reply) const;

 private:
  PageShell& shell_;
  CommandSink commands_;
};

}  // namespace brindo
