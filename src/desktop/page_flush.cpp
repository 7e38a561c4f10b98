#include "desktop/page_flush.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "desktop/script_call.h"

namespace brindo {
namespace {

constexpr const char* kFlushScript =
    "return typeof window.__brindoFlush === 'function' ? await window.__brindoFlush() : true;";

constexpr const char* kKeptForNextStart = "what it still holds waits for its next start";

// Shared by the page's answer and the timer; `done` runs for the first of them. `why`, when the
// flush did not store everything, goes to standard error.
struct Flush {
  std::function<void(bool)> done;
  guint timer = 0;

  void finish(const std::string& why = {}) {
    if (timer != 0) g_source_remove(timer);
    timer = 0;
    auto run = std::exchange(done, nullptr);
    if (!run) return;
    if (!why.empty()) std::fprintf(stderr, "quit: %s; %s\n", why.c_str(), kKeptForNextStart);
    run(why.empty());
  }
};

// Why a settled call did not store everything; empty when the page answered true.
std::string why_not_stored(JSCValue* value, const GError* error) {
  if (error != nullptr)
    return std::string("the page failed to store what it holds: ") + error->message;
  if (value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value)) return {};
  return "the page did not say it stored what it holds";
}

// Asks the page in `view` to flush; its answer, or a failure, finishes `flush`. A call whose answer
// WebKit's collector dropped (the page still working on it) is no answer: the page is asked
// again, until it answers or the bound's timer finishes the flush. Asking twice is harmless:
// a flush sends what is still waiting and waits for what is on its way.
void ask(WebKitWebView* view, const std::shared_ptr<Flush>& flush) {
  webkit_web_view_call_async_javascript_function(
      view, kFlushScript, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Flush>> flush(static_cast<std::shared_ptr<Flush>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        const bool dropped = dropped_by_collector(error);
        const std::string why = dropped ? std::string() : why_not_stored(value, error);
        if (value != nullptr) g_object_unref(value);
        if (error != nullptr) g_error_free(error);
        if (!(*flush)->done) return;  // the bound came first
        if (dropped) return ask(WEBKIT_WEB_VIEW(source), *flush);
        (*flush)->finish(why);
      },
      new std::shared_ptr<Flush>(flush));
}

}  // namespace

void flush_page(WebKitWebView* view, std::chrono::milliseconds bound,
                std::function<void(bool stored)> done) {
  if (view == nullptr) return done(false);
  auto flush = std::make_shared<Flush>();
  flush->done = std::move(done);
  flush->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(bound.count()),
      +[](gpointer data) -> gboolean {
        auto& f = **static_cast<std::shared_ptr<Flush>*>(data);
        f.timer = 0;
        f.finish("the page did not answer in time");
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Flush>(flush),
      +[](gpointer data) { delete static_cast<std::shared_ptr<Flush>*>(data); });
  ask(view, flush);
}

}  // namespace brindo
