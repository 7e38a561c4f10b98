/*
 * Registers global shortcuts in one of three ways, tried in this order: the desktop portal,
 * GNOME's own shortcuts where the display is not X11, and key grabs through keybinder on X11. The
 * portal works in steps: the answer to CreateSession brings a session handle, the shortcuts are
 * then bound to it, and key signals follow. A successful add through the portal therefore means
 * only that the request was sent, and a later refusal is printed to standard error. Key presses
 * from the portal and from keybinder both end in on_shortcut_.
 */
#include "desktop/global_shortcut.h"

#include <gdk/gdk.h>
#include <keybinder.h>

#include <cstdio>

#include "desktop/gnome_shortcut.h"

namespace brindo {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The id is derived from the shortcut itself, so portal_signal can find the shortcut again by
// building the same text. Ctrl and Shift with the key "space" give "brindo-CTRL+SHIFT+space".
std::string shortcut_id(const Shortcut& shortcut) {
  return "brindo-" + portal_trigger_text(shortcut);
}

// True when the session's portal has the GlobalShortcuts interface (it answers its version).
bool portal_offers_shortcuts(GDBusConnection* bus) {
  // Blocks for at most two seconds, and the flag keeps the question from starting a portal that is
  // not running. An error or a timeout counts as no portal, and add goes on to the other ways.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// The same function has to be given to bind and unbind, as keybinder finds a binding by its text
// and handler.
void on_keybinder(const char* keystring, void* data) {
  static_cast<GlobalShortcuts*>(data)->keybinder_fired(keystring);
}

// What a Response handler needs to know: whom to tell and which request was answered. Each
// subscription owns one and deletes it when it ends.
struct ResponseData {
  GlobalShortcuts* self;
  std::string step;
};

}  // namespace

std::string shortcut_text(const Shortcut& shortcut, const std::array<const char*, 4>& modifiers,
                          std::string_view key) {
  std::string text;
  // The order must be that of the modifier texts the callers pass: Ctrl, Alt, Shift, Super. With
  // Ctrl and Super held and the key "K", accelerator_text gives "<Ctrl><Super>K".
  const bool held[] = {shortcut.ctrl, shortcut.alt, shortcut.shift, shortcut.super};
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    if (held[i]) text += modifiers[i];
  }
  return text.append(key);
}

std::string accelerator_text(const Shortcut& shortcut) {
  return shortcut_text(shortcut, {"<Ctrl>", "<Alt>", "<Shift>", "<Super>"}, shortcut.key);
}

std::string portal_trigger_text(const Shortcut& shortcut) {
  return shortcut_text(shortcut, {"CTRL+", "ALT+", "SHIFT+", "LOGO+"}, shortcut.key);
}

GlobalShortcuts::~GlobalShortcuts() {
  // The subscriptions hold a plain pointer to this object, so they end first, while the connection
  // they need is still held.
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, id);
  if (bus_ != nullptr) g_object_unref(bus_);
  // shortcuts_ also holds shortcuts added through the portal, so the flag tells whether keybinder
  // was started at all.
  if (keybinder_ready_) {
    for (const Shortcut& shortcut : shortcuts_) {
      keybinder_unbind(accelerator_text(shortcut).c_str(), on_keybinder);
    }
  }
}

Status GlobalShortcuts::add(const Shortcut& shortcut, const std::string& name,
                            const std::string& command_line) {
  // The connection is fetched once and kept. Without a session bus it stays null, and the portal
  // is passed over.
  if (bus_ == nullptr) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_ != nullptr && portal_offers_shortcuts(bus_)) return add_through_portal(shortcut);

  GdkDisplay* display = gdk_display_get_default();
  // Checked by type name: the X11 header's macros clash with this code's names.
  if (display == nullptr || g_strcmp0(G_OBJECT_TYPE_NAME(display), "GdkX11Display") != 0) {
    auto bound = bind_gnome_shortcut(shortcut, name, command_line, gnome_marker_);
    // Only "not found" is reworded, as at this point it means that none of the three ways exists
    // here; other errors are passed on as they are.
    if (!bound && bound.error().kind() == ErrorKind::kNotFound) {
      return fail(
          "this desktop offers no global shortcuts (no portal, not an X11 session, not GNOME)");
    }
    return bound;
  }
  if (!keybinder_ready_) {
    keybinder_init();
    keybinder_ready_ = true;
  }
  const std::string accelerator = accelerator_text(shortcut);
  // keybinder warns on its own when the grab fails; the caller reports the failure in one line.
  const guint quiet = g_log_set_handler(
      nullptr, G_LOG_LEVEL_WARNING, [](const char*, GLogLevelFlags, const char*, gpointer) {},
      nullptr);
  const bool bound = keybinder_bind(accelerator.c_str(), on_keybinder, this);
  // Removed right after the bind, so that only warnings from this one call are swallowed.
  g_log_remove_handler(nullptr, quiet);
  if (!bound) {
    return fail(accelerator + " is held by another program");
  }
  // Kept only after the grab succeeded, so the destructor does not unbind a key that was refused.
  shortcuts_.push_back(shortcut);
  return {};
}

void GlobalShortcuts::keybinder_fired(const char* keystring) {
  for (const Shortcut& shortcut : shortcuts_) {
    // Compares with the very text given to keybinder_bind, so binding, firing and unbinding must
    // all use accelerator_text.
    if (accelerator_text(shortcut) == keystring) {
      // This way reports presses only, with the time of the key event; releases come from the
      // portal alone.
      on_shortcut_(shortcut, true, keybinder_get_current_event_time());
    }
  }
}

// The portal answers each request with a Response signal on a request object whose path the
// caller can know in advance from its handle token; subscribe before calling.
std::string GlobalShortcuts::request_path(const std::string& token) const {
  // Traced for the bus name ":1.42": the colon is skipped, the dot becomes "_", and with the token
  // "brindo1" the path ends in "/request/1_42/brindo1".
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without ":"
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void GlobalShortcuts::subscribe_response(const std::string& token, const std::string& step) {
  auto* data = new ResponseData{this, step};
  subscriptions_.push_back(g_dbus_connection_signal_subscribe(
      bus_, kPortalName, kRequestInterface, "Response", request_path(token).c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*,
          GVariant* parameters, gpointer user) {
        auto* response = static_cast<ResponseData*>(user);
        guint32 code = 2;
        GVariant* results = nullptr;
        // "@" hands over a reference to the results, which is released after portal_response; that
        // method must copy what it wants to keep.
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        response->self->portal_response(response->step, code, results);
        g_variant_unref(results);
      },
      data, [](gpointer p) { delete static_cast<ResponseData*>(p); }));
}

Status GlobalShortcuts::add_through_portal(const Shortcut& shortcut) {
  // Stored before anything is answered, because bind_portal_shortcuts sends the whole list, and
  // for the first shortcut that happens only when the session arrives.
  shortcuts_.push_back(shortcut);
  if (!session_.empty()) {
    bind_portal_shortcuts();
    return {};
  }
  // Made once, ahead of the first request. With no signal name given, all signals of the interface
  // arrive, and portal_signal picks out the two it handles.
  if (subscriptions_.empty()) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, kPortalName, kShortcutsInterface, nullptr, kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char*, const char* signal,
            GVariant* parameters, gpointer self) {
          static_cast<GlobalShortcuts*>(self)->portal_signal(signal, parameters);
        },
        this, nullptr));
  }
  // The serial gives each request a path of its own, so an answer reaches only the handler of its
  // step.
  const std::string token = "brindo" + std::to_string(++token_serial_);
  subscribe_response(token, "session");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("brindo"));
  GError* error = nullptr;
  // The reply holds only the request's path; the session handle comes later in the Response
  // signal, so the reply is dropped once it shows that the call went through.
  GVariant* reply = g_dbus_connection_call_sync(bus_, kPortalName, kPortalPath, kShortcutsInterface,
                                                "CreateSession", g_variant_new("(a{sv})", &options),
                                                G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                                                nullptr, &error);
  if (reply == nullptr) {
    std::string message = error != nullptr ? error->message : "no answer";
    g_clear_error(&error);
    return fail("global shortcuts portal: " + message);
  }
  g_variant_unref(reply);
  return {};
}

void GlobalShortcuts::bind_portal_shortcuts() {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Shortcut& shortcut : shortcuts_) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string("Quick capture"));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                          g_variant_new_string(portal_trigger_text(shortcut).c_str()));
    // Adding the builder by its address ends it and takes its contents, so props needs no
    // clearing; the same holds for list and options in the call below.
    g_variant_builder_add(&list, "(sa{sv})", shortcut_id(shortcut).c_str(), &props);
  }
  const std::string token = "brindo" + std::to_string(++token_serial_);
  subscribe_response(token, "bind");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  // Sent without waiting, as the desktop may ask the user first. The callback sees only whether
  // the call itself failed, while the decision comes as a Response. It is given no pointer to this
  // object, so it may run after the object is gone.
  g_dbus_connection_call(
      bus_, kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts",
      g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &list, "", &options),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
          std::fprintf(stderr, "capture hotkey: %s\n", error->message);
          g_clear_error(&error);
          return;
        }
        g_variant_unref(reply);
      },
      nullptr);
}

void GlobalShortcuts::portal_response(const std::string& step, guint32 response,
                                      GVariant* results) {
  // Zero is the portal's code for success; any other means the request was cancelled or ended
  // otherwise. After a successful "bind" nothing is left to do.
  if (response != 0) {
    std::fprintf(stderr, "capture hotkey: the desktop refused the shortcut (%s, answer %u)\n",
                 step.c_str(), response);
    return;
  }
  if (step == "session") {
    const char* handle = nullptr;
    // The handle is accepted as a string or as an object path. It points into results, so it is
    // copied into session_ before they are released.
    if (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
        !g_variant_lookup(results, "session_handle", "&o", &handle)) {
      std::fputs("capture hotkey: the portal gave no session\n", stderr);
      return;
    }
    session_ = handle;
    bind_portal_shortcuts();
  }
}

void GlobalShortcuts::portal_signal(const char* signal, GVariant* parameters) {
  const bool pressed = g_strcmp0(signal, "Activated") == 0;
  // Both signals carry the same parameters, so after this test one format string reads either.
  if (!pressed && g_strcmp0(signal, "Deactivated") != 0) return;
  const char* session = nullptr;
  const char* id = nullptr;
  guint64 timestamp = 0;
  // The "&" texts are borrowed from parameters and valid only during this call; the null skips the
  // options.
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, nullptr);
  // The subscription is not limited to one session, so signals for any other are dropped here.
  if (session_ != session) return;
  for (const Shortcut& shortcut : shortcuts_) {
    if (shortcut_id(shortcut) == id) {
      on_shortcut_(shortcut, pressed, 0);  // the portal's time is not the display's
    }
  }
}

}  // namespace brindo
