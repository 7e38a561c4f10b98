#pragma once
// The tray icon: an Ayatana AppIndicator (StatusNotifierItem), which falls back by itself to
// an XEmbed tray icon where one runs and stays invisible, quietly, where no tray host runs.
// The indicator shows its menu on any click; its secondary activation (a middle click) is
// the menu's first item. Icons go to the indicator as PNG files in `icon_folder`.

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

class Tray {
 public:
  // `on_menu` gets the id of the chosen menu item.
  Tray(const TraySpec& spec, std::filesystem::path icon_folder,
       std::function<void(std::string_view)> on_menu);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  const std::string& id() const { return id_; }
  [[nodiscard]] Status set_icon(const Image& icon);
  void set_tooltip(std::string_view tooltip);
  // The tooltip as last set (the indicator's title).
  const std::string& tooltip() const { return tooltip_; }

 private:
  std::string id_;
  std::string tooltip_;
  std::filesystem::path icon_folder_;
  int icon_serial_ = 0;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::function<void(std::string_view)> on_menu_;
  std::vector<std::string> item_ids_;
};

}  // namespace brindo
