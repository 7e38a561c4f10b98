#pragma once
// A web view that shows the app's page and talks to the shell. Page calls arrive through the
// script message handler "ipc" with a reply (window.webkit.messageHandlers.ipc.postMessage(
// {cmd, args}) answers a promise); each goes to `on_call` with the calling window's label, and
// its answer is handed back to the page on the main thread, whichever thread gave it. A raw
// answer (attachment_data's bytes) resolves to an ArrayBuffer.
// Navigation is locked to the app's page origin, new windows are refused, and the developer
// tools exist only when asked for.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "desktop/main_thread.h"
#include "page/page_calls.h"

namespace brindo {

using PageCallHandler = std::function<void(PageCall, PageReply)>;

// One web context for every window, keeping its local storage and caches in the given
// folders, so per-device preferences survive restarts and both windows share them.
WebKitWebContext* make_web_context(const std::filesystem::path& data_folder,
                                   const std::filesystem::path& cache_folder);

struct PageViewOptions {
  std::string label;  // the window's label, handed with every call
  bool developer_tools = false;
  bool accelerated = true;  // drawn through the GPU (accelerated compositing), else by the CPU
};

// A new view in `context` (floating reference, as gtk widgets are). `on_call` and `main` must
// outlive it. With `related`, the view shares that view's web process instead of starting one
// of its own (it keeps its own message handler, so its calls carry its own label).
WebKitWebView* make_page_view(WebKitWebContext* context, const PageViewOptions& options,
                              const PageCallHandler* on_call, const MainThread* main,
                              WebKitWebView* related = nullptr);

// Loads the page path ("index.html#capture") of the app's origin.
void load_app_page(WebKitWebView* view, const std::string& page);

// Calls window.__brindoEvent(name, payload) in the view's page; main thread only. A page that
// has not loaded yet or has no such function drops the event.
void send_page_event(WebKitWebView* view, const std::string& name, const Json& payload);

// The value handed back for a page call's result (a new reference): its JSON text
// (page_answer_text) as a JavaScript string, which a script the view runs before the page's
// own reads back, so that the page's call resolves to the value (a raw answer to an
// ArrayBuffer).
JSCValue* page_answer_value(JSCContext* context, const std::string& text);

// The policy decision behind the lock: a navigation action to the app's page origin is used,
// every other navigation and every new-window request is refused. Exposed for tests.
bool navigation_allowed(WebKitPolicyDecisionType type, std::string_view uri);

}  // namespace brindo
