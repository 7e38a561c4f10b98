// How WebKit fails a script call whose pending answer its collector took, in a real web view on a
// virtual display (run through run_under_xvfb.sh): the page's promise is reachable from nothing
// but the call, the page makes garbage until a collection runs, and the failure must read as a
// dropped call. WebKit tells it only by its message: a reworded one fails here, not silently in
// the quit's flush and the key hold's readiness question, which ask again on a dropped call.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "desktop/script_call.h"
#include "desktop/shown_view.h"

namespace brindo {
namespace {

// Makes garbage every few milliseconds, so that the collector runs soon.
constexpr const char* kChurn =
    "setInterval(() => { let a = []; for (let i = 0; i < 20000; i++) a.push({ i, s: 'x' + i }); "
    "}, 5); true";

using testing::run_until;

struct Outcome {
  bool settled = false;
  bool dropped = false;
  std::string message;
};

// Calls `script` in `view` as the shell calls the page, runs `meanwhile` there, and waits for the
// call to settle.
Outcome call(WebKitWebView* view, const char* script, const char* meanwhile = "true") {
  Outcome outcome;
  webkit_web_view_call_async_javascript_function(
      view, script, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& outcome = *static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) g_object_unref(value);
        outcome.settled = true;
        outcome.dropped = dropped_by_collector(error);
        if (error != nullptr) outcome.message = error->message;
        if (error != nullptr) g_error_free(error);
      },
      &outcome);
  webkit_web_view_evaluate_javascript(view, meanwhile, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  EXPECT_TRUE(run_until([&] { return outcome.settled; })) << "the call never settled";
  return outcome;
}

TEST(ScriptCall, AnAnswerTheCollectorTookReadsAsDropped) {
  GtkWidget* window = nullptr;
  WebKitWebView* view = testing::shown_view("<!doctype html><p>page</p>", window);
  ASSERT_NE(view, nullptr);

  // The promise is reachable from nothing but the call; the page makes garbage meanwhile.
  const Outcome taken = call(view, "return await new Promise(() => {});", kChurn);
  EXPECT_TRUE(taken.dropped) << "the failure: " << taken.message;
  // A call that fails for its own sake is not a dropped one.
  const Outcome thrown = call(view, "throw new Error('no');");
  EXPECT_TRUE(thrown.settled);
  EXPECT_FALSE(thrown.dropped) << thrown.message;
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace brindo
