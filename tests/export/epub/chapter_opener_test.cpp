// The opener block of an EPUB chapter, its number texts, its own page and the first-paragraph flags.
#include "src/export/epub/chapters/chapter_opener.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"
#include "src/export/epub/chapters/opener_style_rules.hpp"
#include "src/export/epub/text/heading_rules.hpp"
#include "src/export/epub/text/paragraph_flags.hpp"

namespace sorvel::exporting {
namespace {

// The paragraph converts to a ContentNode on return, so it can stand in one list with headings,
// breaks and block quotes.
model::ContentNode paragraph(const std::string& id, const std::string& words) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = words;
  return p;
}

model::Book english_book() {
  model::Book book;
  book.metadata.language = "en";
  return book;
}

// A written number is spelled out for an English tag and falls back to digits for French, or for
// 105 even in English. With label_written the label goes in front, while the Japanese row puts the
// digits between two characters. A missing value means there is no number text at all. The roman
// row reads 1994 as M + CM + XC + IV, that is 1000 + 900 + 90 + 4.
TEST(ChapterNumberText, EachFormatWritesItsText) {
  const struct {
    std::uint32_t number;
    const char* format;
    const char* language;
    const char* label;
    std::optional<std::string> text;
  } cases[] = {
      {21, "written", "en-GB", "Chapter", "Twenty-One"},
      {40, "written", "en", "Chapter", "Forty"},
      {0, "written", "", "Chapter", "Zero"},
      {19, "written", "English", "Chapter", "Nineteen"},
      {105, "written", "en", "Chapter", "105"},
      {21, "written", "fr", "Chapitre", "21"},
      {21, "label_written", "en", "Chapter", "Chapter Twenty-One"},
      {21, "label_written", "ja", "\u7ae0", "\u7b2c21\u7ae0"},
      {7, "numeric", "en", "Chapter", "Chapter 7"},
      {7, "ornate", "en", "Chapter", "Chapter 7"},
      {7, "number", "en", "Chapter", "7"},
      {1994, "roman", "en", "Chapter", "MCMXCIV"},
      {4, "roman", "en", "Chapter", "IV"},
      {0, "roman", "en", "Chapter", std::nullopt},
      {3, "none", "en", "Chapter", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chapter_number_text(c.number, c.format, c.language, c.label), c.text)
        << c.number << " " << c.format;
  // The numerals have no upper bound.
  EXPECT_EQ(domain::roman_numeral(4000), "MMMM");
  // Zero gives an empty numeral here, whereas chapter_number_text turns the same zero into a
  // missing value in the table above.
  EXPECT_EQ(domain::roman_numeral(0), "");
}

// Written numbers are English words only for an English tag, however the author wrote it.
TEST(IsEnglish, TrimmedAnyCaseFirstPartEnOrEng) {
  // Both "-" and "_" end the first part of a tag. The whole word "English" is accepted too, and so
  // is an empty tag, which is why the table above spells out zero for a book without a language.
  for (const char* tag : {"EN-us", " en ", "eng_GB", "English", "", "en"})
    EXPECT_TRUE(is_english_language(tag)) << '"' << tag << '"';
  // The first part must match in full, so "enm" fails although it begins with "en", and
  // "english-gb" fails because its first part is neither "en" nor "eng". An empty first part, as
  // in "-en", does not count as an empty tag.
  for (const char* tag : {"enm", "fr", "e", "engl-x", "english-gb", "-en"})
    EXPECT_FALSE(is_english_language(tag)) << '"' << tag << '"';
}

TEST(ChapterOpener, WritesNumberPointOfViewTitleSubtitleAndTheHeaderPictureBelowTheTitle) {
  model::Book book = english_book();
  model::ImageAsset storm;
  storm.id = "art";
  storm.filename = "storm.png";
  book.assets = {storm};
  model::StyleProfile style;
  style.show_chapter_pov = true;
  model::HeadingStyleRule h1;
  h1.level = 1;
  // The alignment of the level 1 rule is written inline on the title and on the point of view, but
  // not on the number paragraph.
  h1.text_align = "left";
  style.heading_rules = {h1};
  model::Chapter chapter;
  chapter.title = "The Storm";
  chapter.chapter_number = 1;
  // The point of view is trimmed and then escaped: the outer spaces go and "&" becomes "&amp;".
  chapter.pov = "  Mara & Ellis ";
  // A subtitle that is set but empty still writes its paragraph. One that was never set writes
  // none, as the Interlude chapter further down shows.
  chapter.subtitle = "";
  // The id is looked up among the book's assets, and the picture's address is built from the
  // filename found there, giving images/storm.png.
  chapter.header_image_asset_id = "art";
  chapter.header_image_placement = "below-title";
  // The stored width is not copied through: 5 comes out as width:10% in the markup expected below.
  chapter.header_image_width_pct = 5;

  const ChapterOpener opener = write_chapter_opener(book, chapter, style, {});
  EXPECT_EQ(opener.markup,
            "<div class=\"chapter-opener\">\n"
            "<p class=\"chapter-number\">Chapter 1</p>\n"
            "<p class=\"chapter-pov\" style=\"text-align:left\">Mara &amp; Ellis</p>\n"
            "<h1 class=\"section-title\" style=\"text-align:left\">The Storm</h1>\n"
            "<p class=\"subtitle\"></p>\n"
            "<div class=\"chapter-decoration\"><img class=\"chapter-ornament-img\" src=\"images/storm.png\" "
            "alt=\"\" "
            "role=\"presentation\" style=\"width:10%\"/></div>\n"
            "</div>\n");
  EXPECT_FALSE(opener.own_page);

  // Without the profile's leave the point of view stays out; a title naming the chapter needs no
  // number unless the number is the heading.
  style.show_chapter_pov = false;
  chapter.title = "Chapter One: The Storm";
  std::string markup = write_chapter_opener(book, chapter, style, {}).markup;
  EXPECT_EQ(markup.find("chapter-pov"), std::string::npos);
  EXPECT_EQ(markup.find("chapter-number"), std::string::npos);
  // In this format the bare number serves as the heading, so it is written even though the title
  // already says "Chapter One".
  style.chapter_number_format = "number";
  EXPECT_NE(write_chapter_opener(book, chapter, style, {}).markup.find("<p class=\"chapter-number\">1</p>"),
            std::string::npos);
}

// Without a title, the subtitle and the below-title picture are dropped even though both are set,
// because they belong to the title.
TEST(ChapterOpener, AnUntitledChapterShowsOnlyItsNumberAndPointOfView) {
  model::StyleProfile style;
  style.show_chapter_pov = true;
  model::Chapter chapter;
  chapter.chapter_number = 4;
  chapter.pov = "Ellis";
  chapter.subtitle = "Never shown";
  chapter.header_image_asset_id = "art";
  chapter.header_image_placement = "below-title";
  EXPECT_EQ(write_chapter_opener(english_book(), chapter, style, {}).markup,
            "<div class=\"chapter-opener\">\n<p class=\"chapter-number\">Chapter 4</p>\n"
            "<p class=\"chapter-pov\">Ellis</p>\n</div>\n");
  // With title, number and point of view all gone, the result is an empty string and not an empty
  // wrapper div.
  chapter.pov.reset();
  style.chapter_number_format = "none";
  EXPECT_EQ(write_chapter_opener(english_book(), chapter, style, {}).markup, "");
}

// The number paragraph follows the number the chapter carries; an unnumbered chapter is one
// without a number (the outline takes it away), not one whose number is hidden here.
TEST(ChapterOpener, TheNumberShownIsTheNumberTheChapterCarries) {
  model::StyleProfile style;
  model::Chapter chapter;
  chapter.title = "Interlude";
  chapter.numbered = false;
  EXPECT_EQ(write_chapter_opener(english_book(), chapter, style, {}).markup,
            "<div class=\"chapter-opener\">\n<h1 class=\"section-title\">Interlude</h1>\n</div>\n");
  // The flag numbered is still false here, yet "Chapter 4" is written: the opener goes by
  // chapter_number alone.
  chapter.chapter_number = 4;
  EXPECT_EQ(write_chapter_opener(english_book(), chapter, style, {}).markup,
            "<div class=\"chapter-opener\">\n<p class=\"chapter-number\">Chapter 4</p>\n"
            "<h1 class=\"section-title\">Interlude</h1>\n</div>\n");
}

// A title earns the page, and so does a bare number in the "number" format. The "numeric" text of
// an untitled chapter, "Chapter 2", does not count as a heading, so the opener stays with the
// text.
TEST(ChapterOpener, TakesAPageOfItsOwnWhenItHasAHeading) {
  const struct {
    const char* title;
    const char* format;
    bool own_page;
  } cases[] = {{"The Storm", "numeric", true}, {"", "numeric", false}, {"", "number", true}};
  model::StyleProfile style;
  style.chapter_header_own_page = true;
  for (const auto& c : cases) {
    model::Chapter chapter;
    chapter.title = c.title;
    chapter.chapter_number = 2;
    style.chapter_number_format = c.format;
    EXPECT_EQ(write_chapter_opener(english_book(), chapter, style, {}).own_page, c.own_page)
        << c.title << c.format;
  }

  model::Chapter chapter;
  chapter.nodes = {paragraph("a", "one"), paragraph("b", "two"), paragraph("c", "three")};
  // Only an unbroken run of listed nodes from the start of the chapter is kept. Listing "b" alone
  // keeps nothing because "a" comes first, and listing all three also keeps nothing, since no text
  // would be left to follow the opener page.
  const struct {
    std::vector<std::string> listed;
    std::size_t kept;
  } splits[] = {{{"a"}, 1}, {{"a", "b"}, 2}, {{"b"}, 0}, {{"a", "b", "c"}, 0}, {{}, 0}};
  for (const auto& s : splits) {
    chapter.chapter_page_node_ids = s.listed;
    EXPECT_EQ(split_opener_page_nodes(chapter, true), s.kept) << s.listed.size();
    // The second argument says whether the opener has its own page; without one, no list keeps
    // anything back.
    EXPECT_EQ(split_opener_page_nodes(chapter, false), 0u);
  }
}

TEST(ChapterOpener, TheBreakFollowsTheBlocksKeptOnTheOpenerPage) {
  model::StyleProfile style;
  style.id = "s";
  style.chapter_header_own_page = true;
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "The Storm";
  chapter.nodes = {paragraph("epigraph", "A line kept with the opener."),
                   paragraph("body", "The text that follows.")};
  model::Book book = english_book();
  book.style_profiles = {style};
  book.sections = {chapter};
  DocumentOptions options;
  options.target = "generic";
  // The pointer refers to the book's own copy of the profile, so style_profiles must not be
  // reassigned or grown while the options are in use.
  options.pictures.style = &book.style_profiles[0];
  const std::string br(kOpenerBreak);

  // With nothing listed, the break comes straight after the opener, and the epigraph opens the
  // chapter text as its first paragraph.
  std::string content = assemble_epub_documents(book, options).at(0).content;
  EXPECT_NE(content.find("</div>\n" + br + "<div class=\"chapter-text\">\n<p class=\"first-para\">A line"),
            std::string::npos)
      << content;

  // The section holds a copy of the chapter, so the list has to be set inside the book; changing
  // the local variable would have no effect. The epigraph then moves ahead of the break, and the
  // body paragraph that opens the text carries no first-para class.
  std::get<model::Chapter>(book.sections[0]).chapter_page_node_ids = std::vector<std::string>{"epigraph"};
  content = assemble_epub_documents(book, options).at(0).content;
  EXPECT_NE(content.find("A line kept with the opener.</p>\n</div>\n" + br +
                         "<div class=\"chapter-text\">\n<p>The text"),
            std::string::npos)
      << content;
  // Equal first and last positions mean there is no second break; the check above has already
  // shown that there is one.
  EXPECT_EQ(content.find(br), content.rfind(br)) << "one break only";
}

// Sizes are in em of the base size. The title is 24 / 12 = 2em and the number 0.55 of that, 1.1em.
// In the second half the number takes the full 2em, and the top padding grows from 1em to 1 + 2 ×
// 1.5 = 4em.
TEST(ChapterOpenerStyle, SizesTheOpenerFromTheHeadingRulesAndDemotesTheTitleUnderABareNumber) {
  model::StyleProfile style;
  style.typography.base_font_size_pt = 12;
  style.typography.line_height_multiplier = 1.5;
  model::HeadingStyleRule h1;
  h1.level = 1;
  h1.font_size_pt = 24;
  h1.spacing_before_em = 4;
  h1.spacing_after_em = 10;
  style.heading_rules = {h1};
  std::string css = chapter_opener_style_rules(style, sheet_font_stacks(style, "serif"));
  EXPECT_NE(css.find("padding: 1em 0 1em;"), std::string::npos) << css;
  EXPECT_NE(css.find("font-size: 1.100em;"), std::string::npos) << "the number at 0.55 of the title";
  EXPECT_EQ(css.find("p.chapter-pov"), std::string::npos);
  EXPECT_EQ(css.find("Bare-number"), std::string::npos);

  // Two sunk lines of 1.5 add 3em above; the bare number takes the title's size.
  style.chapter_opener_sink_lines = 2;
  style.show_chapter_pov = true;
  style.chapter_number_format = "number";
  css = chapter_opener_style_rules(style, sheet_font_stacks(style, "serif"));
  EXPECT_NE(css.find("padding: 4em 0 1em;"), std::string::npos) << css;
  EXPECT_NE(css.find(".chapter-opener p.chapter-pov {"), std::string::npos);
  EXPECT_NE(css.find("p.chapter-number {\n  font-family: serif;\n  font-size: 2.000em;"), std::string::npos) << css;
  // Sinking only the body takes the extra 3em off the opener again, although two sink lines are
  // still set.
  style.chapter_opener_sink_body_only = true;
  EXPECT_NE(chapter_opener_style_rules(style, sheet_font_stacks(style, "serif")).find("padding: 1em 0 1em;"), std::string::npos);
}

// A colour is accepted as "#" with three or six hexadecimal digits, after trimming and with its
// letter case kept. A malformed one counts as not set. When the page has an ink, the ink fills in
// for the title, while a valid number colour still wins, and the subtitle and point of view take
// the ink as well.
TEST(ChapterOpenerStyle, ColoursTheTitleAndNumberOrGivesThemThePagesInk) {
  struct Case {
    const char* name;
    std::optional<std::string> title, number, page_ink;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no colours", std::nullopt, std::nullopt, std::nullopt, ""},
      {"both, trimmed, case kept", " #A63a2B ", "#abc", std::nullopt,
       ".chapter-opener h1.section-title { color: #A63a2B; }\n"
       ".chapter-opener p.chapter-number { color: #abc; }\n"},
      {"malformed colours are left out", "A63A2B", "#abcd", std::nullopt, ""},
      {"a non-hexadecimal digit", "#12345g", std::nullopt, std::nullopt, ""},
      {"the page ink stands in", "#12345g", "#00ff00", "#eeeeee",
       ".chapter-opener h1.section-title { color: #eeeeee; }\n"
       ".chapter-opener p.chapter-number { color: #00ff00; }\n"
       ".chapter-opener p.subtitle, .chapter-opener p.chapter-pov { color: #eeeeee; }\n"},
  };
  for (const auto& c : cases) {
    model::StyleProfile style;
    style.chapter_title_color = c.title;
    style.chapter_number_color = c.number;
    // The decoration is created only for the ink case, so the other rows run with no page
    // decoration at all.
    if (c.page_ink) {
      auto& decoration = style.page_decoration.emplace();
      decoration.background_scope = "book";
      decoration.background_color = "#202020";
      decoration.background_ink = c.page_ink;
    }
    EXPECT_EQ(chapter_opener_colour_rules(style), c.expected) << c.name;
    // The stylesheet's opener group carries them last, so that they win over its own grey.
    const std::string css = chapter_opener_style_rules(style, sheet_font_stacks(style, "serif"));
    // Comparing the tail of the sheet checks position as well as presence. For rows that expect
    // nothing the tail is empty, so the comparison above is the one that tests them.
    EXPECT_EQ(css.substr(css.size() - c.expected.size()), c.expected) << c.name;
  }
}

TEST(FirstParagraphFlags, FlagTheFirstLongParagraphAndThoseAfterAVisibleBreak) {
  model::SceneBreak page_break;
  // The "page" variant is the break that does not restart the flags: p3 follows it and stays
  // unflagged, while p4, after the default variant, is flagged.
  page_break.style_variant = "page";
  model::SceneBreak glyph_break;
  model::Heading heading;
  const std::string long_text = "  \u200bThe harbour was quiet that night.";
  const std::vector<model::ContentNode> nodes = {
      paragraph("short", " \u200b0123456789 "),  // ten characters once trimmed: not enough
      paragraph("p1", long_text),
      heading,
      paragraph("p2", long_text),
      page_break,
      paragraph("p3", long_text),
      glyph_break,
      paragraph("p4", long_text),
      model::BlockQuote{},
      paragraph("p5", long_text)};
  // There is one flag per node, in node order, and nodes that are not paragraphs get false. The
  // short paragraph is passed over without using up the flag, so p1 receives it. A heading
  // restarts the search for p2, but a block quote does not, so p5 stays false.
  EXPECT_EQ(mark_first_paragraphs(nodes),
            (std::vector<bool>{false, true, false, true, false, false, false, true, false, false}));
}

// The families of the heading rules: the first rule of each of levels 1 to 3, trimmed, once
// each; a first rule without a usable family hides a later one of its level.
TEST(HeadingLevelStyles, FirstRuleOfEachLevelOnceEach) {
  const auto rule = [](std::uint8_t level, std::optional<std::string> family) {
    model::HeadingStyleRule r;
    r.level = level;
    r.font_family = std::move(family);
    return r;
  };
  model::StyleProfile profile;
  EXPECT_TRUE(heading_level_styles(profile).empty());
  // Level 2 gives "Lora" after trimming and level 1 gives it again, so it is listed once. The
  // blank first rule of level 3 hides "Inter", level 4 is ignored, and the second level 2 rule
  // comes too late.
  profile.heading_rules = {rule(2, " Lora "), rule(1, "Lora"), rule(3, "  "), rule(3, "Inter"),
                           rule(4, "Caveat"), rule(2, "Inter")};
  EXPECT_EQ(heading_level_styles(profile), (std::vector<std::string>{"Lora"}));
  profile.heading_rules = {rule(3, "Inter"), rule(1, std::nullopt), rule(1, "Lora"), rule(2, "Caveat")};
  // The result is ordered by level and not by rule: "Caveat" from level 2 precedes "Inter" from
  // level 3, though the rules list them the other way round. The level 1 rule without a family
  // hides "Lora".
  EXPECT_EQ(heading_level_styles(profile), (std::vector<std::string>{"Caveat", "Inter"}));
}

}  // namespace
}  // namespace sorvel::exporting
