/*
 * Converts BMP and TIFF bytes to PNG through a gdk-pixbuf loader whose functions are looked up at
 * run time. The signature chooses the loader type, a callback vets the size while the bytes are
 * being written, and the decoded rows are repacked as RGBA for encode_png. The callback and the
 * converting function share one SizeCheck, through which a refusal made inside the library gets
 * back to the caller. A failure at one of these steps ends in an empty result, with no reason
 * given.
 */
#include "src/domain/layout/pictures/raster/bitmap_pictures.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::domain {
namespace {

// Each pointer takes its type from the library's own declaration, so the headers serve at build
// time while the addresses are filled in by load_pixbuf_library. A new call into gdk-pixbuf needs
// both a member here and a matching function_slot there.
struct PixbufLibrary {
  decltype(&gdk_pixbuf_loader_new_with_type) loader_new_with_type = nullptr;
  decltype(&gdk_pixbuf_loader_write) loader_write = nullptr;
  decltype(&gdk_pixbuf_loader_close) loader_close = nullptr;
  decltype(&gdk_pixbuf_loader_get_pixbuf) loader_get_pixbuf = nullptr;
  decltype(&gdk_pixbuf_loader_set_size) loader_set_size = nullptr;
  decltype(&gdk_pixbuf_get_width) width = nullptr;
  decltype(&gdk_pixbuf_get_height) height = nullptr;
  decltype(&gdk_pixbuf_get_rowstride) rowstride = nullptr;
  decltype(&gdk_pixbuf_get_n_channels) channels = nullptr;
  decltype(&gdk_pixbuf_get_bits_per_sample) bits_per_sample = nullptr;
  decltype(&gdk_pixbuf_read_pixels) pixels = nullptr;
  decltype(&g_signal_connect_data) signal_connect_data = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
};

using platform::function_slot;

Result<void> load_pixbuf_library(PixbufLibrary& l) {
  // A true result counts as failure here, so the error is returned inside the branch and success
  // falls through.
  if (platform::load_functions(
          {"libgdk_pixbuf-2.0.so.0"},
          {function_slot("gdk_pixbuf_loader_new_with_type", l.loader_new_with_type),
           function_slot("gdk_pixbuf_loader_write", l.loader_write),
           function_slot("gdk_pixbuf_loader_close", l.loader_close),
           function_slot("gdk_pixbuf_loader_get_pixbuf", l.loader_get_pixbuf),
           function_slot("gdk_pixbuf_loader_set_size", l.loader_set_size),
           function_slot("gdk_pixbuf_get_width", l.width), function_slot("gdk_pixbuf_get_height", l.height),
           function_slot("gdk_pixbuf_get_rowstride", l.rowstride),
           function_slot("gdk_pixbuf_get_n_channels", l.channels),
           function_slot("gdk_pixbuf_get_bits_per_sample", l.bits_per_sample),
           function_slot("gdk_pixbuf_read_pixels", l.pixels),
           function_slot("g_signal_connect_data", l.signal_connect_data),
           function_slot("g_object_unref", l.object_unref)}))
    return make_error("gdk-pixbuf could not be loaded");
  return {};
}

constinit platform::LazyLibrary<PixbufLibrary> pixbuf_library{load_pixbuf_library};

// Handed to the loader by address as the signal's user data, so it has to outlive every write and
// the close. It is a local of bitmap_as_png, which drops the loader before returning.
struct SizeCheck {
  const PixbufLibrary* library;
  bool too_large = false;
};

// Told the size before any pixel is made: a picture past the limits is asked for at no size, which
// stops the loader before it allocates anything, and refused.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  // The check also fails for a side below 1, so a header that claims 0 pixels is refused in the
  // same way as one that is too large.
  if (check_image_size(width, height)) return;
  check->too_large = true;
  check->library->loader_set_size(loader, 0, 0);
}

}  // namespace

std::optional<std::string_view> bitmap_kind(std::string_view bytes) {
  if (bytes.starts_with("BM")) return "BMP";
  // The length 4 is spelled out because both signatures contain a zero byte, at which a plain
  // literal would be cut short. "II" opens a little-endian TIFF and "MM" a big-endian one.
  if (bytes.starts_with(std::string_view("II*\0", 4)) || bytes.starts_with(std::string_view("MM\0*", 4)))
    return "TIFF";
  return std::nullopt;
}

std::optional<std::string> bitmap_as_png(std::string_view bytes) {
  const auto kind = bitmap_kind(bytes);
  const PixbufLibrary* library = pixbuf_library.functions();
  if (!kind || !library || bytes.size() > max_picture_bytes) return std::nullopt;
  GdkPixbufLoader* loader = library->loader_new_with_type(*kind == "BMP" ? "bmp" : "tiff", nullptr);
  if (!loader) return std::nullopt;
  SizeCheck check{library};
  // Connected before the first write, since the loader emits the signal during writing, as soon as
  // it knows the size.
  library->signal_connect_data(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check, nullptr,
                               GConnectFlags{});
  const bool written =
      library->loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // Closed whatever the writing gave: a loader must be closed before it is released.
  const bool read = library->loader_close(loader, nullptr) && written;
  std::optional<std::string> png;
  // The pixbuf is borrowed from the loader and gets no release of its own. Its pixels must be
  // copied before the loader is released below.
  GdkPixbuf* pixbuf = read && !check.too_large ? library->loader_get_pixbuf(loader) : nullptr;
  if (pixbuf && library->bits_per_sample(pixbuf) == 8) {
    const int width = library->width(pixbuf);
    const int height = library->height(pixbuf);
    const int channels = library->channels(pixbuf);
    const int stride = library->rowstride(pixbuf);
    const guint8* data = library->pixels(pixbuf);
    if (width > 0 && height > 0 && (channels == 3 || channels == 4) && data) {
      RgbaPicture picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
      std::uint8_t* out = picture.pixels.data();
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, out += 4) {
          // Rows are stepped by the stride, which may include padding. With 5 pixels of 3 channels
          // and a stride of 16, pixel (2, 1) starts at 16 + 6 = byte 22, not at 15 + 6.
          const guint8* in = data + std::size_t(y) * stride + std::size_t(x) * channels;
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
          // A picture of three channels has no alpha to copy, so it becomes opaque.
          out[3] = channels == 4 ? in[3] : 255;
        }
      png = encode_png(picture);
    }
  }
  library->object_unref(loader);
  return png;
}

}  // namespace sorvel::domain
