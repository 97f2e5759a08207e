// Shaped text written into a PDF and read back by poppler's tools: pdftotext gives the text
// drawn, pdffonts shows every face embedded as a subset, pdfimages finds the emoji pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/pdf/actual_text.hpp"
#include "src/fonts/pdf/emission.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "tests/fonts/font_fixtures.hpp"
#include "tests/updates/test_support.hpp"

namespace sorvel::fonts {
namespace {

using test::run_command;

namespace pw = pdfwriter;

// pdftotext wraps right-to-left lines in embedding marks (U+202B ... U+202C); the text is theirs.
std::string trimmed(std::string s) {
  for (const char* mark : {"\u202B", "\u202C"})
    for (auto at = s.find(mark); at != std::string::npos; at = s.find(mark)) s.erase(at, 3);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\f' || s.back() == ' ')) s.pop_back();
  return s;
}

struct Sample {
  std::string font;
  std::string text;
};

// The leftmost and rightmost edge of the words pdftotext finds on a page, in points.
std::pair<double, double> drawn_extent(const std::string& pdf, int page) {
  const std::string boxes = run_command("pdftotext -q -bbox -f " + std::to_string(page) + " -l " +
                                        std::to_string(page) + " '" + pdf + "' -");
  double left = 1e9, right = -1e9;
  for (std::size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
    const auto number = [&](const char* name) {
      const std::size_t from = boxes.find(name, at) + std::strlen(name);
      return std::stod(boxes.substr(from));
    };
    left = std::min(left, number("xMin=\""));
    right = std::max(right, number("xMax=\""));
  }
  return {left, right};
}

// Tracked text is drawn letter-spaced: every letter after the first stands the spacing further on
// than untracked, where before only the text after the word moved.
TEST(EmissionOracle, TrackedTextIsDrawnLetterSpaced) {
  updates::test::TempFolder folder;
  auto made = pw::new_pdf_document("Tracking", pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1");
  DocumentFonts fonts(*made.document);
  FacePtr face = test::load_face(test::kDejaVuSerif);
  ASSERT_TRUE(face);
  const std::string word = "HOLLOW";
  emit_shaped_text(fonts, made.layer, *face, {}, word, 20, 20, 180);
  pw::PdfLayerRef second = pw::add_pdf_page(*made.document, pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1")->layer;
  EmitOptions tracked;
  tracked.character_spacing_pt = 1.5f;
  emit_shaped_text(fonts, second, *face, {}, word, 20, 20, 180, tracked);
  auto bytes = pw::save_pdf_document(*made.document);
  ASSERT_TRUE(bytes.ok()) << bytes.error().display_text();
  const std::string pdf = (folder.path() / "tracking.pdf").string();
  std::ofstream(pdf, std::ios::binary) << *bytes;
  const auto plain = drawn_extent(pdf, 1), spaced = drawn_extent(pdf, 2);
  EXPECT_NEAR(spaced.first, plain.first, 0.05);
  EXPECT_NEAR(spaced.second - plain.second, 1.5 * (word.size() - 1), 0.1);
  EXPECT_EQ(trimmed(run_command("pdftotext -q -f 2 -l 2 '" + pdf + "' -")), word);
}

TEST(EmissionOracle, PdftotextReadsBackEveryScript) {
  const Sample samples[] = {
      {test::kDejaVuSerif, "The office staff were affluent and fluffy"},
      {test::kNotoSans, "Ἀθήνα καὶ Σπάρτη"},
      {test::kNotoSans, "Съешь же ещё этих мягких булок"},
      {test::kNotoNaskhArabic, "السلام عليكم"},
      {test::kNotoHebrew, "שלום עולם"},
      {test::kNotoDevanagari, "नमस्ते दुनिया"},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "漢字と仮名の文章"},
  };
  updates::test::TempFolder folder;
  auto made = pw::new_pdf_document("Scripts", pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1");
  DocumentFonts fonts(*made.document);
  std::map<std::string, FacePtr> faces;  // each file loaded once, so each face is embedded once
  pw::PdfLayerRef layer = made.layer;
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    if (i > 0)
      layer = pw::add_pdf_page(*made.document, pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1")->layer;
    FacePtr& face = faces[samples[i].font];
    if (!face) face = test::load_face(samples[i].font);
    ASSERT_TRUE(face);
    emit_shaped_text(fonts, layer, *face, {}, samples[i].text, 14, 20, 180);
  }
  EXPECT_EQ(actual_text_depth(), 0u);
  auto bytes = pw::save_pdf_document(*made.document);
  ASSERT_TRUE(bytes.ok()) << bytes.error().display_text();
  std::string pdf = (folder.path() / "scripts.pdf").string();
  std::ofstream(pdf, std::ios::binary) << *bytes;
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    std::string page = std::to_string(i + 1);
    EXPECT_EQ(trimmed(run_command("pdftotext -q -enc UTF-8 -f " + page + " -l " + page + " '" + pdf + "' -")),
              samples[i].text);
  }
  std::string listing = run_command("pdffonts '" + pdf + "'");
  std::size_t rows = 0, subsets = 0;
  for (std::size_t at = listing.find('\n', listing.find("---")); at != std::string::npos;
       at = listing.find('\n', at + 1)) {
    std::string row = listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
    if (row.empty()) continue;
    ++rows;
    if (row.find("yes yes") != std::string::npos && row[6] == '+') ++subsets;  // emb sub, "ABCDEF+Name"
  }
  EXPECT_EQ(rows, 6u) << listing;  // Noto Sans serves two samples
  EXPECT_EQ(subsets, rows) << listing;
  EXPECT_EQ(run_command("qpdf --check '" + pdf + "' >/dev/null 2>&1; echo $?"), "0\n");
}

TEST(EmissionOracle, EmojiArePictures) {
  ASSERT_TRUE(pinned_emoji_font().face);
  updates::test::TempFolder folder;
  auto made = pw::new_pdf_document("Emoji", 400, 300, "Layer 1");
  DocumentFonts fonts(*made.document);
  FacePtr face = test::load_face(test::kDejaVuSans);
  emit_shaped_text(fonts, made.layer, *face, {}, "Smile \U0001F600 and \U0001F600 again \U0001F1EB\U0001F1F7",
                   12, 10, 50, {.character_spacing_pt = 0.5f});
  auto bytes = pw::save_pdf_document(*made.document);
  ASSERT_TRUE(bytes.ok()) << bytes.error().display_text();
  std::string pdf = (folder.path() / "emoji.pdf").string();
  std::ofstream(pdf, std::ios::binary) << *bytes;
  std::string images = run_command("pdfimages -list '" + pdf + "'");
  std::size_t placed = 0, masks = 0;
  for (std::size_t at = images.find('\n'); at != std::string::npos; at = images.find('\n', at + 1)) {
    std::string row = images.substr(at + 1, 20);
    placed += row.find(" image ") != std::string::npos;
    masks += row.find(" smask ") != std::string::npos;
  }
  EXPECT_EQ(placed, 3u) << images;  // two grins and the flag, each a picture with its alpha
  EXPECT_EQ(masks, 3u) << images;
  std::string text = run_command("pdftotext -q -enc UTF-8 '" + pdf + "' -");
  EXPECT_NE(text.find("Smile"), std::string::npos);
}

TEST(EmissionOracle, TextGuardNamesWhatNoFaceCanShow) {
  auto made = pw::new_pdf_document("Guard", pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1");
  DocumentFonts fonts(*made.document);
  FacePtr serif = test::load_face(test::kDejaVuSerif);
  FacePtr cjk = test::load_face("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_TRUE(serif && cjk);
  // With the CJK face as a fallback every character is drawn; white space and joiners never count.
  const FacePtr fallbacks[] = {cjk};
  emit_shaped_text(fonts, made.layer, *serif, fallbacks, "A \u6F22\u200D b", 12, 20, 180);
  EXPECT_EQ(check_text_glyphs(fonts), std::nullopt);
  emit_shaped_text(fonts, made.layer, *serif, {}, "A \u6F22\u5B57 \u6F22", 12, 20, 170);
  auto report = check_text_glyphs(fonts);
  ASSERT_TRUE(report);
  // In code point order, each once, quoted where it was first set.
  EXPECT_NE(report->find("\"\u5B57\" (U+5B57) in \u201CA \u6F22\u5B57 \u6F22\u201D, "
                         "\"\u6F22\" (U+6F22) in \u201CA \u6F22\u5B57 \u6F22\u201D. "),
            std::string::npos)
      << *report;
  EXPECT_EQ(report->find("U+0020"), std::string::npos);

  // Given the font table, the report names the faces its sets searched, each file once.
  FontTable table;
  FontSet body;
  body.face_files = {{"Gelasio", "normal", "normal", "ttf", nullptr, {}}, {"Gelasio", "bold", "italic", "ttf", nullptr, {}}};
  table.body = std::make_shared<FontSet>(body);
  table.heading = table.body;
  auto named = check_text_glyphs(fonts, &table);
  ASSERT_TRUE(named);
  EXPECT_NE(named->find("\u201D. Faces searched: Gelasio, Gelasio Bold Italic."), std::string::npos) << *named;
  EXPECT_NE(named->find(" Choose a font that has them"), std::string::npos) << *named;

  EXPECT_EQ(named->find("Built-in faces"), std::string::npos) << *named;
}

}  // namespace
}  // namespace sorvel::fonts
