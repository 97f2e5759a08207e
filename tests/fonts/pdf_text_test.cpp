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
    end_actual_text(guard);
    end_actual_text(guard);  // closing twice lowers the depth once and writes one EMC
  }
  EXPECT_EQ(actual_text_depth(), 0u);
  EXPECT_EQ(hex_operand(empty.operations[0]), "\xFE\xFF");
  EXPECT_EQ(empty.operations.size(), 2u);
}

// Glyphs that give a text back alone need no replacement text: one glyph per character, in
// reading order (a right-to-left run is read back by the reader's own ordering).
TEST(ActualText, OnlyGlyphsThatDoNotSpellTheirTextNeedIt) {
  auto run_of = [](std::vector<std::uint32_t> clusters, bool right_to_left) {
    ShapedRun run;
    for (std::uint32_t cluster : clusters) run.glyphs.push_back(ShapedGlyph{1, cluster, 0, 0, 0});
    run.right_to_left = right_to_left;
    return run;
  };
  struct Case {
    std::vector<std::uint32_t> clusters;
    bool right_to_left;
    std::string text;
    bool spells;
  } const cases[] = {
      {{0, 1, 2}, false, "abc", true},    {{0, 2}, false, "abc", false},  // a ligature
      {{0, 2, 1}, false, "abc", false},   {{2, 1, 0}, true, "abc", true},
      {{0, 2}, false, "\xC3\xA9t", true},  // two bytes, one character
  };
  for (const Case& c : cases)
    EXPECT_EQ(spells_text_directly(run_of(c.clusters, c.right_to_left), c.text), c.spells) << c.text;
}

// The emitter puts replacement text round a word its glyphs do not spell, and only there,
// whether the text is written beside the composition or in place.
TEST(ActualText, TheEmitterMarksOnlyWordsTheirGlyphsDoNotSpell) {
  FacePtr serif = test::load_face(test::kDejaVuSerif);
  ASSERT_TRUE(serif);
  ASSERT_LT(shape_pieces(*serif, {}, "office", 11).at(0).run.glyphs.size(), 6u);  // the face's ligature
  for (const bool beside : {false, true}) {
    for (const std::string text : {"HOLLOW", "office"}) {
      SCOPED_TRACE(text + (beside ? ", written beside" : ", in place"));
      auto made = pw::new_pdf_document("Marks", 400, 600, "Layer 1");
      DocumentFonts fonts(*made.document);
      EmitOptions options;
      options.beside = beside;
      emit_shaped_text(fonts, made.layer, *serif, {}, text, 11, 20, 180, options);
      fonts.settle();
      const auto& operations = pw::layer_record(*made.document, made.layer)->operations;
      std::vector<std::string> marks;
      for (const auto& operation : operations)
        if (operation.op == "BDC" || operation.op == "EMC") marks.push_back(operation.op);
      if (text == "HOLLOW") {
        EXPECT_TRUE(marks.empty());
      } else {
        ASSERT_EQ(marks, (std::vector<std::string>{"BDC", "EMC"}));
        EXPECT_EQ(hex_operand(operations.front()), std::string("\xFE\xFF\0o\0f\0f\0i\0c\0e", 14));
      }
    }
  }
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
      // On both sides of the longest text the table of recent texts keeps (24 bytes).
      {serif.get(), &no_fallbacks, std::string(24, 'a'), 11, {}},
      {serif.get(), &no_fallbacks, std::string(25, 'a'), 11, {}},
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
        EXPECT_EQ(shared[i].spells_text, fresh[i].spells_text);
        ASSERT_EQ(shared[i].run.glyphs.size(), fresh[i].run.glyphs.size());
        for (std::size_t g = 0; g < fresh[i].run.glyphs.size(); ++g)
          EXPECT_EQ(shared[i].run.glyphs[g].glyph, fresh[i].run.glyphs[g].glyph);
      }
    }
  }
}

// The glyphs and width of the pieces, as equal as shaping afresh makes them.
bool same_pieces(const std::vector<ShapedPiece>& a, const std::vector<ShapedPiece>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].begin != b[i].begin || a[i].end != b[i].end || a[i].advance_pt != b[i].advance_pt ||
        a[i].run.glyphs.size() != b[i].run.glyphs.size())
      return false;
    for (std::size_t g = 0; g < a[i].run.glyphs.size(); ++g)
      if (a[i].run.glyphs[g].glyph != b[i].run.glyphs[g].glyph) return false;
  }
  return true;
}

// More words than the table of recent texts has places: words that share a place put each
// other out, and each still comes back as its own.
TEST(DocumentShaping, ManyWordsEachComeBackAsTheirOwn) {
  FacePtr serif = test::load_face(test::kDejaVuSerif);
  ASSERT_TRUE(serif);
  auto made = pw::new_pdf_document("Shaping", 400, 600, "Layer 1");
  DocumentFonts fonts(*made.document);
  std::vector<std::string> words;
  for (int i = 0; i < 6000; ++i) words.push_back("w" + std::to_string(i * 7919 % 100000));
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = round; i < words.size(); i += 2)
      ASSERT_TRUE(same_pieces(fonts.shaped_pieces(*serif, {}, words[i], 11, {}),
                              shape_pieces(*serif, {}, words[i], 11, {})))
          << words[i];
  for (const std::string& word : words)
    ASSERT_TRUE(
        same_pieces(fonts.shaped_pieces(*serif, {}, word, 11, {}), shape_pieces(*serif, {}, word, 11, {})))
        << word;
}

// The shaped texts are let go after a hundred thousand, even when none was short enough for
// the table of recent texts to have been made; shaping goes on as before.
TEST(DocumentShaping, ShapingGoesOnPastAHundredThousandLongTexts) {
  FacePtr serif = test::load_face(test::kDejaVuSerif);
  ASSERT_TRUE(serif);
  auto made = pw::new_pdf_document("Shaping", 400, 600, "Layer 1");
  DocumentFonts fonts(*made.document);
  for (int i = 0; i <= 100'000; ++i)
    (void)fonts.shaped_pieces(*serif, {}, "a longer text of some length, " + std::to_string(i), 11, {});
  for (const std::string text : {"word", "a longer text of some length, 7"}) {
    EXPECT_TRUE(
        same_pieces(fonts.shaped_pieces(*serif, {}, text, 11, {}), shape_pieces(*serif, {}, text, 11, {})));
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
  // A decoding failure is the decoder's own message, nothing added.
  EXPECT_EQ(decode_emoji_image("not a png", false).error(), "Not a PNG file");
}

}  // namespace
}  // namespace sorvel::fonts
