/*
 * Encodes RGBA pixels into a PNG held in a string, with libpng calling back for output and errors.
 * Output is appended to one string; a failure stores its message in another and jumps back into
 * encode_fast_png, which frees libpng's structures and answers the message.
 */
#include "src/export/print/preview/fast_png.hpp"

#include <png.h>

#include <csetjmp>

namespace sorvel::print {

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng stops through this; its message is kept for the answer.
[[noreturn]] void keep_png_error(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message ? message : "";
  // An error handler must not return to libpng, so it jumps to the setjmp in encode_fast_png.
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void ignore_png_warning(png_structp, png_const_charp) {}

}  // namespace

Result<std::string> encode_fast_png(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                    std::uint32_t height) {
  std::string out;
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keep_png_error, ignore_png_warning);
  if (!png) return make_error("Insufficient memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return make_error("Insufficient memory");
  }
  // Errors from the calls below land here, a width or height of zero among them. Both strings are
  // declared above, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return make_error(error);
  }
  png_set_write_fn(png, &out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level and filters must be set before the first row is written.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * width * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace sorvel::print
