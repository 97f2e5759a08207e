#include <gtest/gtest.h>
#include <hb.h>

#include "pdfwriter/fonts/font_objects.hpp"
#include "pdfwriter/pdfwriter.hpp"
#include "tests/support/files.hpp"

namespace sorvel::pdfwriter {
namespace {

const std::string dejavu_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string cjk_path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

unsigned glyph_count_of(const std::string& bytes) {
  hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  unsigned count = hb_face_get_glyph_count(face);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return count;
}

TEST(FontTables, ReplacingATableRepairsEveryChecksum) {
  std::string font = test_support::slurp(dejavu_path);
  ASSERT_TRUE(font_checksums_valid(font));
  std::string damaged = font;
  damaged[damaged.size() / 2] ^= 0x55;
  EXPECT_FALSE(font_checksums_valid(damaged));

  // An odd-length table tests the padding; a new tag is added in order.
  auto replaced = replace_font_table(font, "name", std::string("\0\0\0\0\0\6\0", 7));
  ASSERT_TRUE(replaced.ok()) << replaced.error().display_text();
  EXPECT_TRUE(font_checksums_valid(replaced.value()));
  EXPECT_EQ(font_table(replaced.value(), "name"), std::string_view("\0\0\0\0\0\6\0", 7));
  EXPECT_EQ(font_table(replaced.value(), "glyf"), font_table(font, "glyf"));
  auto added = replace_font_table(replaced.value(), "Zzzz", "abc");
  ASSERT_TRUE(added.ok());
  EXPECT_TRUE(font_checksums_valid(added.value()));
  EXPECT_EQ(font_table(added.value(), "Zzzz"), "abc");
  EXPECT_EQ(glyph_count_of(added.value()), glyph_count_of(font));

  EXPECT_FALSE(replace_font_table(font, "nam", "x").ok());
  EXPECT_FALSE(replace_font_table("not a font", "name", "x").ok());
  EXPECT_FALSE(replace_font_table(test_support::slurp(cjk_path), "name", "x").ok());
}

TEST(EmbeddedFonts, RegistrationRefusesWhatCannotBeEmbedded) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  std::string dejavu = test_support::slurp(dejavu_path);
  std::string os2(font_table(dejavu, "OS/2"));
  os2[8] = 0;
  os2[9] = 2;  // restricted licence embedding
  struct Case {
    std::string bytes;
    unsigned index;
    std::string message;
  };
  const Case cases[] = {
      {"GIF89a and not a font at all", 0, "The font data is not a TrueType or OpenType font."},
      {dejavu.substr(0, 400), 0, "The font data could not be read: it has no glyphs."},
      {dejavu, 1, "The font file has no face number 1."},
      {replace_font_table(dejavu, "OS/2", os2).value(), 0, "The font's licence does not allow embedding it."},
  };
  for (const auto& c : cases) {
    auto font = register_embedded_font(*doc, c.bytes, c.index);
    ASSERT_FALSE(font.ok()) << c.message;
    EXPECT_EQ(font.error().display_text(), c.message);
  }
  EXPECT_TRUE(register_embedded_font(*doc, dejavu).ok());
}

TEST(EmbeddedFonts, BuiltinFacesAreRegisteredOnceEach) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  auto roman = add_builtin_font(*doc, BuiltinFace::times_roman);
  auto again = add_builtin_font(*doc, BuiltinFace::times_roman);
  auto bold_italic = add_builtin_font(*doc, BuiltinFace::times_bold_italic);
  ASSERT_TRUE(roman.ok() && again.ok() && bold_italic.ok());
  EXPECT_EQ(roman->resource_name, again->resource_name);
  EXPECT_NE(roman->resource_name, bold_italic->resource_name);
}

TEST(EmbeddedFonts, GlyphUseKeepsTheFirstTextAndFillsInClusterFollowers) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  auto font = register_embedded_font(*doc, test_support::slurp(dejavu_path));
  ASSERT_TRUE(font.ok());
  record_glyph_use(*doc, *font, 10, "");
  record_glyph_use(*doc, *font, 10, "e\xCC\x81");
  record_glyph_use(*doc, *font, 10, "x");
  GlyphUse handed_over{{11, "fi"}, {10, "y"}};
  embed_used_glyphs(*doc, *font, handed_over);
  const GlyphUse* used = used_glyphs(*doc, *font);
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(*used, (GlyphUse{{10, "e\xCC\x81"}, {11, "fi"}}));

  // Unshaped text goes through the character map and is recorded as used.
  std::uint16_t a = font_glyph_for(*doc, *font, U'A'), omega = font_glyph_for(*doc, *font, U'Ω');
  ASSERT_NE(a, 0);
  ASSERT_NE(omega, 0);
  PdfString encoded = encode_text_for_font(*doc, *font, "AΩ\xF4\x8F\xBF\xBD");  // U+10FFFD has no glyph
  std::string expected;
  for (std::uint16_t g : {a, omega, std::uint16_t{0}}) {
    expected += static_cast<char>(g >> 8);
    expected += static_cast<char>(g & 255);
  }
  EXPECT_EQ(encoded.bytes, expected);
  EXPECT_EQ(used->at(omega), "Ω");
}

TEST(EmbeddedFonts, AFaceIsWrittenAsASubsetOfItsUsedGlyphs) {
  auto doc = create_pdf_document("T", 300, 400, "Layer 1");
  std::string cjk = test_support::slurp(cjk_path);
  auto font = register_embedded_font(*doc, cjk, 2);
  ASSERT_TRUE(font.ok()) << font.error().display_text();
  PdfLayer& layer = *layer_record(*doc, {0, 0});
  layer_add_operation(layer, "BT");
  layer_add_operation(layer, "Tf", {pdf_name(font->resource_name), 12.0});
  layer_add_operation(layer, "Tj", {encode_text_for_font(*doc, *font, "漢字")});
  layer_add_operation(layer, "ET");
  auto bytes = save_pdf_document(*doc);
  ASSERT_TRUE(bytes.ok()) << bytes.error().display_text();
  // Glyph ids are kept, so the subset still lists (empty) entries for all 65,000 glyphs.
  EXPECT_LT(bytes->size(), 150'000u) << "a 19 MB collection, two glyphs drawn";
  EXPECT_NE(bytes->find("/Subtype/CIDFontType0"), std::string::npos);
  EXPECT_NE(bytes->find("+NotoSansCJKsc-Regular/Encoding/Identity-H"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::pdfwriter

namespace sorvel::pdfwriter {
namespace {

TEST(ToUnicodeMap, MapsEachRecordedGlyphInBlocksOfAHundred) {
  GlyphUse used;
  for (std::uint16_t g = 1; g <= 150; ++g) used[g] = "a";
  used[151] = "";                  // a glyph inside a cluster: no entry
  used[152] = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
  used[153] = "ffi";               // a ligature stands for three letters
  std::string cmap = to_unicode_cmap(used);
  EXPECT_NE(cmap.find("100 beginbfchar\n<0001><0061>\n"), std::string::npos);
  EXPECT_NE(cmap.find("endbfchar\n52 beginbfchar\n<0065><0061>\n"), std::string::npos);
  EXPECT_EQ(cmap.find("<0097>"), std::string::npos);
  EXPECT_NE(cmap.find("<0098><D83DDE00>\n<0099><006600660069>\nendbfchar\nendcmap"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::pdfwriter
