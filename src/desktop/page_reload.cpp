#include "desktop/page_reload.h"

#include <algorithm>
#include <cstdio>

#include "desktop/page_view.h"

namespace brindo {
namespace {

using std::chrono::milliseconds;

constexpr auto kQuickEnd = std::chrono::minutes(1);
constexpr milliseconds kFirstPause{1000};
constexpr milliseconds kLongestPause{60'000};

struct Reloader {
  std::string label;
  std::string page;
  ReloadPacing pacing;
};

// One load to come after a pause.
struct PendingLoad {
  GWeakRef view;
  std::string page;
};

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* reloader = static_cast<Reloader*>(data);
  const milliseconds pause = reloader->pacing.next(ReloadPacing::Clock::now());
  std::fprintf(stderr, "%s\n", process_ended_line(reloader->label, reason, pause).c_str());
  if (pause.count() == 0) return load_app_page(view, reloader->page);
  auto* pending = new PendingLoad{{}, reloader->page};
  g_weak_ref_init(&pending->view, view);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(pause.count()),
      +[](gpointer data) -> gboolean {
        auto* pending = static_cast<PendingLoad*>(data);
        if (GObject* view = G_OBJECT(g_weak_ref_get(&pending->view))) {
          load_app_page(WEBKIT_WEB_VIEW(view), pending->page);
          g_object_unref(view);
        }
        return G_SOURCE_REMOVE;
      },
      pending,
      +[](gpointer data) {
        auto* pending = static_cast<PendingLoad*>(data);
        g_weak_ref_clear(&pending->view);
        delete pending;
      });
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended";
  }
  return "ended";
}

}  // namespace

milliseconds ReloadPacing::next(Clock::time_point now) {
  const bool quick = last_load_ && now - *last_load_ < kQuickEnd;
  last_pause_ = quick ? std::clamp(last_pause_ * 2, kFirstPause, kLongestPause) : milliseconds(0);
  last_load_ = now + last_pause_;
  return last_pause_;
}

std::string process_ended_line(std::string_view label, WebKitWebProcessTerminationReason reason,
                               milliseconds pause) {
  std::string line = "page: the web process of the " + std::string(label) + " window " +
                     reason_text(reason) + "; loading its page again";
  if (pause.count() > 0) line += " in " + std::to_string((pause.count() + 999) / 1000) + " s";
  return line;
}

void reload_when_process_ends(WebKitWebView* view, std::string label, std::string page) {
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_terminated),
      new Reloader{std::move(label), std::move(page), {}},
      [](gpointer data, GClosure*) { delete static_cast<Reloader*>(data); }, GConnectFlags(0));
}

}  // namespace brindo
