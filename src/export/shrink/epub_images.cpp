/*
 * Decides what should happen to one picture of an EPUB and supplies the JPEG encoder for it.
 * Entries are sorted by file ending, while the choice to keep a picture untouched also looks at
 * its bytes, since an ending may not match the content. The plan is a plain function of size, use
 * and translucency, so the weight report and the shrinker come to the same decision from the same
 * input. Encoding goes through libjpeg, whose fatal errors are turned into an empty result by a
 * long jump.
 */
#include "src/export/shrink/epub_images.hpp"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "json/utf8/ascii_case.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/checks/preflight_stages.hpp"

namespace sorvel::exporting::shrink {
namespace {

// Big-endian, as PNG stores its numbers. The caller must make sure that four bytes are there from
// `at`.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Nothing when the header cannot be read; else whether an animation control chunk comes
// before the image data.
std::optional<bool> png_is_animated(std::string_view bytes) {
  // 33 bytes are the 8-byte signature and the whole IHDR chunk (12 bytes of frame and 13 of data).
  if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const auto length = be32(bytes, at);
    const auto type = bytes.substr(at + 4, 4);
    if (type == "acTL") return true;
    if (type == "IDAT" || type == "IEND") return false;
    // A chunk is length, type, data and checksum, so 12 bytes more than its data: IHDR at 8 with
    // length 13 leads to 33. The sum is made in 64 bits, so a huge length ends the loop instead of
    // wrapping round.
    at += 12 + std::uint64_t{length};
  }
  return false;
}

// `manager` must stay the first member: libjpeg hands back a pointer to it, and `jpeg_fail` casts
// that to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
// libjpeg does not expect `error_exit` to return, and its default ends the process; the jump leads
// back into `encode_jpeg`.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr, int) {}

}  // namespace

std::string_view epub_entry_kind(std::string_view path) {
  if (path.size() < 4) return "other";
  const auto lower = json::ascii_lower(path);
  for (const char* ending : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
    if (lower.ends_with(ending)) return "image";
  for (const char* ending : {".ttf", ".otf", ".woff", ".woff2"})
    if (lower.ends_with(ending)) return "font";
  for (const char* ending : {".xhtml", ".html", ".css", ".opf", ".ncx", ".xml"})
    if (lower.ends_with(ending)) return "text";
  return "other";
}

bool keep_image_as_is(std::string_view bytes, std::string_view path) {
  const auto lower = json::ascii_lower(path);
  if (lower.ends_with(".gif") || lower.ends_with(".webp")) return true;
  const auto format = domain::detect_raster_format(bytes);
  // Unknown bytes are not protected here; they get no further than the decoder, which then gives
  // no picture.
  if (!format) return false;
  if (*format == domain::RasterFormat::gif || *format == domain::RasterFormat::webp) return true;
  // An unreadable header counts as animated, so in doubt the picture is kept.
  if (*format == domain::RasterFormat::png) return png_is_animated(bytes).value_or(true);
  return false;
}

bool has_translucent_pixels(const domain::RgbaPicture& picture, std::string_view source) {
  if (domain::detect_raster_format(source) == domain::RasterFormat::png) {
    // The picture is decoded already: its own size is within what may be read again.
    domain::RasterLimits limits;
    limits.max_side = std::max(picture.width, picture.height);
    limits.max_pixels = std::uint64_t{picture.width} * picture.height;
    // When the PNG's own alpha cannot be read, the check falls through to the decoded 8-bit pixels
    // below.
    if (const auto below = domain::png_alpha_below_full(source, limits)) return *below;
  }
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4)
    if (picture.pixels[i] < 255) return true;
  return false;
}

std::string_view plan_name(EpubImagePlan plan) {
  switch (plan) {
    case EpubImagePlan::leave: return "leave";
    case EpubImagePlan::drop: return "drop";
    case EpubImagePlan::resize: return "resize";
    case EpubImagePlan::recompress: return "recompress";
  }
  return "leave";
}

// The order of the tests matters. An unused picture is dropped whatever its size; one of 65,536
// bytes or less is left even if its sides are long; a JPEG is touched only when it is too large,
// since encoding it again at the same size would only cost quality.
EpubImagePlan plan_epub_image(std::string_view path, std::uint64_t bytes, bool referenced,
                              std::optional<ImageDimensions> dimensions, bool translucent) {
  if (!referenced) return EpubImagePlan::drop;
  if (!dimensions || bytes <= kSmallImageBytes) return EpubImagePlan::leave;
  if (std::max(dimensions->width, dimensions->height) > kLongestImageSide) return EpubImagePlan::resize;
  const auto lower = json::ascii_lower(path);
  if (lower.ends_with(".jpg") || lower.ends_with(".jpeg")) return EpubImagePlan::leave;
  if (translucent) return EpubImagePlan::leave;
  return EpubImagePlan::recompress;
}

ImageDimensions scaled_to_longest_side(ImageDimensions size) {
  const auto longest = std::max(size.width, size.height);
  if (longest <= kLongestImageSide) return size;
  // For 6000 × 8000 the factor is 0.256, which gives 1536 × 2048. A 10000 × 1 strip would round to
  // a height of 0, so each side is held at 1 or more.
  const float factor = static_cast<float>(kLongestImageSide) / static_cast<float>(longest);
  const auto scale = [factor](std::uint32_t side) {
    const float product = static_cast<float>(side) * factor;
    return static_cast<std::uint32_t>(std::max(1.0f, std::round(product)));
  };
  return {scale(size.width), scale(size.height)};
}

std::optional<std::string> encode_jpeg(const domain::RgbaPicture& picture, int quality) {
  // The loop below reads four bytes a pixel without further checks, so a short buffer has to be
  // refused here.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() < std::size_t{picture.width} * picture.height * 4)
    return std::nullopt;
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  // Made before the jump point: a jump back must not skip a destructor.
  std::vector<unsigned char> row(std::size_t{picture.width} * 3);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // `jpeg_write_scanlines` advances `next_scanline`, which is what ends this loop. Each row is
  // packed from four bytes a pixel to three.
  while (info.next_scanline < info.image_height) {
    const auto* source = picture.pixels.data() + std::size_t{info.next_scanline} * picture.width * 4;
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      row[x * 3] = source[x * 4];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 2];
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // libjpeg allocated `buffer` with malloc, so the bytes are copied out before it is freed.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace sorvel::exporting::shrink
