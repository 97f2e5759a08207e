// The pictures of an EPUB file on disk: the kind of an entry by its name, which pictures are
// never re-encoded, and the plan the shrinker follows for one picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/domain/layout/pictures/ornament.hpp"

namespace sorvel::exporting::shrink {

inline constexpr std::uint32_t kLongestImageSide = 2048;
inline constexpr std::uint64_t kSmallImageBytes = 65'536;
inline constexpr int kShrinkJpegQuality = 85;

// "image", "font", "text" or "other".
std::string_view epub_entry_kind(std::string_view path);

// GIF and WebP pictures, and animated PNGs (or PNGs whose header cannot be read).
bool keep_image_as_is(std::string_view bytes, std::string_view path);

// Judged on the alpha at the depth the source stores it: a PNG's 16-bit alpha counts below
// 65535, every other picture's 8-bit alpha below 255.
bool has_translucent_pixels(const domain::RgbaPicture& picture, std::string_view source);

enum class EpubImagePlan { leave, drop, resize, recompress };
std::string_view plan_name(EpubImagePlan plan);

struct ImageDimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

EpubImagePlan plan_epub_image(std::string_view path, std::uint64_t bytes, bool referenced,
                              std::optional<ImageDimensions> dimensions, bool translucent);

// The size a picture is scaled to so that its longer side is 2048 pixels.
ImageDimensions scaled_to_longest_side(ImageDimensions size);

// Baseline JPEG of the picture's colour channels (alpha discarded); nothing when it fails.
std::optional<std::string> encode_jpeg(const domain::RgbaPicture& picture, int quality);

}  // namespace sorvel::exporting::shrink
