// The space a block's own settings put around it in print, judged by pdftotext's word boxes: a
// paragraph's space above stepped to quarter lines and held to twelve, also at the top of a page;
// two headings in a row parted by the larger of their levels' spaces and their own spaces; and
// the first-line indent left out only after a heading, a page break changing nothing of what
// carries on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

model::ContentNode paragraph(const std::string& id, const std::string& text,
                             std::optional<float> before = {}) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = text;
  p.space_before_em = before;
  return p;
}

model::ContentNode heading(const std::string& id, const std::string& text, float before, float after) {
  model::Heading h;
  h.id = id;
  h.level = 2;
  h.text = text;
  h.space_before_em = before;
  h.space_after_em = after;
  return h;
}

// The distance in points from the first word's top to the second's, on the page of the first.
double distance(const test_support::PrintedBlocks& printed, const std::string& first,
                const std::string& second) {
  const int page = printed.page_with(first);
  if (page == 0) return 0;
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  if (!boxes.count(first) || !boxes.count(second)) return 0;
  return boxes.at(second).y_min - boxes.at(first).y_min;
}

constexpr double kEmPt = 11;  // the fixture's base size

TEST(BlockLoopSpacing, AParagraphsSpaceAboveIsSteppedToQuarterLinesAndHeldToTwelve) {
  struct Case {
    std::optional<float> before;
    double lines;
  };
  double plain = 0;
  for (const Case& c : {Case{std::nullopt, 0}, Case{0.1f, 0}, Case{0.2f, 0.25}, Case{-3.0f, 0}, Case{1.0f, 1},
                        Case{30.0f, 12}}) {
    const std::string name = c.before ? std::to_string(*c.before) : "none";
    SCOPED_TRACE(name);
    test_support::PrintedBlocks printed(
        "loop-spacing",
        {paragraph("opening", "Opening words take the drop capital."),
         paragraph("upper", "Quollfirst stands here."), paragraph("lower", "Quollsecond below.", c.before)});
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const double gap = distance(printed, "Quollfirst", "Quollsecond");
    ASSERT_GT(gap, 0);
    if (!c.before) plain = gap;
    EXPECT_NEAR(gap - plain, c.lines * kEmPt, 0.6);
  }
}

TEST(BlockLoopSpacing, AHeadingAfterAHeadingTakesTheLargerLevelSpaceAndEveryOwnSpace) {
  // The second heading asks for 1 em above; the first asks for 0, 1, 3 or 6 em below. Of the
  // levels' spaces only the larger parts them; the blocks' own spaces come on top, each whole.
  const auto gap_after = [](float after_first) {
    test_support::PrintedBlocks printed(
        "heading-gap", {paragraph("opening", "Opening words take the drop capital."),
                        heading("h1", "Northward", 1, after_first), heading("h2", "Southward", 2, 1),
                        paragraph("after", "Plain lines follow.")});
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    return distance(printed, "Northward", "Southward");
  };
  const double alone = gap_after(0);
  ASSERT_GT(alone, 0);
  EXPECT_NEAR(gap_after(1) - alone, 1 * kEmPt, 0.6);
  EXPECT_NEAR(gap_after(6) - gap_after(3), 3 * kEmPt, 0.6);
}

model::ContentNode scene_break(const std::string& id, std::optional<std::string> variant = {}) {
  model::SceneBreak b;
  b.id = id;
  b.style_variant = std::move(variant);
  return b;
}

TEST(BlockLoopSpacing, ABlocksOwnSpaceMovesItAtTheTopOfAPageToo) {
  const auto top_of = [](std::optional<float> before) {
    test_support::PrintedBlocks printed(
        "top-spacing", {paragraph("opening", "Opening words take the drop capital."),
                        scene_break("turn", "page"), paragraph("lower", "Quolltop opens the page.", before)});
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quolltop");
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    return boxes.count("Quolltop") ? boxes.at("Quolltop").y_min : 0.0;
  };
  const double plain = top_of(std::nullopt);
  ASSERT_GT(plain, 0);
  EXPECT_NEAR(top_of(2.0f) - plain, 2 * kEmPt, 0.6);
}

// A kind's own space before stands at the top of a page as anywhere: a timeline after a page
// break starts half a base size below where a paragraph would.
TEST(BlockLoopSpacing, AKindsSpaceBeforeStandsAtTheTopOfAPageToo) {
  model::TimelineBlock timeline;
  timeline.id = "timeline";
  model::TimelineEntry entry;
  entry.date = "1642";
  entry.text = "Quolltime walls breached.";
  timeline.entries = {entry};
  const auto top_of = [](const model::ContentNode& block, const std::string& word) {
    test_support::PrintedBlocks printed(
        "top-kind-spacing-" + word,
        {paragraph("opening", "Opening words take the drop capital."), scene_break("turn", "page"), block});
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with(word);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    for (const auto& [text, box] : boxes)
      if (text.find(word) != std::string::npos) return box.y_max;
    return 0.0;
  };
  const double plain = top_of(paragraph("lower", "Quolltop opens the page."), "Quolltop");
  ASSERT_GT(plain, 0);
  EXPECT_NEAR(top_of(model::ContentNode{timeline}, "Quolltime") - plain, 0.5 * kEmPt, 0.6);
}

// Below a paragraph the style's paragraph spacing always follows, and the paragraph's own space
// after comes on top of it rather than in its place; the lines of a paragraph with hard line
// breaks stand as lines of one, the spacing after the last only.
TEST(BlockLoopSpacing, TheStylesParagraphSpacingAndTheParagraphsOwnSpaceAfterAddUp) {
  struct Case {
    const char* name;
    float style_em;
    std::optional<float> own_after;
    double extra_lines;  // over the gap with neither
  };
  const auto gap = [](const Case& c, const std::string& upper_text) {
    model::Paragraph upper = std::get<model::Paragraph>(paragraph("upper", upper_text));
    upper.space_after_em = c.own_after;
    test_support::PrintedBlocks printed(
        "after-spacing",
        {paragraph("opening", "Opening words take the drop capital."), upper, paragraph("lower", "Quollsecond below.")},
        [&](model::Book& book) {
          for (auto& style : book.style_profiles) style.typography.paragraph_spacing_em = c.style_em;
        });
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    return distance(printed, "Quollfirst", "Quollsecond");
  };
  const std::string one_line = "Quollfirst stands here.", two_lines = "Quollfirst stands\nthen more here.";
  const Case neither{"neither", 0, std::nullopt, 0};
  const double plain = gap(neither, one_line), plain_split = gap(neither, two_lines);
  ASSERT_GT(plain, 0);
  EXPECT_GT(plain_split, plain) << "the second line stands below the first";
  for (const Case& c : {Case{"style only", 1, std::nullopt, 1}, Case{"own only", 0, 2.0f, 2},
                        Case{"both", 1, 2.0f, 3}, Case{"own of none", 0.5f, 0.0f, 0.5}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(gap(c, one_line) - plain, c.extra_lines * kEmPt, 0.6);
    EXPECT_NEAR(gap(c, two_lines) - plain_split, c.extra_lines * kEmPt, 0.6);
  }
}

// The left edge of a word's first letter on its page.
double left_of(const test_support::PrintedBlocks& printed, const std::string& word) {
  const int page = printed.page_with(word);
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  return boxes.count(word) ? boxes.at(word).x_min : 0.0;
}

// A playlist the print leaves out: a block of the body all the same.
model::ContentNode unprinted_playlist(const std::string& id) {
  model::PlaylistBlock playlist;
  playlist.id = id;
  playlist.print.visible = false;
  return playlist;
}

TEST(BlockLoopSpacing, TheIndentIsLeftOutOnlyAfterAHeadingAndAPageBreakChangesNothing) {
  const std::string body =
      "Quollrun opens a paragraph long enough to run over more than one line of the page, so "
      "that its first line shows whether it is indented or not.";
  const struct {
    const char* name;
    std::vector<model::ContentNode> before;
    bool indented;
  } cases[] = {
      {"after a heading", {heading("h", "Northward", 1, 1)}, false},
      {"after a scene break that prints", {scene_break("sb")}, true},
      {"after a page break that follows a paragraph", {scene_break("pb", "page")}, true},
      {"after a paragraph", {}, true},
      {"after a heading and a block the print leaves out",
       {heading("h", "Northward", 1, 1), unprinted_playlist("pl")},
       true},
      {"after a heading and a page break",
       {heading("h", "Northward", 1, 1), scene_break("pb", "page")},
       false},
  };
  for (const auto& c : cases) {
    std::vector<model::ContentNode> blocks = {paragraph("opening", "Opening words take the drop capital."),
                                              paragraph("second", "A second paragraph stands between.")};
    blocks.insert(blocks.end(), c.before.begin(), c.before.end());
    blocks.push_back(paragraph("probe", body));
    test_support::PrintedBlocks printed("indent-after", blocks, [](model::Book& book) {
      auto& style = book.style_profiles.front();
      style.typography.drop_first_line_indent_after_heading = true;
      style.first_paragraph_style.reset();
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quollrun");
    double margin = 1e9;  // the page's left margin: where its full lines begin
    for (const auto& [text, box] : test_support::every_word_box(printed.pdf.string(), page))
      margin = std::min(margin, box.x_min);
    const double first = left_of(printed, "Quollrun");
    ASSERT_GT(first, 0) << c.name;
    if (c.indented)
      EXPECT_GT(first, margin + 3) << c.name;
    else
      EXPECT_NEAR(first, margin, 1) << c.name;
  }
}

model::Chapter& first_chapter(model::Book& book) {
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) return *chapter;
  throw std::logic_error("the fixture has a chapter");
}

// A chapter whose heading has a page of its own with one paragraph on it goes on with its body
// on the next page as one body: the paragraph that opens that page is not the chapter's first,
// so the first paragraph's look (no indent here) is not given it again.
TEST(BlockLoopSpacing, TheBodyPastAnOpeningPageGoesOnAsOneBody) {
  test_support::PrintedBlocks printed(
      "opening-split",
      {paragraph("opening", "Opening words stand on the heading's page."),
       paragraph("probe",
                 "Quollnext opens the next page with a paragraph long enough to run over more than one "
                 "line of it, so that its first line shows whether it is indented or not.")},
      [](model::Book& book) {
        auto& style = book.style_profiles.front();
        style.chapter_header_own_page = true;
        style.first_paragraph_style = model::FirstParagraphStyle{true, false, false};
        first_chapter(book).chapter_page_node_ids = std::vector<std::string>{"opening"};
      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quollnext");
  ASSERT_GT(page, printed.page_with("Opening words"));
  double margin = 1e9;
  for (const auto& [text, box] : test_support::every_word_box(printed.pdf.string(), page))
    margin = std::min(margin, box.x_min);
  EXPECT_GT(left_of(printed, "Quollnext"), margin + 3) << "indented as a second paragraph";
}

// The same in a layout that places its opening on the page ("upper", "title_page", and the
// book-title layouts, which keep the chapter's last block for the foot of the page): the
// paragraph that opens the next page is not given the first paragraph's capitals again, and the
// blocks listed for the opening page all stand there.
TEST(BlockLoopSpacing, APlacedOpeningGoesOnPastItsPageAsOneBody) {
  for (const char* layout : {"default", "upper", "title_page", "book_title", "book_title_upper"}) {
    SCOPED_TRACE(layout);
    test_support::PrintedBlocks printed(
        std::string("placed-split-") + layout,
        {paragraph("opening", "Opening words stand on the heading's page."),
         paragraph("opening2", "Quollkept stands there too."),
         paragraph("probe", "Quollnext opens the next page after the opening one.")},
        [&](model::Book& book) {
          auto& style = book.style_profiles.front();
          style.chapter_header_own_page = true;
          style.first_paragraph_style = model::FirstParagraphStyle{false, false, true};
          auto& chapter = first_chapter(book);
          chapter.chapter_page_node_ids = std::vector<std::string>{"opening", "opening2"};
          chapter.layout = layout;
        });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    EXPECT_EQ(printed.page_with("QUOLLNEXT"), 0) << "set in capitals as a first paragraph";
    const int opening = printed.page_with("Quollkept");
    ASSERT_GT(opening, 0);
    EXPECT_EQ(printed.page_with("Quollnext"), opening + 1);
  }
}

// A heading after a paragraph takes back the smaller of the paragraph spacing and its own level's
// space above: raising a paragraph spacing that stays below the level's space moves nothing.
TEST(BlockLoopSpacing, AHeadingAfterAParagraphTakesTheLargerOfTheTwoSpaces) {
  const auto gap = [](float spacing_em, float base_pt) {
    test_support::PrintedBlocks printed(
        "paragraph-heading-gap",
        {paragraph("opening", "Opening words take the drop capital."), paragraph("upper", "Quollfirst stands here."),
         heading("h", "Quollheading", 0, 0), paragraph("after", "Plain lines follow.")},
        [&](model::Book& book) {
          for (auto& style : book.style_profiles) {
            style.typography.paragraph_spacing_em = spacing_em;
            style.typography.base_font_size_pt = base_pt;
            style.heading_rules.clear();  // level 2: 1.2 of its size above
          }
        });
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    return distance(printed, "Quollfirst", "Quollheading");
  };
  const double none = gap(0, 11);
  ASSERT_GT(none, 0);
  EXPECT_NEAR(gap(1, 11), none, 0.6) << "11 pt of paragraph spacing stays within the heading's space";
  EXPECT_GT(gap(4, 11), none + 20) << "44 pt of paragraph spacing is the larger";
  // The overlap is the height estimate's own, in the profile's base size: with a base of 0 it is
  // nothing, and the paragraph spacing the print sets in its 11 pt stand-in is not taken back.
  const double unsized = gap(0, 0);
  ASSERT_GT(unsized, 0);
  EXPECT_NEAR(gap(1, 0) - unsized, 11, 0.6);
}

// A chapter set in a display layout ("upper") sets its body centred: a short line stands in
// the middle of the measure.
TEST(BlockLoopSpacing, ADisplayLayoutCentresTheBody) {
  const auto middle_offset = [](std::optional<std::string> layout) {
    test_support::PrintedBlocks printed("display-layout",
                                        {paragraph("opening", "Opening words take the drop capital."),
                                         paragraph("short", "Quollshort line.")},
                                        [&](model::Book& book) {
                                          if (layout) first_chapter(book).layout = *layout;
                                        });
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quollshort");
    double left = 1e9, right = 0;
    for (const auto& [text, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      left = std::min(left, box.x_min);
      right = std::max(right, box.x_max);
    }
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    if (!boxes.count("Quollshort") || !boxes.count("line.")) return 1e9;
    return std::abs((boxes.at("Quollshort").x_min + boxes.at("line.").x_max) / 2 - (left + right) / 2);
  };
  EXPECT_LT(middle_offset("upper"), 2.0);
  EXPECT_GT(middle_offset(std::nullopt), 20.0) << "the default layout sets it from the left";
}

}  // namespace
}  // namespace sorvel::print
