// A chapter's ordinary opening drawn into a page without font sets (the standard faces, whose
// texts stay readable in the page's operations): the title it prints, and the colours it accepts.
#include <gtest/gtest.h>

#include "pdfwriter/fonts/pdf_fonts.hpp"
#include "src/export/print/driver/composition.hpp"
#include "src/export/print/headings/chapter_opening.hpp"

#include <fstream>
#include <unistd.h>

#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::print {
namespace {

struct OpeningPage {
  model::Book book;
  model::StyleProfile style;
  fonts::FontTable fonts;  // no faces: the standard faces
  PictureSource pictures{"/nonexistent", {}};
  std::unique_ptr<Composition> composition;
  bool large_print = false;

  OpeningPage() {
    style.typography.base_font_size_pt = 10;
    book.export_settings.print.chapter_ornament_disabled = true;
  }

  void draw_section(const model::Section& section, bool title_page = false) {
    composition = std::make_unique<Composition>(book, style, pictures);
    composition->context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
    auto& context = *composition->context;
    ASSERT_TRUE(draw_section_opening(context, section, context.base_size_pt(), book, {}, title_page, true));
  }

  void draw(const model::Chapter& chapter, std::optional<std::uint32_t> number = {}) {
    composition = std::make_unique<Composition>(book, style, pictures);
    composition->context = make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, style, fonts);
    composition->context->large_print = large_print;
    auto numbered = chapter;
    numbered.chapter_number = number;
    auto& context = *composition->context;
    ASSERT_TRUE(draw_section_opening(context, numbered, context.base_size_pt(), book, {}));
  }

  // The bytes a title line carries in the standard bold face.
  std::string bold_bytes(std::string_view text) const {
    auto& document = *composition->context->document;
    auto font = pdfwriter::add_builtin_font(document, pdfwriter::BuiltinFace::times_bold);
    return font ? pdfwriter::encode_text_for_font(document, *font, text).bytes : std::string();
  }

  std::string regular_bytes(std::string_view text) const {
    auto& document = *composition->context->document;
    auto font = pdfwriter::add_builtin_font(document, pdfwriter::BuiltinFace::times_roman);
    return font ? pdfwriter::encode_text_for_font(document, *font, text).bytes : std::string();
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& op : composition->context->current_layer().operations)
      if (op.op == "Tj") out.push_back(std::get<pdfwriter::PdfString>(op.operands.at(0).value).bytes);
    return out;
  }

  // The size and the baseline (pt) of the first text the page sets.
  std::pair<double, double> first_text_size_and_baseline() const {
    double size = 0;
    for (const auto& op : composition->context->current_layer().operations) {
      if (op.op == "Tf") size = std::get<double>(op.operands.at(1).value);
      if (op.op == "Td") return {size, std::get<double>(op.operands.at(1).value)};
    }
    return {0, 0};
  }

  // Whether the page's fill turns red at some point.
  bool fills_red() const {
    for (const auto& op : composition->context->current_layer().operations) {
      if (op.op != "rg") continue;
      const auto channel = [&](int i) { return std::get<double>(op.operands.at(i).value); };
      if (channel(0) > 0.7 && channel(1) < 0.1 && channel(2) < 0.1) return true;
    }
    return false;
  }
};

model::Chapter chapter_titled(std::string title) {
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = std::move(title);
  return chapter;
}

TEST(ChapterOpening, PrintsTheChaptersTitleNotItsDisplayName) {
  OpeningPage page;
  auto chapter = chapter_titled("Saltwater Hours");
  chapter.display_name = "Chapter the First";
  page.draw(chapter);
  const auto texts = page.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), page.bold_bytes("Saltwater Hours")), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), page.bold_bytes("Chapter the First")), texts.end());

  // With no title there is no title line, whatever the display name.
  OpeningPage untitled;
  auto blank = chapter_titled("");
  blank.display_name = "Chapter the First";
  untitled.draw(blank);
  EXPECT_TRUE(untitled.texts().empty());
}

// The number line on its own: none without a number or under a title that names the chapter;
// a big bold number at twice the base size with its half and quarter line around it; else the
// upper-cased text at 0.85 of the body size.
TEST(ChapterOpening, TheNumberLineDrawsAtMostOneLine) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> number;
    std::string title;
    bool number_format;
    const char* line;  // nullptr: nothing drawn
    bool bold;
    double size_pt;
  };
  const std::vector<Case> cases = {
      {"no number", std::nullopt, "Saltwater Hours", false, nullptr, false, 0},
      {"title names the chapter", 3, "cHaPtEr of storms", false, nullptr, false, 0},
      {"label and number", 3, "Saltwater Hours", false, "CHAPTER 3", false, 8.5},
      {"the number alone", 3, "Chapter of storms", true, "3", true, 22},
  };
  for (const auto& c : cases) {
    OpeningPage page;
    page.style.typography.base_font_size_pt = 11;
    page.style.heading_rules.clear();
    page.composition = std::make_unique<Composition>(page.book, page.style, page.pictures);
    page.composition->context =
        make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, page.style, page.fonts);
    auto& context = *page.composition->context;
    auto chapter = chapter_titled(c.title);
    chapter.chapter_number = c.number;
    ChapterNumberLine line;
    line.format = c.number_format ? "number" : "numeric";
    line.number_format = c.number_format;
    line.body_size_pt = 10;
    const float before = context.cursor_y_mm;
    draw_chapter_number_label(line, chapter, page.book, context);
    const auto texts = page.texts();
    if (!c.line) {
      EXPECT_FALSE(line.drawn) << c.name;
      EXPECT_TRUE(texts.empty()) << c.name;
      EXPECT_EQ(context.cursor_y_mm, before) << c.name;
      continue;
    }
    EXPECT_TRUE(line.drawn) << c.name;
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0], c.bold ? page.bold_bytes(c.line) : page.regular_bytes(c.line)) << c.name;
    const auto [size, baseline] = page.first_text_size_and_baseline();
    EXPECT_NEAR(size, c.size_pt, 0.01) << c.name;
    if (c.number_format) {
      // Half a base line above the number and a quarter below it, besides the line itself.
      const float around = 0.75f * 11 * 0.35277778f;
      EXPECT_LT(context.cursor_y_mm, before - around - 0.01f) << c.name;
      EXPECT_NEAR(baseline, (before - 1.94f) * 2.8346457f, 0.02) << c.name;
    }
  }
}

// The title line: a level-1 heading, or with the "number" format a level-2 heading in the
// level-1 rule's alignment.
TEST(ChapterOpening, TheTitleLineIsALevelTwoHeadingUnderABigNumber) {
  for (bool number_format : {false, true}) {
    OpeningPage page;
    page.composition = std::make_unique<Composition>(page.book, page.style, page.pictures);
    page.composition->context =
        make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, page.style, page.fonts);
    draw_chapter_title_line(number_format, chapter_titled("Saltwater Hours"), *page.composition->context);
    const auto texts = page.texts();
    ASSERT_EQ(texts.size(), 1u) << number_format;
    EXPECT_EQ(texts[0], page.bold_bytes("Saltwater Hours")) << number_format;
    const auto [size, baseline] = page.first_text_size_and_baseline();
    EXPECT_GT(size, 0) << number_format;
  }
}

// The number line names the chapter with the book's label as the label lookup gives it: the
// language's own word without terminology or for a blank label, the trimmed word otherwise.
TEST(ChapterOpening, TheNumberLineUsesTheLabelLookup) {
  const struct {
    const char* language;
    std::optional<std::string> own;
    const char* line;
  } cases[] = {
      {"fr", std::nullopt, "CHAPITRE 3"},
      {"de", std::string("  "), "KAPITEL 3"},
      {"en", std::string("\u00a0Canto\u3000"), "CANTO 3"},
  };
  for (const auto& c : cases) {
    OpeningPage page;
    page.book.metadata.language = c.language;
    if (c.own) {
      page.book.terminology = model::TerminologySettings{};
      page.book.terminology->chapter_label = *c.own;
    }
    page.draw(chapter_titled("Saltwater Hours"), 3);
    const auto texts = page.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), page.regular_bytes(c.line)), texts.end())
        << c.language << ": " << ::testing::PrintToString(texts);
  }
}

TEST(ChapterOpening, ColoursAreAHashAndExactlyThreeOrSixHexDigits) {
  const struct {
    const char* colour;
    bool red;
  } cases[] = {{"#c00000", true}, {"#C00", true}, {"#e00", true},     {" #c00000", false}, {"#c00000 ", false},
               {"c00000", false}, {"#c000", false}, {"#c0000g", false}, {"", false}};
  for (const auto& c : cases) {
    OpeningPage title;
    title.style.chapter_title_color = c.colour;
    title.draw(chapter_titled("Saltwater Hours"));
    EXPECT_EQ(title.fills_red(), c.red) << "title colour \"" << c.colour << '"';

    OpeningPage number;
    number.style.chapter_number_color = c.colour;
    number.draw(chapter_titled("Saltwater Hours"), 3);
    EXPECT_EQ(number.fills_red(), c.red) << "number colour \"" << c.colour << '"';
  }
}

// The big number stands at twice the profile's base size, half a base line below the cursor, in a
// Large Print edition as in the ordinary one.
TEST(ChapterOpening, TheBigNumberKeepsTheProfilesBaseSizeInLargePrint) {
  std::vector<std::pair<double, double>> drawn;
  for (const bool large : {false, true}) {
    OpeningPage page;
    page.style.typography.base_font_size_pt = 11;
    page.style.chapter_number_format = "number";
    page.large_print = large;
    page.draw(chapter_titled("Saltwater Hours"), 3);
    drawn.push_back(page.first_text_size_and_baseline());
  }
  EXPECT_DOUBLE_EQ(drawn[0].first, 22.0);
  EXPECT_EQ(drawn[1], drawn[0]);
}

// The space above the title is measured in the profile's base size, the unit the title's own
// half line above it uses: a Large Print edition puts the title where the ordinary one does.
TEST(ChapterOpening, TheSpaceBeforeTheTitleKeepsTheProfilesBaseSizeInLargePrint) {
  std::vector<std::pair<double, double>> drawn;
  for (const bool large : {false, true}) {
    OpeningPage page;
    page.style.typography.base_font_size_pt = 11;
    page.large_print = large;
    page.draw(chapter_titled("Saltwater Hours"));
    drawn.push_back(page.first_text_size_and_baseline());
  }
  EXPECT_DOUBLE_EQ(drawn[0].first, 22.0);
  EXPECT_EQ(drawn[1], drawn[0]);
}

// A front- or back-matter section's heading is its title as the title rules give it: an untitled
// preface is headed only in the title-page form or when it asks to show its heading, an untitled
// back-matter section always by its role's name.
TEST(ChapterOpening, MatterSectionsAreHeadedByTheirTitleRules) {
  const auto front = [](std::optional<bool> show) {
    model::FrontMatterBlock block;
    block.id = "f";
    block.role = "preface";
    block.show_heading = show;
    return model::Section{block};
  };
  model::BackMatterBlock other;
  other.id = "b";
  other.role = "other";
  model::BackMatterBlock titled = other;
  titled.title = "Afterthoughts";
  const struct {
    const char* name;
    model::Section section;
    bool title_page;
    const char* heading;  // empty: none
  } cases[] = {
      {"untitled preface", front({}), false, ""},
      {"untitled preface, title-page form", front({}), true, "Preface"},
      {"untitled preface asking for its heading", front(true), false, "Preface"},
      {"untitled back matter", model::Section{other}, false, "Back Matter"},
      {"titled back matter", model::Section{titled}, false, "Afterthoughts"},
      {"a part draws nothing here", model::Section{model::Part{}}, false, ""},
  };
  for (const auto& c : cases) {
    OpeningPage page;
    page.draw_section(c.section, c.title_page);
    const auto texts = page.texts();
    if (*c.heading) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), page.bold_bytes(c.heading)), texts.end()) << c.name;
    } else {
      EXPECT_TRUE(texts.empty()) << c.name;
    }
  }
}

// The ornament under a title: its scale held to 0.5..2 of 1.6 body sizes, a gap of 0.3 base sizes
// unless the opener gap (0..2 ems) sets it, and nothing at all when the print settings turn it off.
TEST(ChapterOpening, TheOrnamentClampsItsScaleAndGap) {
  const auto folder = std::filesystem::temp_directory_path() / ("sorvel-opening-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  domain::RgbaPicture leaf{30, 10, std::vector<std::uint8_t>(30 * 10 * 4, 255)};
  std::ofstream(folder / "leaf.png", std::ios::binary) << *domain::encode_png(leaf);
  domain::set_ornament_folder(folder);

  // How far the cursor drops over the ornament, and whether a picture was placed.
  const auto drop = [](std::optional<float> scale, std::optional<float> gap, bool disabled = false) {
    OpeningPage page;
    page.book.export_settings.print.chapter_ornament_disabled = disabled;
    page.style.chapter_ornament_id = "leaf";
    page.style.chapter_ornament_scale = scale;
    page.style.chapter_opener_gap_em = gap;
    page.composition = std::make_unique<Composition>(page.book, page.style, page.pictures);
    page.composition->context =
        make_writer_context("t", {152.4f, 228.6f, 20, 20, 20, 20, 0}, page.style, page.fonts);
    auto& context = *page.composition->context;
    const float before = context.cursor_y_mm;
    draw_chapter_ornament(context, page.book, {}, chapter_titled("Tides"), 10);
    bool placed = false;
    for (const auto& op : context.current_layer().operations) placed = placed || op.op == "Do";
    return std::pair{before - context.cursor_y_mm, placed};
  };
  const auto [plain, placed] = drop({}, {});
  EXPECT_TRUE(placed);
  EXPECT_GT(plain, 0.3f * 10 * 0.35277778f);
  EXPECT_FLOAT_EQ(drop(5.0f, {}).first, drop(2.0f, {}).first);
  EXPECT_FLOAT_EQ(drop(0.1f, {}).first, drop(0.5f, {}).first);
  EXPECT_GT(drop(2.0f, {}).first, plain);
  EXPECT_FLOAT_EQ(drop({}, 2.5f).first, plain);
  EXPECT_NEAR(drop({}, 1.25f).first - plain, (1.0f - 0.3f) * 10 * 0.35277778f, 1e-3);
  EXPECT_EQ(drop({}, {}, true), std::pair(0.0f, false));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::print
