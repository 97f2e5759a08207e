#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/pdf/actual_text.hpp"
#include "src/fonts/pdf/emission.hpp"
#include "src/fonts/shaping/emoji_image.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

namespace pw = pdfwriter;

std::string hex_operand(const pw::ContentOperation& op) {
  const auto& dict = std::get<pw::PdfDictionary>(op.operands.at(1).value);
  const auto& text = std::get<pw::PdfString>(dict.find("ActualText")->value);
  EXPECT_TRUE(text.hexadecimal);
  return text.bytes;
}

TEST(ActualText, OutermostSequenceOnlyAndEncodedAsUtf16) {
  pw::PdfLayer layer;
  {
    auto outer = begin_actual_text(layer, "\U0001F600");
    EXPECT_TRUE(outer.active());
    auto inner = begin_actual_text(layer, "x");
    EXPECT_FALSE(inner.active());
    EXPECT_EQ(actual_text_depth(), 2u);
  }
  EXPECT_EQ(actual_text_depth(), 0u);
  ASSERT_EQ(layer.operations.size(), 2u);
  EXPECT_EQ(layer.operations[0].op, "BDC");
  EXPECT_EQ(std::get<pw::PdfName>(layer.operations[0].operands[0].value).name, "Span");
  EXPECT_EQ(hex_operand(layer.operations[0]), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
  EXPECT_EQ(layer.operations[1].op, "EMC");
  pw::PdfLayer empty;
  {
    auto guard = begin_actual_text(empty, "");
    guard.end();
    guard.end();  // closing twice lowers the depth once and writes one EMC
  }
  EXPECT_EQ(actual_text_depth(), 0u);
  EXPECT_EQ(hex_operand(empty.operations[0]), "\xFE\xFF");
  EXPECT_EQ(empty.operations.size(), 2u);
}

std::string png_of(const std::vector<std::uint8_t>& rgba, unsigned width) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = static_cast<unsigned>(rgba.size() / 4 / width);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// A document shapes each short text once; everything that changes the shaping keeps the texts
// apart: the face, the fallbacks, the size and the options. Each case is asked for twice, after
// all the others, and must come back as shaping it afresh gives it.
TEST(DocumentShaping, SharedPiecesMatchFreshShapingForEveryVariation) {
  FacePtr serif = test::load_face(test::kDejaVuSerif);
  FacePtr sans = test::load_face(test::kNotoSans);
  FacePtr cjk = test::load_face("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_TRUE(serif && sans && cjk);
  const std::vector<FacePtr> no_fallbacks, cjk_fallback{cjk};
  struct Case {
    const LoadedFace* face;
    const std::vector<FacePtr>* fallbacks;
    std::string text;
    float size;
    ShapeOptions options;
  };
  const std::string long_text(80, 'w');
  const Case cases[] = {
      {serif.get(), &no_fallbacks, "office", 11, {}},
      {sans.get(), &no_fallbacks, "office", 11, {}},
      {serif.get(), &no_fallbacks, "office", 14, {}},
      {serif.get(), &no_fallbacks, "office", 11, {true, 0}},
      {serif.get(), &no_fallbacks, "2026", 11, {false, 1}},
      {serif.get(), &no_fallbacks, "2026", 11, {}},
      {serif.get(), &no_fallbacks, "漢字", 11, {}},
      {serif.get(), &cjk_fallback, "漢字", 11, {}},
      {serif.get(), &no_fallbacks, long_text, 11, {}},
  };
  auto made = pw::new_pdf_document("Shaping", 400, 600, "Layer 1");
  DocumentFonts fonts(*made.document);
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + " at " + std::to_string(c.size) + ", round " + std::to_string(round));
      const auto fresh = shape_pieces(*c.face, *c.fallbacks, c.text, c.size, c.options);
      const auto& shared = fonts.shaped_pieces(*c.face, *c.fallbacks, c.text, c.size, c.options);
      ASSERT_EQ(shared.size(), fresh.size());
      for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(shared[i].face, fresh[i].face);
        EXPECT_EQ(shared[i].begin, fresh[i].begin);
        EXPECT_EQ(shared[i].end, fresh[i].end);
        EXPECT_FLOAT_EQ(shared[i].advance_pt, fresh[i].advance_pt);
        ASSERT_EQ(shared[i].run.glyphs.size(), fresh[i].run.glyphs.size());
        for (std::size_t g = 0; g < fresh[i].run.glyphs.size(); ++g)
          EXPECT_EQ(shared[i].run.glyphs[g].glyph, fresh[i].run.glyphs[g].glyph);
      }
    }
  }
}

TEST(EmojiImage, MonoTurnsColoursToBt709Grey) {
  std::string png = png_of({255, 0, 0, 255, 255, 255, 255, 255, 10, 200, 30, 0}, 3);
  auto colour = decode_emoji_image(png, false);
  ASSERT_TRUE(colour.ok()) << colour.error();
  EXPECT_EQ(colour->rgba[0], 255);
  auto mono = decode_emoji_image(png, true);
  ASSERT_TRUE(mono.ok());
  EXPECT_EQ(mono->width, 3u);
  EXPECT_EQ((std::vector<std::uint8_t>(mono->rgba.begin(), mono->rgba.begin() + 8)),
            (std::vector<std::uint8_t>{54, 54, 54, 255, 255, 255, 255, 255}));
  EXPECT_EQ(mono->rgba[11], 0);  // a transparent pixel stays transparent
  EXPECT_FALSE(decode_emoji_image("not a png", false).ok());
}

}  // namespace
}  // namespace sorvel::fonts
