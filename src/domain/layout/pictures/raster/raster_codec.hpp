// Raster pictures the author supplies, decoded under fixed limits and written again as PNG:
// nothing reaches a PDF or an EPUB as it came. PNG, JPEG, WebP and GIF are read (the first
// frame of a GIF); the format is told by the bytes, never by a name.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/result.hpp"
#include "src/domain/layout/pictures/ornament.hpp"

namespace sorvel::domain {

inline constexpr std::uint64_t max_picture_bytes = 32'000'000;
inline constexpr std::uint32_t max_picture_side = 8192;
inline constexpr std::uint64_t max_picture_pixels = 32'000'000;
inline constexpr std::uint64_t max_decode_memory = 128'000'000;

enum class RasterFormat : std::uint8_t { png, jpeg, webp, gif };

// The format the bytes' signature names; nothing for anything else.
std::optional<RasterFormat> detect_raster_format(std::string_view bytes);

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};
// Width and height from the header alone.
std::optional<PixelSize> raster_pixel_size(std::string_view bytes);

// The pixel count when both sides are 1 to 8192 and the count at most 32,000,000; else
// "imageTooLarge". The one size rule of pictures, SVG canvases and pattern tiles.
Result<std::uint64_t> check_image_size(double width, double height);

// What one decoding may take: the longer side, the pixels, the encoded bytes, and the JPEG
// decoder's working memory. The defaults are the limits above.
struct RasterLimits {
  std::uint32_t max_side = max_picture_side;
  std::uint64_t max_pixels = max_picture_pixels;
  std::uint64_t max_bytes = max_picture_bytes;
  std::uint64_t max_memory = max_decode_memory;
};

// Decoded as 8-bit RGBA within the limits; nothing for anything unreadable or too large.
std::optional<RgbaPicture> decode_raster_rgba(std::string_view bytes, const RasterLimits& limits = {});

// The channels a PNG stores: grey or colour, with or without alpha.
enum class PngChannels { grey, grey_alpha, rgb, rgba };

// The channels of a PNG's own layout; palettes and 16-bit samples count as the 8-bit channels they
// hold. Nothing for bytes that are not a readable PNG.
std::optional<PngChannels> png_channels(std::string_view bytes);

// Whether a PNG's alpha, read at its own depth (16-bit samples as 16 bits, so 65534 is not
// opaque), falls below full opacity anywhere; false without an alpha channel. Nothing for bytes
// that are not a readable PNG within the limits.
std::optional<bool> png_alpha_below_full(std::string_view bytes, const RasterLimits& limits = {});

// Default compression, in the channels asked for (grey takes the red channel); nothing when the
// buffer is short or the encoder fails.
std::optional<std::string> encode_png(const RgbaPicture& picture, PngChannels channels = PngChannels::rgba);

// PNG bytes with the decoded size (width × height × 4), or "imageTooLarge" / "imageUnsupported".
struct ReencodedPicture {
  std::string png;
  std::uint64_t decoded_bytes = 0;
};
std::variant<ReencodedPicture, std::string> reencode_raster_as_png(std::string_view bytes);

}  // namespace sorvel::domain

namespace sorvel::domain {

// The pictures of one SVG while it is parsed: refused once any picture is refused, and the
// decoded bytes of all its embedded pictures counted against one budget.
struct SvgPictureBudget {
  std::atomic<bool> refused{false};
  std::atomic<std::uint64_t> decoded_bytes{0};
  // How many drawings deep an embedded drawing may still be: one is kept, cleaned like the outer
  // one, only in a document packed as a drawing; nothing here prices what a drawing inside a
  // drawing costs to draw, so a drawing path refuses it.
  int nested_drawings_left = 0;
};

// An embedded "data:" picture: a PNG, JPEG, WebP or GIF (MIME type exactly as written) that
// re-encodes within the limits and keeps the SVG's pictures within 128,000,000 decoded bytes
// comes back as PNG bytes; anything else refuses the SVG.
std::optional<std::string> resolve_svg_data_picture(SvgPictureBudget& budget, std::string_view mime_type,
                                                    std::string_view data);
// A picture named by an address (a file or URL) is never loaded: it refuses the SVG.
void resolve_svg_linked_picture(SvgPictureBudget& budget, std::string_view address);

}  // namespace sorvel::domain
