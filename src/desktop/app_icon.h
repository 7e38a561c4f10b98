#pragma once
// The program's own icon, drawn from its logo (desktop/app_logo.h: a white bird whose wing is a
// check mark, on a green rounded square), the icon files the desktop entries name, and the
// conversions between the shell's RGBA images and GDK pixbufs.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// The sizes of the icon theme's folders the icon is installed in, and the one the desktop
// entries name.
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
inline constexpr int kEntryIconSize = 256;

// The icon at `size` x `size` pixels (straight RGBA); all transparent, with a line on standard
// error, where the system draws no SVG.
Image draw_app_icon(int size);

// Writes the icon where XDG keeps the user's application icons, as a PNG at each of
// `kAppIconSizes` ($XDG_DATA_HOME/icons/hicolor/<size>x<size>/apps/<app id>.png) and as the SVG
// itself (hicolor/scalable/apps/<app id>.svg), and gives the PNG of `kEntryIconSize`, for the
// Icon= of the launcher and autostart entries. Fails with the reason.
[[nodiscard]] Result<std::filesystem::path> install_app_icon(std::string_view app_id);

// A new pixbuf holding a copy of the image; null for an image whose byte count does not match
// its size.
GdkPixbuf* pixbuf_from_image(const Image& image);

// Writes the image as a PNG file (write_file_atomically).
[[nodiscard]] Status write_png(const Image& image, const std::filesystem::path& file);

// The image as the bytes of a PNG file.
[[nodiscard]] Result<std::string> png_bytes(const Image& image);

}  // namespace brindo
