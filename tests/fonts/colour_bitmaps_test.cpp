// Colour bitmaps of glyphs: the pinned emoji font's glyph as HarfBuzz itself reads it, and the
// strike choice (sbix alone when present, else the largest CBLC strike holding the glyph) on
// small faces made here.
#include "src/fonts/shaping/colour_bitmaps.hpp"

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <map>
#include <string>

#include "src/fonts/shaping/emoji.hpp"

namespace sorvel::fonts {
namespace {

void put16(std::string& out, std::uint32_t v) { out += char(v >> 8), out += char(v); }
void put32(std::string& out, std::uint32_t v) { put16(out, v >> 16), put16(out, v & 0xFFFF); }

// An sfnt of the given tables (tags in byte order, as the directory wants them).
std::string sfnt(const std::map<std::string, std::string>& tables) {
  std::string out;
  put32(out, 0x00010000);
  put16(out, static_cast<std::uint32_t>(tables.size()));
  put16(out, 0), put16(out, 0), put16(out, 0);
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
  std::string bodies;
  for (const auto& [tag, body] : tables) {
    out += tag;
    put32(out, 0);
    put32(out, offset + static_cast<std::uint32_t>(bodies.size()));
    put32(out, static_cast<std::uint32_t>(body.size()));
    bodies += body;
    while (bodies.size() % 4) bodies += '\0';
  }
  return out + bodies;
}

std::string maxp(std::uint32_t glyphs) {
  std::string out;
  put32(out, 0x00005000);
  put16(out, glyphs);
  return out;
}

// A PNG's signature and header of the given size: enough for the size to be read.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  put32(out, 13);
  out += "IHDR";
  put32(out, width), put32(out, height);
  return out;
}

// sbix with one strike per ppem, for four glyphs; only glyph 1 has an image, at offsets
// (ppem, -ppem), of ppem × (ppem + 1) pixels.
std::string sbix(const std::vector<std::uint16_t>& ppems) {
  std::string out;
  put16(out, 1), put16(out, 1), put32(out, static_cast<std::uint32_t>(ppems.size()));
  std::string strikes;
  const std::uint32_t first = 8 + 4 * static_cast<std::uint32_t>(ppems.size());
  for (auto ppem : ppems) {
    put32(out, first + static_cast<std::uint32_t>(strikes.size()));
    std::string strike;
    put16(strike, ppem), put16(strike, 72);
    const std::string image = png_header(ppem, ppem + 1);
    const std::uint32_t data = 4 + 5 * 4;  // four glyphs: five offsets
    const std::uint32_t end = data + 8 + static_cast<std::uint32_t>(image.size());
    put32(strike, data), put32(strike, data), put32(strike, end), put32(strike, end), put32(strike, end);
    put16(strike, ppem), put16(strike, static_cast<std::uint16_t>(-static_cast<int>(ppem)));
    strike += "png " + image;
    strikes += strike;
  }
  return out + strikes;
}

// CBLC and CBDT with one strike per (ppem, glyph range): index format 1, image format 17, the
// image of glyph g in a strike being a PNG header of ppem × g pixels with bearings (g, ppem).
std::pair<std::string, std::string> cblc_cbdt(const std::vector<std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>>& strikes) {
  std::string cblc, cbdt;
  put16(cbdt, 3), put16(cbdt, 0);
  put16(cblc, 3), put16(cblc, 0), put32(cblc, static_cast<std::uint32_t>(strikes.size()));
  std::string arrays;
  const std::uint32_t arrays_at = 8 + 48 * static_cast<std::uint32_t>(strikes.size());
  for (const auto& [ppem, first, last] : strikes) {
    const std::uint32_t array_at = arrays_at + static_cast<std::uint32_t>(arrays.size());
    put32(cblc, array_at), put32(cblc, 0), put32(cblc, 1), put32(cblc, 0);
    cblc += std::string(24, '\0');
    put16(cblc, first), put16(cblc, last);
    cblc += char(ppem), cblc += char(ppem), cblc += char(32), cblc += char(1);
    std::string array;
    put16(array, first), put16(array, last), put32(array, 8);
    put16(array, 1), put16(array, 17), put32(array, static_cast<std::uint32_t>(cbdt.size()));
    std::string images;
    for (std::uint32_t g = first; g <= last; ++g) {
      put32(array, static_cast<std::uint32_t>(images.size()));
      const std::string image = png_header(ppem, g);
      images += char(g), images += char(ppem), images += char(g), images += char(ppem), images += char(ppem);
      put32(images, static_cast<std::uint32_t>(image.size()));
      images += image;
    }
    put32(array, static_cast<std::uint32_t>(images.size()));
    cbdt += images;
    arrays += array;
  }
  return {cblc + arrays, cbdt};
}

struct Face {
  explicit Face(const std::string& bytes) : data(bytes) {
    hb_blob_t* blob = hb_blob_create(data.data(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
  }
  ~Face() { hb_face_destroy(face); }
  std::string data;
  hb_face_t* face;
};

TEST(ColourBitmaps, TheStrikeIsChosenAsTheTablesGiveIt) {
  const auto [cblc, cbdt] = cblc_cbdt({{40, 1, 3}, {90, 3, 3}, {60, 2, 3}});
  const Face with_sbix(sfnt({{"CBDT", cbdt}, {"CBLC", cblc}, {"maxp", maxp(4)}, {"sbix", sbix({20, 64, 32})}}));
  const Face without_sbix(sfnt({{"CBDT", cbdt}, {"CBLC", cblc}, {"maxp", maxp(4)}}));
  const struct {
    const char* name;
    const Face& face;
    std::uint16_t glyph;
    std::optional<std::uint16_t> ppem;  // none: no bitmap
    std::int16_t x, y;
    std::uint16_t width, height;
    std::uint32_t format;
  } cases[] = {
      {"sbix: the largest strike", with_sbix, 1, 64, 64, -64, 64, 65, HB_TAG('p', 'n', 'g', ' ')},
      {"sbix answers alone, though CBLC holds the glyph", with_sbix, 2, std::nullopt, 0, 0, 0, 0, 0},
      {"a glyph beyond the face", with_sbix, 9, std::nullopt, 0, 0, 0, 0, 0},
      {"CBLC: only the first strike holds glyph 1", without_sbix, 1, 40, 1, 40, 40, 1, 17},
      {"CBLC: the larger of the two holding glyph 2", without_sbix, 2, 60, 2, 60, 60, 2, 17},
      {"CBLC: the largest of all three for glyph 3", without_sbix, 3, 90, 3, 90, 90, 3, 17},
      {"CBLC: no strike holds glyph 0", without_sbix, 0, std::nullopt, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto bitmap = colour_bitmap_of(c.face.face, c.glyph);
    ASSERT_EQ(bitmap.has_value(), c.ppem.has_value()) << c.name;
    if (!bitmap) continue;
    EXPECT_EQ(bitmap->pixels_per_em, *c.ppem) << c.name;
    EXPECT_EQ(bitmap->x_offset, c.x) << c.name;
    EXPECT_EQ(bitmap->y_offset, c.y) << c.name;
    EXPECT_EQ(bitmap->width, c.width) << c.name;
    EXPECT_EQ(bitmap->height, c.height) << c.name;
    EXPECT_EQ(bitmap->format, c.format) << c.name;
    EXPECT_EQ(bitmap->image.substr(1, 3), "PNG") << c.name;
  }
}

// HarfBuzz reads the same image; the record's size agrees with the image's own header.
TEST(ColourBitmaps, ThePinnedEmojiGlyphIsReadAsHarfBuzzReadsIt) {
  const FacePtr& face = pinned_emoji_font().face;
  ASSERT_TRUE(face);
  hb_codepoint_t glyph = 0;
  ASSERT_TRUE(hb_font_get_nominal_glyph(face->hb_font(), 0x1F600, &glyph));
  const auto bitmap = pinned_emoji_raster(static_cast<std::uint16_t>(glyph));
  ASSERT_TRUE(bitmap);
  hb_blob_t* png = hb_ot_color_glyph_reference_png(face->hb_font(), glyph);
  unsigned size = 0;
  const char* data = hb_blob_get_data(png, &size);
  EXPECT_EQ(bitmap->image, std::string_view(data, size));
  hb_blob_destroy(png);

  // The image's own header gives its size; the pinned version's single strike is 109 pixels per
  // em, its bitmaps set on the baseline with a bearing of 101 pixels above it.
  ASSERT_GE(bitmap->image.size(), 24u);
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bitmap->image[at + i]);
    return v;
  };
  EXPECT_EQ(bitmap->width, be32(16));
  EXPECT_EQ(bitmap->height, be32(20));
  EXPECT_EQ(bitmap->pixels_per_em, 109);
  EXPECT_EQ(bitmap->x_offset, 0);
  EXPECT_EQ(bitmap->y_offset, 101);
  EXPECT_EQ(bitmap->format, 17u);
  EXPECT_FALSE(pinned_emoji_raster(0)) << "the font's first glyph has no bitmap";
}

}  // namespace
}  // namespace sorvel::fonts
