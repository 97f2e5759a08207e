#include "src/export/print/pictures/picture_decoding.hpp"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <variant>

#include "src/domain/layout/pictures/raster/cmyk_pixels.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/raster/tiff_pictures.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/export/print/pictures/prepared_drawings.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"

namespace sorvel::print {

namespace {

bool is_png(std::string_view bytes) { return bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n"; }
bool is_jpeg(std::string_view bytes) { return bytes.size() >= 3 && bytes.substr(0, 3) == "\xff\xd8\xff"; }

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpeg_fail(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  std::longjmp(failure->jump, 1);
}

// Reads a JPEG's header, and its pixels when `pixels` is given. The decompressor is set up
// and torn down here, so that the longjmp of an error never crosses a C++ object's lifetime.
bool read_jpeg(std::string_view bytes, PictureSize& size, std::vector<std::uint8_t>* pixels) {
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  failure.manager.output_message = [](j_common_ptr) {};
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  size = {info.image_width, info.image_height};
  if (pixels) {
    const bool ink = domain::jpeg_stores_ink(info.jpeg_color_space);
    info.out_color_space = ink ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t row = static_cast<std::size_t>(info.output_width) * 3;
    pixels->resize(row * info.output_height);
    // The ink samples of a row are read into a row of their own, within the library's memory
    // pool, which is freed with the decompressor whichever way the reading ends.
    JSAMPARRAY ink_row = ink ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                         info.output_width * 4, 1)
                             : nullptr;
    while (info.output_scanline < info.output_height) {
      std::uint8_t* out = pixels->data() + row * info.output_scanline;
      JSAMPROW line = ink ? ink_row[0] : out;
      jpeg_read_scanlines(&info, &line, 1);
      if (ink) domain::ink_row_to_rgb(line, info.output_width, info.saw_Adobe_marker, out, 3);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

// Reads the PNG's header into `image`; false when the file is damaged.
bool begin_png(std::string_view bytes, png_image& image) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  return png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
}

// A GIF (its first frame) or a WebP, which the import and the e-book take too, decoded by the
// pictures' own codec; the pixel limit is the print's, checked before this.
std::optional<domain::RasterFormat> gif_or_webp(std::string_view bytes) {
  const auto format = domain::detect_raster_format(bytes);
  if (format == domain::RasterFormat::gif || format == domain::RasterFormat::webp) return format;
  return std::nullopt;
}

std::string damaged(domain::RasterFormat format) {
  return format == domain::RasterFormat::gif ? "the GIF file is damaged" : "the WebP file is damaged";
}

constexpr const char* kNotAPicture = "it is not a PNG, JPEG, GIF, WebP, TIFF or SVG picture";

std::string svg_refusal(const std::string& code) {
  return code == "imageTooLarge" ? kSvgTooCostly : kSvgRefersOutside;
}

// An SVG is drawn at the print's 300 dpi where the renderer reads it at 96, so that the figure
// stands at the size the drawing gives itself and prints as sharp as a picture of that size
// should; a drawing too large for the pictures' limits is drawn as large as they allow. It passes
// the World reader's rules and render budget at that size, so that no drawing's cost is unbounded.
Result<domain::PreparedSvg> prepare_for_print(std::string_view bytes) {
  // The one refusal for the file's size rather than the drawing's cost, told as such.
  if (bytes.size() > exporting::world_reader::art::kSvgPictureBytes) return make_error(kSvgFileTooLarge);
  auto prepared = exporting::world_reader::art::check_svg_picture(bytes, {300.0 / 96.0, true});
  // Refused as too large by the reader's rules, which know no other word for it.
  if (!prepared && prepared.error() == "imageTooLarge" && domain::has_mismatched_convolution(bytes))
    return make_error(kSvgMismatchedFilter);
  if (!prepared) return make_error(svg_refusal(prepared.error()));
  return prepared;
}

// The drawing as prepare_for_print makes it, once for the run the print or the risk report has
// open.
PreparedDrawing svg_for_print(std::string_view bytes) { return prepared_drawing(bytes, prepare_for_print); }
Result<DrawingSize> svg_size_for_print(std::string_view bytes) {
  return prepared_drawing_size(bytes, prepare_for_print);
}

}  // namespace

Result<PictureSize> read_picture_size(std::string_view bytes) {
  if (is_png(bytes)) {
    png_image image;
    if (!begin_png(bytes, image)) return make_error("the PNG file is damaged");
    PictureSize size{image.width, image.height};
    png_image_free(&image);
    return size;
  }
  if (is_jpeg(bytes)) {
    PictureSize size;
    if (!read_jpeg(bytes, size, nullptr)) return make_error("the JPEG file is damaged");
    return size;
  }
  if (const auto format = gif_or_webp(bytes)) {
    const auto size = domain::raster_pixel_size(bytes);
    if (!size) return make_error(damaged(*format));
    return PictureSize{size->width, size->height};
  }
  if (domain::tiff_bytes(bytes)) {
    auto size = domain::tiff_pixel_size(bytes);
    if (!size) return std::move(size).take_error();
    return PictureSize{size->width, size->height};
  }
  if (domain::svg_document_bytes(bytes)) {
    auto drawing = svg_size_for_print(bytes);
    if (!drawing) return std::move(drawing).take_error();
    return PictureSize{static_cast<std::uint32_t>(std::max(1.0, std::round(drawing->width))),
                       static_cast<std::uint32_t>(std::max(1.0, std::round(drawing->height))),
                       drawing->unkept_memory, drawing->memory};
  }
  return make_error(kNotAPicture);
}

std::optional<PictureSize> read_placed_size(std::string_view bytes) {
  if (!domain::svg_document_bytes(bytes)) return std::nullopt;
  auto drawing = svg_size_for_print(bytes);
  if (!drawing || !(drawing->scale > 0)) return std::nullopt;
  const double own = 300.0 / 96.0 / drawing->scale;
  return PictureSize{static_cast<std::uint32_t>(std::max(1.0, std::round(drawing->width * own))),
                     static_cast<std::uint32_t>(std::max(1.0, std::round(drawing->height * own)))};
}

Result<pdfwriter::RgbaImage> decode_picture(std::string_view bytes) {
  pdfwriter::RgbaImage out;
  if (is_png(bytes)) {
    png_image image;
    if (!begin_png(bytes, image)) return make_error("the PNG file is damaged");
    image.format = PNG_FORMAT_RGBA;
    // A 16-bit picture without a gamma or sRGB chunk is sRGB, as every viewer shows it; read as
    // linear light, a mid grey would print far lighter.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
      png_image_free(&image);
      return make_error("the PNG file is damaged");
    }
    return out;
  }
  if (is_jpeg(bytes)) {
    PictureSize size;
    std::vector<std::uint8_t> rgb;
    if (!read_jpeg(bytes, size, &rgb)) return make_error("the JPEG file is damaged");
    out.width = size.width;
    out.height = size.height;
    out.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(size.width) * size.height; i < n; ++i) {
      std::memcpy(&out.rgba[i * 4], &rgb[i * 3], 3);
      out.rgba[i * 4 + 3] = 255;
    }
    return out;
  }
  if (const auto format = gif_or_webp(bytes)) {
    domain::RasterLimits limits;
    limits.max_side = std::numeric_limits<std::uint32_t>::max();
    limits.max_pixels = kMaxPicturePixels;
    limits.max_bytes = std::numeric_limits<std::uint64_t>::max();
    limits.max_memory = std::numeric_limits<std::uint64_t>::max();
    auto picture = domain::decode_raster_rgba(bytes, limits);
    if (!picture) return make_error(damaged(*format));
    out.width = picture->width;
    out.height = picture->height;
    out.rgba = std::move(picture->pixels);
    return out;
  }
  if (domain::tiff_bytes(bytes)) {
    auto picture = domain::decode_tiff(bytes, kMaxPicturePixels);
    if (!picture) return std::move(picture).take_error();
    out.width = picture->width;
    out.height = picture->height;
    out.rgba = std::move(picture->pixels);
    return out;
  }
  if (domain::svg_document_bytes(bytes)) {
    auto svg = svg_for_print(bytes);
    if (!svg.prepared) return std::move(svg.prepared).take_error();
    auto drawn = [&] {
      const std::lock_guard drawing(*svg.drawing);
      return domain::draw_prepared_svg(*svg.prepared);
    }();
    if (auto* code = std::get_if<std::string>(&drawn)) return make_error(svg_refusal(*code));
    return decode_picture(std::get<domain::ReencodedPicture>(drawn).png);
  }
  return make_error(kNotAPicture);
}

}  // namespace sorvel::print
