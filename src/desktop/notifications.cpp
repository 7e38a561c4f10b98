/*
 * Builds libnotify notifications from specs and keeps a heap record for each, which the signal
 * handlers get as their data. show() fills the handle, takes over the server id of a matching
 * record and then sends it. A record goes through forget_shown, whether the server closed the
 * notification, a newer one replaced it, showing failed or the center ended. Only the server's
 * closing runs the spec's on_closed.
 */
#include "desktop/notifications.h"

#include <algorithm>

namespace brindo {

struct NotificationCenter::Shown {
  NotificationCenter* center;
  NotifyNotification* handle;
  Notification spec;
  bool acted = false;
};

// Disconnects the handlers before the record is freed, so that a later "closed" cannot reach it,
// and gives back the reference show() got with the handle.
void forget_shown(NotificationCenter* center, NotificationCenter::Shown* shown) {
  std::erase(center->shown_, shown);
  g_signal_handlers_disconnect_by_data(shown->handle, shown);
  g_object_unref(shown->handle);
  delete shown;
}

namespace {

NotificationClosed closed_reason(int reason) {
  switch (reason) {
    case 1:
      return NotificationClosed::Expired;
    case 2:
      return NotificationClosed::Dismissed;
    case 3:
      return NotificationClosed::ByApp;
    default:
      return NotificationClosed::Other;
  }
}

void on_action(NotifyNotification* handle, char* action, gpointer data) {
  auto* shown = static_cast<NotificationCenter::Shown*>(data);
  shown->acted = true;
  g_object_ref(handle);  // the action may replace or forget this notification
  if (shown->spec.on_action) shown->spec.on_action(action);
  // Works on the handle alone, since the record may be gone once the callback has run.
  notify_notification_close(handle, nullptr);
  g_object_unref(handle);
}

void on_closed(NotifyNotification* handle, gpointer data) {
  auto* shown = static_cast<NotificationCenter::Shown*>(data);
  // Callback and reason are taken out first, because forget_shown frees the record and lets go of
  // the handle.
  auto callback = std::move(shown->spec.on_closed);
  const NotificationClosed reason = closed_reason(notify_notification_get_closed_reason(handle));
  forget_shown(shown->center, shown);
  if (callback) callback(reason);
}

}  // namespace

NotificationCenter::NotificationCenter(const std::string& app_name, std::string desktop_entry)
    : desktop_entry_(std::move(desktop_entry)) {
  // libnotify is set up once per process: with it already running, this app_name is not used.
  if (!notify_is_initted()) notify_init(app_name.c_str());
}

// Each forget_shown shortens shown_, which ends the loop.
NotificationCenter::~NotificationCenter() {
  while (!shown_.empty()) forget_shown(this, shown_.back());
}

Status NotificationCenter::show(Notification notification) {
  const std::string icon = notification.icon ? notification.icon->string() : "";
  NotifyNotification* handle = notify_notification_new(
      notification.title.c_str(), notification.body.c_str(), icon.empty() ? nullptr : icon.c_str());
  notify_notification_set_app_name(handle, "Brindo");
  notify_notification_set_hint_string(handle, "desktop-entry", desktop_entry_.c_str());
  switch (notification.sound) {
    case NotificationSound::Silent:
      notify_notification_set_hint(handle, "suppress-sound", g_variant_new_boolean(TRUE));
      break;
    case NotificationSound::Reminder:
      notify_notification_set_hint_string(handle, "sound-name", "alarm-clock-elapsed");
      notify_notification_set_category(handle, "reminder");
      break;
    case NotificationSound::Default:
      break;
  }
  if (notification.persistent) {
    notify_notification_set_timeout(handle, NOTIFY_EXPIRES_NEVER);
    // Asks the server to keep it after an action, though on_action closes it all the same.
    notify_notification_set_hint(handle, "resident", g_variant_new_boolean(TRUE));
  }

  auto* shown = new Shown{this, handle, std::move(notification)};
  if (shown->spec.default_action) {
    notify_notification_add_action(handle, "default", "Open", on_action, shown, nullptr);
  }
  for (const NotificationAction& action : shown->spec.actions) {
    if (action.label.empty()) continue;  // the server's own close button
    notify_notification_add_action(handle, action.id.c_str(), action.label.c_str(), on_action,
                                   shown, nullptr);
  }

  // The same tag and group replace the notification on screen in place (same server id).
  if (!shown->spec.tag.empty() || !shown->spec.group.empty()) {
    auto same = std::find_if(shown_.begin(), shown_.end(), [&](Shown* other) {
      return other->spec.tag == shown->spec.tag && other->spec.group == shown->spec.group;
    });
    if (same != shown_.end()) {
      gint id = 0;
      g_object_get((*same)->handle, "id", &id, nullptr);
      g_object_set(handle, "id", id, nullptr);
      forget_shown(this, *same);
    }
  }
  g_signal_connect(handle, "closed", G_CALLBACK(on_closed), shown);
  shown_.push_back(shown);

  GError* error = nullptr;
  if (!notify_notification_show(handle, &error)) {
    std::string message = error != nullptr ? error->message : "the notification was not shown";
    g_clear_error(&error);
    // Undoes the push above; the caller learns of the failure from the status, not from on_closed.
    forget_shown(this, shown);
    return fail(message);
  }
  return {};
}

// Only asks for the closing: the record stays in shown_ until "closed" arrives and on_closed
// removes it. Finding no match counts as success.
Status NotificationCenter::withdraw(std::string_view tag, std::string_view group) {
  for (Shown* shown : shown_) {
    if (shown->spec.tag == tag && shown->spec.group == group) {
      GError* error = nullptr;
      if (!notify_notification_close(shown->handle, &error)) {
        std::string message = error != nullptr ? error->message : "cannot close";
        g_clear_error(&error);
        return fail(message);
      }
      return {};
    }
  }
  return {};
}

}  // namespace brindo
