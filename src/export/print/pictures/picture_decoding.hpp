// The book's pictures (PNG, JPEG, GIF, WebP, TIFF and SVG) decoded for print, with their size read
// from the header first so that a picture too large to print is refused before any pixel is
// allocated. An SVG is sanitised and drawn at 300 dpi; its size is the drawing's at that resolution.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "json/result.hpp"
#include "pdfwriter/pdf_images.hpp"

namespace sorvel::print {

// The most pixels one picture of the book may have in print (a full 600 dpi spread is ~40 Mpx).
inline constexpr std::uint64_t kMaxPicturePixels = 64'000'000;

// The refusals of an SVG, which the print risks tell apart.
inline constexpr const char* kSvgRefersOutside =
    "the SVG drawing cannot be read, or refers to files outside itself";
inline constexpr const char* kSvgTooCostly = "the SVG drawing is too large or too costly to draw";
inline constexpr const char* kSvgFileTooLarge = "the SVG file is too large to draw";
inline constexpr const char* kSvgMismatchedFilter =
    "the SVG drawing has a convolution filter whose kernel does not match its order";

struct PictureSize {
  std::uint32_t width = 0, height = 0;
  // What decoding it holds beyond its pixels: a drawing too large to be kept is prepared afresh.
  std::uint64_t preparing = 0;
  // What a drawing's preparation holds, kept or not.
  std::uint64_t held = 0;
};

// Width and height from the file's header; an error for any other kind of file.
Result<PictureSize> read_picture_size(std::string_view bytes);

// The size, in pixels at print's 300 dpi, the picture stands at in print: nothing for a picture
// that stands at its pixel size. A drawing too costly to draw at 300 dpi is drawn at fewer pixels
// but keeps its own size, at a lower resolution.
std::optional<PictureSize> read_placed_size(std::string_view bytes);

// Straight-alpha RGBA pixels (JPEG pictures are opaque; a GIF gives its first frame, a TIFF its
// first image).
Result<pdfwriter::RgbaImage> decode_picture(std::string_view bytes);

}  // namespace sorvel::print
