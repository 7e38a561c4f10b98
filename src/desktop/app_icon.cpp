#include "desktop/app_icon.h"

#include <cairo.h>

#include <cmath>

namespace brindo {

Image draw_app_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const double s = size;
  const double r = s * 0.22, m = s * 0.06;
  cairo_new_sub_path(cr);
  cairo_arc(cr, s - m - r, m + r, r, -M_PI / 2, 0);
  cairo_arc(cr, s - m - r, s - m - r, r, 0, M_PI / 2);
  cairo_arc(cr, m + r, s - m - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, m + r, m + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.18, 0.43, 0.87);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, s * 0.11);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, s * 0.28, s * 0.52);
  cairo_line_to(cr, s * 0.44, s * 0.68);
  cairo_line_to(cr, s * 0.73, s * 0.34);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // Cairo keeps premultiplied native-endian ARGB; the shell's images are straight RGBA.
  Image image{static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), {}};
  image.rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      auto straight = [a](unsigned c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
      image.rgba.push_back(static_cast<std::uint8_t>(straight((p >> 16) & 0xff)));
      image.rgba.push_back(static_cast<std::uint8_t>(straight((p >> 8) & 0xff)));
      image.rgba.push_back(static_cast<std::uint8_t>(straight(p & 0xff)));
      image.rgba.push_back(static_cast<std::uint8_t>(a));
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

Result<std::filesystem::path> install_app_icon(std::string_view app_id) {
  constexpr int kSize = 64;
  const std::filesystem::path icon = std::filesystem::path(g_get_user_data_dir()) / "icons" /
                                     "hicolor" / "64x64" / "apps" / (std::string(app_id) + ".png");
  std::error_code ec;
  std::filesystem::create_directories(icon.parent_path(), ec);
  if (ec) return fail("creating " + icon.parent_path().string() + ": " + ec.message());
  BRINDO_TRY(write_png(draw_app_icon(kSize), icon));
  return icon;
}

GdkPixbuf* pixbuf_from_image(const Image& image) {
  const std::size_t expected = std::size_t(image.width) * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.rgba.size() != expected) return nullptr;
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

Status write_png(const Image& image, const std::filesystem::path& file) {
  GdkPixbuf* pixbuf = pixbuf_from_image(image);
  if (pixbuf == nullptr) return fail("the image's bytes do not match its size");
  const std::filesystem::path tmp = file.string() + ".tmp";
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, tmp.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error != nullptr ? error->message : "cannot write the image";
    g_clear_error(&error);
    return fail(message);
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) return fail("writing " + file.string() + ": " + ec.message());
  return {};
}

}  // namespace brindo
