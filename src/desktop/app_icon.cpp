/*
 * Draws the built-in SVG logo into RGBA pixels, encodes such images as PNG through GDK pixbufs,
 * and installs the icon in the user's hicolor theme. Installation draws each size separately,
 * hands it to write_png, and finishes with the SVG text itself. Both PNG functions go through
 * pixbuf_from_image, which checks the byte count first. Errors come back as results, except that a
 * failed drawing is logged and yields a blank image.
 */
#include "desktop/app_icon.h"

#include <cstdio>

#include "core/base/atomic_file.h"
#include "desktop/app_logo.h"

namespace brindo {

Image draw_app_icon(int size) {
  Image image{static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), {}};
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", &error);
  GdkPixbuf* drawn = nullptr;
  if (loader != nullptr) {
    // The size has to be set before any bytes are written, because the loader ignores it once the
    // picture's own size is known.
    gdk_pixbuf_loader_set_size(loader, size, size);
    const auto* bytes = reinterpret_cast<const guchar*>(kAppLogoSvg.data());
    if (gdk_pixbuf_loader_write(loader, bytes, kAppLogoSvg.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error)) {
      // The pixbuf is borrowed from the loader, so the loader must stay alive until the pixels
      // have been copied out below.
      drawn = gdk_pixbuf_loader_get_pixbuf(loader);
    } else {
      // A loader must be closed before it is released. No error slot is passed, so the first
      // failure's message is kept for the log line.
      gdk_pixbuf_loader_close(loader, nullptr);
    }
  }
  // The copy loop relies on these checks: it reads `size` rows of `size` pixels with one byte per
  // channel.
  if (drawn == nullptr || gdk_pixbuf_get_width(drawn) != size ||
      gdk_pixbuf_get_height(drawn) != size || gdk_pixbuf_get_bits_per_sample(drawn) != 8) {
    std::fprintf(stderr, "app icon: %s\n",
                 error != nullptr ? error->message : "no picture drawn from the logo");
    g_clear_error(&error);
    if (loader != nullptr) g_object_unref(loader);
    image.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);  // a blank icon
    return image;
  }
  // The pixbuf holds straight (not premultiplied) RGB or RGBA rows, each `stride` bytes long.
  const int channels = gdk_pixbuf_get_n_channels(drawn);
  // Rows can be padded, so the stride is not simply width times channels: 22 RGB pixels fill 66
  // bytes, but the next row may start later.
  const int stride = gdk_pixbuf_get_rowstride(drawn);
  const guchar* pixels = gdk_pixbuf_read_pixels(drawn);
  image.rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < size; ++x) {
      const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      image.rgba.insert(image.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{255}});
    }
  }
  g_object_unref(loader);
  return image;
}

Result<std::filesystem::path> install_app_icon(std::string_view app_id) {
  const std::filesystem::path theme =
      std::filesystem::path(g_get_user_data_dir()) / "icons" / "hicolor";
  const std::string name = std::string(app_id);
  // Stays empty unless the loop meets kEntryIconSize, so that size must remain one of
  // kAppIconSizes.
  std::filesystem::path named;
  // The first failure ends the installation, and sizes written before it stay in place.
  for (const int size : kAppIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path icon = theme / folder / "apps" / (name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(icon.parent_path(), ec);
    if (ec) return fail("creating " + icon.parent_path().string() + ": " + ec.message());
    BRINDO_TRY(write_png(draw_app_icon(size), icon));
    if (size == kEntryIconSize) named = icon;
  }
  const std::filesystem::path scalable = theme / "scalable" / "apps" / (name + ".svg");
  std::error_code ec;
  std::filesystem::create_directories(scalable.parent_path(), ec);
  if (ec) return fail("creating " + scalable.parent_path().string() + ": " + ec.message());
  if (auto written = write_file_atomically(scalable, kAppLogoSvg); !written)
    return fail("writing " + scalable.string() + ": " + written.error().message());
  return named;
}

GdkPixbuf* pixbuf_from_image(const Image& image) {
  // Widening the width first keeps the product out of 32-bit arithmetic. A 16 x 16 image must hold
  // exactly 1024 bytes.
  const std::size_t expected = std::size_t(image.width) * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.rgba.size() != expected) return nullptr;
  // g_bytes_new copies the pixels, so the pixbuf does not depend on `image` staying alive. The
  // pixbuf takes its own reference to the bytes, which is why this one can be dropped below.
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// The PNG is encoded completely in memory before the file is touched, so an encoding failure
// leaves an existing file as it was.
Status write_png(const Image& image, const std::filesystem::path& file) {
  GdkPixbuf* pixbuf = pixbuf_from_image(image);
  if (pixbuf == nullptr) return fail("the image's bytes do not match its size");
  GError* error = nullptr;
  gchar* png = nullptr;
  gsize size = 0;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    // The message is copied before g_clear_error frees the text it comes from.
    std::string message = error != nullptr ? error->message : "cannot write the image";
    g_clear_error(&error);
    return fail(message);
  }
  // The result is held until the buffer is freed, so both success and failure release it.
  auto written = write_file_atomically(file, std::string_view(png, size));
  g_free(png);
  if (!written) return fail("writing " + file.string() + ": " + written.error().message());
  return {};
}

Result<std::string> png_bytes(const Image& image) {
  GdkPixbuf* pixbuf = pixbuf_from_image(image);
  if (pixbuf == nullptr) return fail("the image's bytes do not match its size");
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error != nullptr ? error->message : "cannot encode the image";
    g_clear_error(&error);
    return fail(message);
  }
  // PNG data contains NUL bytes, so the string is built from the explicit length.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace brindo
