#pragma once
// The program's own icon, drawn in code (a blue rounded square with a white tick), the file the
// desktop entries name as their Icon=, and the conversions between the shell's RGBA images and
// GDK pixbufs.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// The icon at `size` x `size` pixels.
Image draw_app_icon(int size);

// Writes the icon as a PNG where XDG keeps the user's application icons
// ($XDG_DATA_HOME/icons/hicolor/<size>/apps/<app id>.png) and gives that file, for the Icon= of
// the launcher and autostart entries. Fails with the reason.
[[nodiscard]] Result<std::filesystem::path> install_app_icon(std::string_view app_id);

// A new pixbuf holding a copy of the image; null for an image whose byte count does not match
// its size.
GdkPixbuf* pixbuf_from_image(const Image& image);

// Writes the image as a PNG file (through a temporary file and a rename).
[[nodiscard]] Status write_png(const Image& image, const std::filesystem::path& file);

}  // namespace brindo
