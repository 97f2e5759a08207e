/*
 * Turns a text into a QR code and the code into a PNG held in a string. libqrencode gives a square
 * grid of modules, which is scaled up into a buffer with one grey byte per pixel. libpng then
 * compresses that buffer through a write callback that appends to the result string, so no file is
 * written here.
 */
#include "src/commands/qr_png.hpp"

#include <png.h>
#include <qrencode.h>

#include <vector>

namespace sorvel::commands {

namespace {

// The io pointer is the string handed to png_set_write_fn; libpng calls this several times per
// image, so it must append rather than assign.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Encodes a square greyscale image; libpng reports errors by longjmp, so this frame
// holds nothing that needs a destructor.
bool encode_grey_png(const unsigned char* pixels, int side, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp answers 0 at first; an error in a later libpng call jumps back here with a non-zero
  // value. info may be null at this point, which png_destroy_write_struct accepts.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<long>(y) * side));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::string> draw_qr_png(std::string_view text, int pixels_per_module) {
  // Version 0 lets libqrencode choose the smallest symbol that fits; a text too long for the
  // largest one gives null.
  QRcode* code = QRcode_encodeData(static_cast<int>(text.size()),
                                   reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
  if (code == nullptr) return make_error("The address could not be turned into a code.");

  constexpr int quiet = 4;
  const int modules = code->width;
  // The light border takes 4 modules on each side: 25 modules at 8 pixels each give 8 * (25 + 8) =
  // 264 pixels.
  const int side = pixels_per_module * (modules + 2 * quiet);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side, 255);
  for (int my = 0; my < modules; ++my) {
    for (int mx = 0; mx < modules; ++mx) {
      // Only the lowest bit says dark or light; the other bits describe the module's role. Light
      // modules are skipped because the buffer starts out white.
      if ((code->data[my * modules + mx] & 1) == 0) continue;
      for (int dy = 0; dy < pixels_per_module; ++dy) {
        auto* row = &pixels[static_cast<std::size_t>((my + quiet) * pixels_per_module + dy) * side];
        for (int dx = 0; dx < pixels_per_module; ++dx) row[(mx + quiet) * pixels_per_module + dx] = 0;
      }
    }
  }
  QRcode_free(code);

  std::string out;
  if (!encode_grey_png(pixels.data(), side, &out)) return make_error("The code image could not be encoded.");
  return out;
}

}  // namespace sorvel::commands
