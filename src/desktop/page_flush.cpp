#include "desktop/page_flush.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "desktop/script_call.h"

namespace brindo {
namespace {

constexpr const char* kFlushScript =
    "return typeof window.__brindoFlush === 'function' ? await window.__brindoFlush() : true;";

// Shared by the page's answer and the timer; `done` runs for the first of them.
struct Flush {
  std::function<void()> done;
  guint timer = 0;

  void finish() {
    if (timer != 0) g_source_remove(timer);
    timer = 0;
    if (auto run = std::exchange(done, nullptr)) run();
  }
};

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
        if (value != nullptr) g_object_unref(value);
        const bool dropped = dropped_by_collector(error);
        if (error != nullptr) g_error_free(error);
        if (!(*flush)->done) return;  // the bound came first
        if (dropped) return ask(WEBKIT_WEB_VIEW(source), *flush);
        (*flush)->finish();
      },
      new std::shared_ptr<Flush>(flush));
}

}  // namespace

void flush_page(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> done) {
  if (view == nullptr) return done();
  auto flush = std::make_shared<Flush>();
  flush->done = std::move(done);
  flush->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(bound.count()),
      +[](gpointer data) -> gboolean {
        auto& f = **static_cast<std::shared_ptr<Flush>*>(data);
        f.timer = 0;
        std::fputs(
            "quit: the page did not answer in time; what it still holds waits for its next start\n",
            stderr);
        f.finish();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Flush>(flush),
      +[](gpointer data) { delete static_cast<std::shared_ptr<Flush>*>(data); });
  ask(view, flush);
}

}  // namespace brindo
