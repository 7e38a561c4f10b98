/*
 * Shows an AppIndicator with a GTK menu and hands the id of a chosen item to on_menu_. The
 * constructor fills the menu, then sets title and icon, and makes the indicator active last. Later
 * icon changes go through set_icon, which writes a new PNG file and points the indicator at it.
 */
#include "desktop/tray.h"

#include "desktop/app_icon.h"

namespace brindo {

Tray::Tray(const TraySpec& spec, std::filesystem::path icon_folder,
           std::function<void(std::string_view)> on_menu)
    : id_(spec.id), icon_folder_(std::move(icon_folder)), on_menu_(std::move(on_menu)) {
  indicator_ = app_indicator_new(("brindo-" + spec.id).c_str(), "appointment-soon",
                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  menu_ = gtk_menu_new();
  // Each entry keeps a pointer to its string in item_ids_. Without the reserve, a growing vector
  // would move the strings and leave earlier entries pointing at freed memory.
  item_ids_.reserve(spec.menu.size());
  for (const TrayMenuItem& item : spec.menu) {
    item_ids_.push_back(item.id);
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    g_object_set_data(G_OBJECT(entry), "brindo-item", &item_ids_.back());
    g_signal_connect(
        entry, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer self) {
          auto* tray = static_cast<Tray*>(self);
          auto* id = static_cast<std::string*>(g_object_get_data(G_OBJECT(it), "brindo-item"));
          if (tray->on_menu_) tray->on_menu_(*id);
        }),
        this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
  }
  gtk_widget_show_all(menu_);
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  // An empty menu has no first child to take. Freeing the list leaves the widgets alone, as they
  // belong to the menu.
  if (!spec.menu.empty()) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu_));
    app_indicator_set_secondary_activate_target(indicator_, GTK_WIDGET(children->data));
    g_list_free(children);
  }
  // Comes before the icon, because set_icon passes tooltip_ on as the icon's description.
  set_tooltip(spec.tooltip);
  if (spec.icon) (void)set_icon(*spec.icon);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

Tray::~Tray() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
}

Status Tray::set_icon(const Image& icon) {
  std::error_code ec;
  std::filesystem::create_directories(icon_folder_, ec);
  if (ec) return fail("creating " + icon_folder_.string() + ": " + ec.message());
  // A new name each time: the tray host caches icons by name.
  const std::string name = "brindo-tray-" + std::to_string(++icon_serial_);
  BRINDO_TRY(write_png(icon, icon_folder_ / (name + ".png")));
  // With serial 3, brindo-tray-3.png has been written and brindo-tray-2.png goes; a failed removal
  // is ignored.
  if (icon_serial_ > 1) {
    std::filesystem::remove(
        icon_folder_ / ("brindo-tray-" + std::to_string(icon_serial_ - 1) + ".png"), ec);
  }
  // An absolute path works as the icon name and needs no icon theme folder.
  const std::string file = (icon_folder_ / (name + ".png")).string();
  app_indicator_set_icon_full(indicator_, file.c_str(), tooltip_.c_str());
  return {};
}

void Tray::set_tooltip(std::string_view tooltip) {
  tooltip_ = std::string(tooltip);
  app_indicator_set_title(indicator_, tooltip_.c_str());
}

}  // namespace brindo
