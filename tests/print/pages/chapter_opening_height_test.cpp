// How tall a chapter's ordinary opening is measured: the point-of-view line counts only when the
// style shows it, as the opening draws it only then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "src/export/print/headings/heading_block_height.hpp"
#include "src/export/print/headings/pro_chapter_heading.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::print {
namespace {

// A style of a BASE_PT body, its lines LINE_HEIGHT times their size where that is given.
model::StyleProfile body_style(float base_pt, std::optional<float> line_height = std::nullopt) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = base_pt;
  if (line_height) style.typography.line_height_multiplier = *line_height;
  return style;
}

// Gives COMPOSITION a writer context of its own style and no fonts, on a page PAGE_WIDTH_MM wide.
PdfWriterContext& fontless_context(Composition& composition, float page_width_mm = 152.4f) {
  composition.context = std::make_unique<PdfWriterContext>();
  composition.context->style = &composition.style;
  composition.context->page_width_mm = page_width_mm;
  return *composition.context;
}

// A folder of the test's own, named after NAME, whose assets hold BOOK's picture "header", banded,
// WIDTH by HEIGHT pixels.
std::filesystem::path folder_with_header_picture(const std::string& name, model::Book& book,
                                                 std::uint32_t width, std::uint32_t height) {
  const auto folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "assets");
  test_support::add_png_asset(book, folder, "header", test_support::banded_png(width, height));
  return folder;
}

TEST(ChapterOpeningHeight, ThePointOfViewLineCountsOnlyWhenTheStyleShowsIt) {
  model::Book book;
  PictureSource pictures("/nonexistent", {});
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "Saltwater Hours";
  const auto height = [&](std::optional<bool> show, std::optional<std::string> pov) {
    model::StyleProfile style = body_style(11);
    style.show_chapter_pov = show;
    Composition composition(book, style, pictures);
    fontless_context(composition);
    chapter.pov = std::move(pov);
    return chapter_heading_height(composition, chapter);
  };
  const float without = height(true, std::nullopt);
  const struct {
    std::optional<bool> show;
    bool counted;
  } cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    const float measured = height(c.show, std::string("Agnes"));
    if (c.counted)
      EXPECT_GT(measured, without + 1) << "shown";
    else
      EXPECT_FLOAT_EQ(measured, without) << (c.show ? "turned off" : "not set");
  }
}

// The number line counts as the opening draws it (the chapter's own number, unless the title
// already names the chapter or the chapter is unnumbered); a subtitle counts the lines it wraps
// to, as it is drawn.
TEST(ChapterOpeningHeight, TheNumberLineAndTheSubtitleCountAsTheyAreDrawn) {
  model::Book book;
  PictureSource pictures("/nonexistent", {});
  Composition composition(book, body_style(10, 1.5f), pictures);
  PdfWriterContext& context = fontless_context(composition);
  context.margin_left_mm = context.margin_right_mm = 20;
  const float number_line = context.line_height(8.5f);
  const float subtitle_line = context.line_height(11);

  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "Saltwater Hours";
  const float bare = chapter_heading_height(composition, chapter);  // no chapterNumber: no line
  const struct {
    const char* name;
    std::optional<std::uint32_t> number;
    std::optional<bool> numbered;
    const char* title;
    bool counted;
  } numbers[] = {
      {"its own number", 4u, std::nullopt, "Saltwater Hours", true},
      {"numbered", 4u, true, "Saltwater Hours", true},
      {"marked unnumbered", 4u, false, "Saltwater Hours", false},
      {"title names the chapter", 4u, std::nullopt, "Chapter of Storms", false},
  };
  for (const auto& c : numbers) {
    chapter.chapter_number = c.number;
    chapter.numbered = c.numbered;
    chapter.title = c.title;
    EXPECT_NEAR(chapter_heading_height(composition, chapter), bare + (c.counted ? number_line : 0), 1e-4)
        << c.name;
  }
  chapter.chapter_number.reset();
  chapter.numbered.reset();

  chapter.title = "Saltwater Hours";
  const struct {
    const char* subtitle;
    float lines;
  } subtitles[] = {{"", 1}, {"at dawn", 1}, {nullptr, 0}};
  for (const auto& c : subtitles) {
    if (c.subtitle) chapter.subtitle = std::string(c.subtitle); else chapter.subtitle.reset();
    EXPECT_NEAR(chapter_heading_height(composition, chapter), bare + c.lines * subtitle_line, 1e-4)
        << (c.subtitle ? c.subtitle : "no subtitle");
  }
  std::string long_subtitle;
  for (int i = 0; i < 40; ++i) long_subtitle += "harbour ";
  chapter.subtitle = long_subtitle;
  const float wrapped = chapter_heading_height(composition, chapter) - bare;
  EXPECT_GT(wrapped, 2.5f * subtitle_line) << "a long subtitle wraps over several lines";
  EXPECT_NEAR(std::fmod(wrapped + 1e-4f, subtitle_line), 0, 1e-3) << "whole lines";
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// Every section's heading block: three quarters of a line and a level-1 heading for a titled
// front- or back-matter page, a part or a volume (here without fonts: a level-1 heading is one
// line at twice the body size), a designed chapter heading's band, nothing for a page that
// prints no heading.
TEST(SectionHeadingHeight, EachKindOfSectionMeasuresItsOwnHeading) {
  model::Book book;
  book.metadata.language = "en";
  PictureSource pictures("/nonexistent", {});
  Composition composition(book, body_style(10, 1.5f), pictures);
  fontless_context(composition).page_height_mm = 228.6f;
  const float titled = 0.75f * 10 * mm_per_pt + composition.context->line_height(20);

  const auto front = [](std::string role, std::optional<std::string> title = std::nullopt,
                        std::optional<std::string> layout = std::nullopt) {
    model::FrontMatterBlock f;
    f.role = std::move(role);
    f.title = std::move(title);
    f.layout = std::move(layout);
    return model::Section{f};
  };
  model::BackMatterBlock afterword;
  afterword.role = "afterword";
  model::Part part;
  part.title = "The Coast";
  model::Volume volume;
  volume.title = "Book One";
  const struct {
    const char* name;
    model::Section section;
    bool printed_title;
    float height;
  } cases[] = {
      {"a dedication prints no heading", front("dedication"), false, 0},
      {"a dedication's title-page form names it", front("dedication"), true, titled},
      {"a titled preface", front("preface", "Before the Storm"), false, titled},
      {"a blank page, even as a title page", front("other", "Nothing", "blank"), true, 0},
      {"back matter takes its role's title", model::Section{afterword}, false, titled},
      {"a part", model::Section{part}, false, titled},
      {"a volume", model::Section{volume}, false, titled},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(measure_section_heading(composition, c.section, 10, c.printed_title), c.height, 1e-4)
        << c.name;

  // A designed chapter heading is its band and nothing else.
  model::Chapter chapter;
  chapter.title = "Saltwater Hours";
  chapter.subtitle = std::string("at dawn");
  composition.style_in_force.chapter_heading_layout = model::ChapterHeadingLayout{};
  composition.style_in_force.chapter_heading_layout->height_em = 6;
  EXPECT_NEAR(measure_section_heading(composition, model::Section{chapter}, 10, false),
              chapter_heading_block_height(*composition.context, *composition.style.chapter_heading_layout, 10),
              1e-4);
  EXPECT_GT(measure_section_heading(composition, model::Section{chapter}, 10, false), 0);
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// A heading within the text: its lines at the level's size (here without fonts, one line of it)
// and the level's spaces above and below, a negative space counting as none.
TEST(HeadingBlockHeight, TheLinesAndTheSpacesOfTheLevel) {
  model::StyleProfile style = body_style(10, 1.5f);
  model::HeadingStyleRule rule;
  rule.level = 2;
  rule.font_size_pt = 20;
  rule.spacing_before_em = 0.5f;
  rule.spacing_after_em = -1;
  style.heading_rules.push_back(rule);
  PdfWriterContext context;  // no fonts: one line of the level's size
  context.style = &style;
  context.page_width_mm = 152.4f;
  // Level 3 has no rule: 1.2 × 10 pt, 1.0 of it above and 0.4 below.
  EXPECT_NEAR(heading_block_height(context, 3, "Interlude"), 12 * mm_per_pt * (1.0f + 1.5f + 0.4f), 1e-4);
  const auto [before, after] = heading_block_spacing(context, 3);
  EXPECT_NEAR(before, 12 * mm_per_pt, 1e-5);
  EXPECT_NEAR(after, 0.4f * 12 * mm_per_pt, 1e-5);
  EXPECT_NEAR(heading_block_height(context, 2, "Interlude"), 20 * mm_per_pt * (0.5f + 1.5f), 1e-4);
  EXPECT_EQ(heading_block_spacing(context, 2).second, 0.0f);
}

// A rule's size counts as it stands, spaces below 0 counting as none: a size of 0 or less gives
// a heading no space around it (the level's own size is only for a level without a rule).
TEST(HeadingBlockHeight, ARuleOfNoSizeGivesNoSpaceAroundItsHeading) {
  for (const float size : {0.0f, -12.0f}) {
    SCOPED_TRACE(size);
    model::StyleProfile style = body_style(10);
    model::HeadingStyleRule rule;
    rule.level = 1;
    rule.font_size_pt = size;
    rule.spacing_before_em = 1.5f;
    rule.spacing_after_em = 0.75f;
    style.heading_rules.push_back(rule);
    PdfWriterContext context;
    context.style = &style;
    const auto [before, after] = heading_block_spacing(context, 1);
    EXPECT_EQ(before, 0.0f);
    EXPECT_EQ(after, 0.0f);
  }
}

// The gap below a header picture is in ems of the style's base size, Large Print or not.
TEST(ChapterOpeningHeight, TheHeaderPictureGapFollowsTheStylesBaseSize) {
  model::Book book;
  const auto folder = folder_with_header_picture("sorvel-header-gap", book, 300, 150);
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.header_image_asset_id = "header";
  const auto height = [&](bool large_print) {
    PictureSource pictures(folder, book.assets);
    model::StyleProfile style = body_style(10);
    style.header_image_gap_em = 2;
    Composition composition(book, style, pictures);
    fontless_context(composition).large_print = large_print;
    return chapter_header_image_height(*composition.context, book.assets, folder, chapter);
  };
  // 300 x 150 pixels are 25.4 x 12.7 mm at 300 dpi, never enlarged; two ems of 10 pt below.
  EXPECT_NEAR(height(false), 12.7f + 2 * 10 * 0.35277778f, 1e-3);
  EXPECT_NEAR(height(true), height(false), 1e-4);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// The section measure counts a chapter's number line whenever it has a number and its subtitle as
// one line at 1.1 times the body size, however the opening is drawn.
TEST(SectionHeadingHeight, AChapterCountsItsNumberAndSubtitleByTheirFields) {
  model::Book book;
  book.metadata.language = "en";
  PictureSource pictures("/nonexistent", {});
  Composition composition(book, body_style(10, 1.5f), pictures);
  fontless_context(composition);
  const float x = 12;
  std::string long_subtitle;
  for (int i = 0; i < 40; ++i) long_subtitle += "harbour ";
  const float number_line = composition.context->line_height(0.85f * x);
  const float subtitle_line = composition.context->line_height(1.1f * x);

  model::Chapter bare;
  bare.title = "Saltwater Hours";
  const float without = measure_section_heading(composition, model::Section{bare}, x, false);
  EXPECT_NEAR(without, composition.context->line_height(2 * x) + 0.75f * x * mm_per_pt, 1e-4);
  const struct {
    const char* name;
    std::optional<std::uint32_t> number;
    std::optional<bool> numbered;
    const char* title;
    std::optional<std::string> subtitle;
    float extra;
  } cases[] = {
      {"marked unnumbered", 4u, false, "Saltwater Hours", std::nullopt, number_line},
      {"title names the chapter", 4u, std::nullopt, "Chapter of Storms", std::nullopt, number_line},
      {"an empty subtitle", std::nullopt, std::nullopt, "Saltwater Hours", std::string(), subtitle_line},
      {"a long subtitle", std::nullopt, std::nullopt, "Saltwater Hours", long_subtitle, subtitle_line},
  };
  for (const auto& c : cases) {
    model::Chapter chapter;
    chapter.title = c.title;
    chapter.chapter_number = c.number;
    chapter.numbered = c.numbered;
    chapter.subtitle = c.subtitle;
    EXPECT_NEAR(measure_section_heading(composition, model::Section{chapter}, x, false), without + c.extra,
                1e-4)
        << c.name;
  }
}

// A header picture 3000 pixels square on a 120 mm measure counts 50 mm; its share is at least a
// tenth; a gap of more than two ems counts 4 mm, one within them is in ems of the body size.
TEST(SectionHeadingHeight, AHeaderPictureIsCappedAndItsGapIsInBodyEms) {
  model::Book book;
  const auto folder = folder_with_header_picture("sorvel-section-picture", book, 3000, 3000);
  const auto picture_part = [&](std::optional<float> gap_em, std::optional<float> width_pct) {
    PictureSource pictures(folder, book.assets);
    model::StyleProfile style = body_style(10);
    style.header_image_gap_em = gap_em;
    Composition composition(book, style, pictures);
    PdfWriterContext& context = fontless_context(composition, 160);
    context.margin_inner_mm = context.margin_outer_mm = 20;
    model::Chapter chapter;
    chapter.title = "Saltwater Hours";
    const float without = measure_section_heading(composition, model::Section{chapter}, 12, false);
    chapter.header_image_asset_id = "header";
    chapter.header_image_width_pct = width_pct;
    return measure_section_heading(composition, model::Section{chapter}, 12, false) - without;
  };
  const struct {
    const char* name;
    std::optional<float> gap_em, width_pct;
    float height;
  } cases[] = {
      {"no gap set", std::nullopt, std::nullopt, 50 + 4},
      {"a gap of more than two ems", 3, std::nullopt, 50 + 4},
      {"a gap within two ems", 1, std::nullopt, 50 + 12 * 0.35277778f},
      {"a share below a tenth", std::nullopt, 5, 12 + 4},  // a tenth of 120 mm, square
  };
  for (const auto& c : cases) EXPECT_NEAR(picture_part(c.gap_em, c.width_pct), c.height, 1e-3) << c.name;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::print
