#include "desktop/page_view.h"

#include <atomic>
#include <cmath>
#include <memory>

#include "core/base/check.h"
#include "desktop/file_chooser.h"
#include "desktop/page_scheme.h"

namespace brindo {
namespace {

struct ViewData {
  PageViewOptions options;
  const PageCallHandler* on_call;
  const MainThread* main;
  WebKitWebView* view = nullptr;  // not owned: the view owns the content manager
};

// One call's way back to the page; the reply and the JavaScript context are kept alive until
// the answer is given on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// `answer`: the result's JSON text, or the error whose message the page gets.
void answer(const PendingReply& pending, const Result<std::string>& answer) {
  if (!answer) {
    webkit_script_message_reply_return_error_message(pending.reply,
                                                     answer.error().message().c_str());
    return;
  }
  JSCValue* value = page_answer_value(pending.context, *answer);
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* view_data = static_cast<ViewData*>(data);
  // Answered exactly once; the answer and the release of the JavaScript objects happen on the
  // main thread, whichever thread replies (WebKit objects are not thread-safe).
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  const MainThread* main = view_data->main;
  // A second answer would find `pending` gone.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  PageReply reply_fn = [pending, main, answered](Result<Json> result) {
    BRINDO_CHECK(!answered->exchange(true));
    // The text is written by the thread that answers, so that a long list keeps the main
    // thread (which draws the windows and serves the page) busy only for handing it over.
    Result<std::string> text = result ? Result<std::string>(page_answer_text(*result))
                                      : std::unexpected(std::move(result).error());
    auto finish = [pending, text = std::move(text)] {
      answer(*pending, text);
      delete pending;
    };
    if (main->is_current()) return finish();
    main->post(std::move(finish));
  };

  // The message handler belongs to one view; its page's origin decides what it may call.
  char* json = jsc_value_to_json(value, 0);
  const char* page_uri = webkit_web_view_get_uri(view_data->view);
  auto call = read_page_message(json != nullptr ? json : "", view_data->options.label,
                                page_uri != nullptr && is_app_page_uri(page_uri));
  g_free(json);
  if (!call) {
    reply_fn(std::unexpected(call.error()));
    return TRUE;
  }
  (*view_data->on_call)(std::move(*call), std::move(reply_fn));
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (navigation_allowed(type, uri != nullptr ? uri : "")) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A file input of the page: the desktop's chooser, titled and filtered after what it accepts.
gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  std::vector<std::string> types;
  for (const gchar* const* t = webkit_file_chooser_request_get_mime_types(request);
       t != nullptr && *t != nullptr; ++t) {
    types.emplace_back(*t);
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  g_object_ref(request);
  run_file_chooser(
      GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
      chooser_for_types(types, webkit_file_chooser_request_get_select_multiple(request)),
      [request](const std::vector<std::string>& paths) {
        if (paths.empty()) {
          webkit_file_chooser_request_cancel(request);
        } else {
          std::vector<const char*> files;
          files.reserve(paths.size() + 1);
          for (const std::string& path : paths) files.push_back(path.c_str());
          files.push_back(nullptr);
          webkit_file_chooser_request_select_files(request, files.data());
        }
        g_object_unref(request);
      });
  return TRUE;
}

// Runs in the page before its own scripts: a call's answer arrives as its JSON text and
// resolves to the value read from it; a raw answer ({"$brindoBytes": Base64}) to an ArrayBuffer
// of those bytes. The reading goes on the handlers' prototype, which lives as long as the page:
// the handler object the page sees may be a new one after a garbage collection (the engine does
// not keep an object alive for what was set on it), and would then answer raw text.
constexpr const char* kRawAnswerScript = R"js((() => {
  const ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (!ipc) return;
  const handler = Object.getPrototypeOf(ipc);
  const post = handler.postMessage;
  const raw = (answer) => answer !== null && typeof answer === 'object' && !Array.isArray(answer) &&
    Object.keys(answer).length === 1 && typeof answer.$brindoBytes === 'string';
  const buffer = (text) => {
    const chars = atob(text);
    const bytes = new Uint8Array(chars.length);
    for (let i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
    return bytes.buffer;
  };
  Object.defineProperty(handler, 'postMessage', {
    value: function postMessage(message) {
      return post.call(this, message).then((text) => {
        const answer = typeof text === 'string' ? JSON.parse(text) : text;
        return raw(answer) ? buffer(answer.$brindoBytes) : answer;
      });
    },
  });
})();)js";

}  // namespace

JSCValue* page_answer_value(JSCContext* context, const std::string& text) {
  // One string crosses to the page's process and is read there: a value built here would live
  // in this process's JavaScript heap until it is collected, and cross as a copy of every
  // object and string in it.
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

bool navigation_allowed(WebKitPolicyDecisionType type, std::string_view uri) {
  return type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_page_uri(uri);
}

WebKitWebContext* make_web_context(const std::filesystem::path& data_folder,
                                   const std::filesystem::path& cache_folder) {
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                      "base-cache-directory", cache_folder.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

namespace {

// Where the pointer was when a press held the view's tooltips back.
struct TooltipHold {
  bool held = false;
  double x = 0, y = 0;  // the pointer's last place in the view
};

constexpr double kTooltipMove = 4;  // pixels the pointer moves before tooltips come back

// A press of a mouse button or a key puts the tooltip away until the pointer moves on: what the
// press opens (a menu, a picker) would otherwise lie under the tooltip of the element it was
// opened from, which GTK shows again while the pointer rests there, since the web view changes
// its tooltip only when the pointer moves.
void hold_tooltips_after_presses(WebKitWebView* view) {
  auto* hold = new TooltipHold;
  g_object_set_data_full(G_OBJECT(view), "brindo-tooltip-hold", hold,
                         [](gpointer p) { delete static_cast<TooltipHold*>(p); });
  auto on_button = +[](GtkWidget* widget, GdkEventButton* event, gpointer data) -> gboolean {
    *static_cast<TooltipHold*>(data) = {true, event->x, event->y};
    gtk_widget_trigger_tooltip_query(widget);
    return FALSE;
  };
  auto on_key = +[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
    static_cast<TooltipHold*>(data)->held = true;
    gtk_widget_trigger_tooltip_query(widget);
    return FALSE;
  };
  auto on_motion = +[](GtkWidget*, GdkEventMotion* event, gpointer data) -> gboolean {
    auto* h = static_cast<TooltipHold*>(data);
    if (!h->held || std::abs(event->x - h->x) > kTooltipMove ||
        std::abs(event->y - h->y) > kTooltipMove) {
      *h = {false, event->x, event->y};
    }
    return FALSE;
  };
  auto on_query =
      +[](GtkWidget* widget, gint, gint, gboolean, GtkTooltip*, gpointer data) -> gboolean {
    if (static_cast<TooltipHold*>(data)->held)
      g_signal_stop_emission_by_name(widget, "query-tooltip");
    return FALSE;
  };
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), hold);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), hold);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), hold);
  g_signal_connect(view, "query-tooltip", G_CALLBACK(on_query), hold);
}

}  // namespace

WebKitWebView* make_page_view(WebKitWebContext* context, const PageViewOptions& options,
                              const PageCallHandler* on_call, const MainThread* main,
                              WebKitWebView* related) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  WebKitUserScript* raw_answers =
      webkit_user_script_new(kRawAnswerScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, raw_answers);
  webkit_user_script_unref(raw_answers);
  auto* view_data = new ViewData{options, on_call, main};
  g_signal_connect_data(
      content, "script-message-with-reply-received::ipc", G_CALLBACK(on_message), view_data,
      [](gpointer p, GClosure*) { delete static_cast<ViewData*>(p); }, GConnectFlags(0));

  // A related view takes its context from the view it is related to.
  auto* view = WEBKIT_WEB_VIEW(related != nullptr
                                   ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                  "user-content-manager", content, nullptr)
                                   : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                  "user-content-manager", content, nullptr));
  g_object_unref(content);
  view_data->view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, options.developer_tools);
  if (!options.accelerated) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  hold_tooltips_after_presses(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
  if (!options.developer_tools) {
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
  }
  return view;
}

void load_app_page(WebKitWebView* view, const std::string& page) {
  webkit_web_view_load_uri(view, (std::string(kPageOrigin) + page).c_str());
}

void send_page_event(WebKitWebView* view, const std::string& name, const Json& payload) {
  const std::string script = "window.__brindoEvent && window.__brindoEvent(" +
                             json_compact(Json(name)) + ", " + json_compact(payload) + ")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, "brindo://event", nullptr,
                                      nullptr, nullptr);
}

}  // namespace brindo
