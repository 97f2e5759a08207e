// The colour bitmap of one glyph, read from a face's own tables: an `sbix` table, when the face
// has one, answers alone; otherwise `CBLC` locates the glyph in its largest strike holding it
// and `CBDT` gives the image. The bytes are borrowed from the face.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

typedef struct hb_face_t hb_face_t;

namespace sorvel::fonts {

struct ColourBitmap {
  std::string_view image;  // PNG data, valid while the face lives
  std::int16_t x_offset = 0, y_offset = 0;
  std::uint16_t width = 0, height = 0;
  std::uint16_t pixels_per_em = 0;  // of the strike the image comes from
  // The `CBDT` image format (17, 18 or 19), or the `sbix` graphic type as its four bytes.
  std::uint32_t format = 0;
};

// Asked at 65,535 pixels per em, so the largest strike that holds the glyph answers.
std::optional<ColourBitmap> colour_bitmap_of(hb_face_t* face, std::uint16_t glyph);

// The glyph's bitmap in the pinned emoji font; none when that font is not loaded or the glyph
// has no bitmap there.
std::optional<ColourBitmap> pinned_emoji_raster(std::uint16_t glyph);

}  // namespace sorvel::fonts
