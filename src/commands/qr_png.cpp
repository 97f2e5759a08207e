#include "src/commands/qr_png.hpp"

#include <png.h>
#include <qrencode.h>

#include <memory>
#include <vector>

namespace sorvel::commands {

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

Result<std::string> draw_qr_png(std::string_view text, int pixels_per_module) {
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        QR_ECLEVEL_M),
      QRcode_free);
  if (!code) return make_error("The address could not be turned into a code.");

  constexpr int quiet = 4;
  const int modules = code->width;
  const int side = pixels_per_module * (modules + 2 * quiet);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return make_error("The code image could not be encoded.");
  png_infop info = png_create_info_struct(png);
  std::string out;
  std::vector<png_byte> row(static_cast<std::size_t>(side));
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return make_error("The code image could not be encoded.");
  }
  png_set_write_fn(png, &out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y) {
    int my = y / pixels_per_module - quiet;
    for (int x = 0; x < side; ++x) {
      int mx = x / pixels_per_module - quiet;
      bool dark = my >= 0 && my < modules && mx >= 0 && mx < modules && (code->data[my * modules + mx] & 1);
      row[x] = dark ? 0 : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace sorvel::commands
