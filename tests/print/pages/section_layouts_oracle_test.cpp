// A section's opening layout in print, judged by pdftotext: where the heading and body stand on
// the page ("upper", "centered", "page_foot"), a title page of its own, a blank section, and the
// book-title layouts' last block at the foot of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "src/domain/layout/page/page_geometry.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

using test_support::PrintedBlocks;
using test_support::run;

using test_support::paragraph;

// The book's one chapter, titled "Lighthouse", holding only `nodes`, in `layout`.
std::function<void(model::Book&)> chapter_in(const std::string& layout,
                                             std::vector<model::ContentNode> nodes) {
  return [layout, nodes](model::Book& book) {
    for (auto& section : book.sections)
      if (auto* chapter = std::get_if<model::Chapter>(&section)) {
        chapter->title = "Lighthouse";
        chapter->layout = layout;
        chapter->nodes = nodes;
      }
  };
}

// The text block of the printed book's pages, in points from the page's top.
struct TextBlock {
  double top = 0, bottom = 0, height = 0;
};

TextBlock text_block_of(const PrintedBlocks&, const model::Book& book) {
  const auto& print = book.export_settings.print;
  auto geometry = domain::page_geometry_from_settings(print.page_settings, print.bleed);
  if (!geometry) return {};
  const double pt = 72.0 / 25.4, bleed = geometry->bleed_mm;
  TextBlock block;
  block.height = (geometry->trim_height_mm + 2 * bleed) * pt;
  block.top = (geometry->margin_top_mm + bleed) * pt;
  block.bottom = block.height - (geometry->margin_bottom_mm + bleed) * pt;
  return block;
}

// The title's top and the last word's bottom on the chapter's page, from the page's top (pt).
struct Placement {
  int page = 0;
  double title_top = 0, body_bottom = 0;
};

Placement placed(const PrintedBlocks& printed, const std::string& last_word) {
  Placement out;
  out.page = printed.page_with("Lighthouse");
  if (out.page == 0) return out;
  const auto boxes = test_support::word_boxes(printed.pdf.string(), out.page);
  if (boxes.count("Lighthouse")) out.title_top = boxes.at("Lighthouse").y_min;
  if (boxes.count(last_word)) out.body_bottom = boxes.at(last_word).y_max;
  return out;
}

// chapter_in, keeping a copy of the book as exported in `kept`.
std::function<void(model::Book&)> kept_chapter_in(const std::string& layout,
                                                  std::vector<model::ContentNode> nodes, model::Book& kept) {
  return [layout, nodes, &kept](model::Book& book) {
    chapter_in(layout, nodes)(book);
    kept = book;
  };
}

TEST(SectionLayouts, PlacedLayoutsSetHeadingAndBodyAtTheirHeightOfThePage) {
  const std::vector<model::ContentNode> body{paragraph("p1", "Keepers climbed the stair at dusk."),
                                             paragraph("p2", "The lamp turned until morning ended.")};
  struct Case {
    std::string layout;
    double share;  // of the free space of the text block that stands above the opening
  };
  double previous_top = 0;
  for (const Case& c :
       {Case{"default", -1}, Case{"upper", 1.0 / 3}, Case{"centered", 0.5}, Case{"page_foot", 1}}) {
    SCOPED_TRACE(c.layout);
    model::Book book;
    PrintedBlocks printed("layout-" + c.layout, {}, kept_chapter_in(c.layout, body, book));
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const Placement at = placed(printed, "ended.");
    const TextBlock block = text_block_of(printed, book);
    ASSERT_GT(at.page, 0);
    ASSERT_GT(at.body_bottom, at.title_top);
    if (c.share < 0) continue;
    // Each placed layout stands lower on the page than the one before (the default opening sinks
    // by the style's lines instead, and is no yardstick).
    EXPECT_GT(at.title_top, previous_top + 20);
    previous_top = at.title_top;
    const double above = at.title_top - block.top, below = block.bottom - at.body_bottom;
    // Within a line of the share: glyph boxes stand off the lines the layout places.
    EXPECT_NEAR(above, (above + below) * c.share, 16) << "above " << above << " below " << below;
    EXPECT_GE(below, -1.0);
  }
}

TEST(SectionLayouts, ATitlePageLayoutGivesTheHeadingAPageOfItsOwn) {
  model::Book book;
  PrintedBlocks printed(
      "layout-title-page", {},
      kept_chapter_in("title_page", {paragraph("p1", "Keepers climbed the stair at dusk.")}, book));
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int title = printed.page_with("Lighthouse");
  ASSERT_GT(title, 0);
  EXPECT_EQ(printed.page_with("stair at dusk"), title + 1);
  const Placement at = placed(printed, "Lighthouse");
  const TextBlock block = text_block_of(printed, book);
  // Halfway down its text block.
  EXPECT_NEAR((at.title_top - block.top) / (block.bottom - block.top), 0.5, 0.12);
}

TEST(SectionLayouts, ABlankSectionLeavesItsPageEmpty) {
  std::string id;
  PrintedBlocks printed("layout-blank", {}, [&](model::Book& book) {
    chapter_in("blank", {paragraph("p1", "Keepers climbed the stair at dusk.")})(book);
    for (const auto& section : book.sections)
      if (const auto* chapter = std::get_if<model::Chapter>(&section)) id = chapter->id;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  EXPECT_EQ(printed.page_with("Lighthouse"), 0);
  EXPECT_EQ(printed.page_with("stair at dusk"), 0) << "a blank section draws no body";
  const auto& pages = printed.exported->places.section_pages;
  ASSERT_TRUE(pages.count(id));
  const auto page = pages.at(id);
  ASSERT_GE(page, 1u);
  ASSERT_LE(page, printed.exported->pages.size());
  EXPECT_FALSE(printed.exported->pages[page - 1].folio_printed);
  const std::string n = std::to_string(page);
  EXPECT_EQ(run("pdftotext -f " + n + " -l " + n + " '" + printed.pdf.string() + "' - | tr -d ' \\n\\f'"),
            "");
}

// A volume sets each of its sections on a page of its own, even where chapters would run on.
TEST(SectionLayouts, AVolumeOpensEachOfItsChaptersOnANewPage) {
  const auto two_chapters = [](model::Book& book, bool in_volume) {
    model::Chapter first, second;
    first.id = "vol-ch1";
    first.title = "Firstharbour";
    first.nodes = {paragraph("v1", "Keepers climbed the stair at dusk.")};
    second.id = "vol-ch2";
    second.title = "Secondharbour";
    second.nodes = {paragraph("v2", "Gulls wheeled over the quay.")};
    std::vector<model::Section> kept;
    for (auto& section : book.sections)
      if (!std::holds_alternative<model::Chapter>(section)) kept.push_back(section);
    if (in_volume) {
      model::Volume volume;
      volume.id = "volume";
      volume.title = "Tidebook";
      volume.sections = {model::Section{first}, model::Section{second}};
      kept.push_back(model::Section{volume});
    } else {
      kept.push_back(model::Section{first});
      kept.push_back(model::Section{second});
    }
    book.sections = std::move(kept);
    for (auto& style : book.style_profiles) style.chapter_start_new_page = false;
  };
  PrintedBlocks loose("volume-loose", {}, [&](model::Book& book) { two_chapters(book, false); });
  ASSERT_TRUE(loose.exported) << loose.exported.error();
  EXPECT_EQ(loose.page_with("Secondharbour"), loose.page_with("Firstharbour")) << "chapters run on";
  PrintedBlocks bound("volume-bound", {}, [&](model::Book& book) { two_chapters(book, true); });
  ASSERT_TRUE(bound.exported) << bound.exported.error();
  const int volume = bound.page_with("Tidebook"), first = bound.page_with("Firstharbour");
  ASSERT_GT(volume, 0);
  EXPECT_GT(first, volume);
  EXPECT_GT(bound.page_with("Secondharbour"), first);
}

// A title page without blocks of its own keeps half a line below its heading, as any placed
// heading does: a chapter running on below it stands as far below it as below a centred one.
TEST(SectionLayouts, ATitlePageHeadingKeepsHalfALineBelowItWithoutABody) {
  const auto gap_below = [](const std::string& layout) {
    PrintedBlocks printed("title-gap-" + layout, {}, [&](model::Book& book) {
      model::Chapter first, second;
      first.id = "gap-ch1";
      first.title = "Firstharbour";
      first.layout = layout;
      second.id = "gap-ch2";
      second.title = "Secondharbour";
      second.nodes = {paragraph("g2", "Gulls wheeled over the quay.")};
      std::vector<model::Section> kept;
      for (auto& section : book.sections)
        if (!std::holds_alternative<model::Chapter>(section)) kept.push_back(section);
      kept.push_back(model::Section{first});
      kept.push_back(model::Section{second});
      book.sections = std::move(kept);
      for (auto& style : book.style_profiles) style.chapter_start_new_page = false;
    });
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Firstharbour");
    EXPECT_GT(page, 0);
    EXPECT_EQ(printed.page_with("Secondharbour"), page) << layout << ": the second chapter runs on";
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    return boxes.at("Secondharbour").y_min - boxes.at("Firstharbour").y_max;
  };
  const double centred = gap_below("centered");
  EXPECT_GT(centred, 0);
  EXPECT_NEAR(gap_below("title_page"), centred, 0.3);
}

// A chapter's opening page counts as one; a back-matter section's does not: a flip-book hidden on
// chapter openings (pdfimages finds its 192-pixel frames) still runs over the back matter's.
TEST(SectionLayouts, OnlyAChaptersOpeningPageCountsAsAChapterOpening) {
  PrintedBlocks printed(
      "opening-flags",
      {paragraph("opening", "Openingwords of the chapter."), paragraph("second", "Secondwords follow them.")},
      [](model::Book& book) {
        book.export_settings.print.flipbook_animation =
            model::PrintFlipbookAnimation{"rising-rocket", "both", true, std::nullopt};
        model::BackMatterBlock afterword;
        afterword.id = "afterword";
        afterword.role = "afterword";
        afterword.title = "Afterlight";
        afterword.nodes = {paragraph("after", "Lanterns burned along the mole.")};
        book.sections.emplace_back(afterword);
      });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const auto frames_on = [&](int page) {
    std::istringstream rows(run("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " '" + printed.pdf.string() + "'"));
    int frames = 0;
    for (std::string row; std::getline(rows, row);) {
      std::istringstream fields(row);
      int sheet = 0, number = 0, width = 0, height = 0;
      std::string type;
      if (fields >> sheet >> number >> type >> width >> height && type == "image" && width == 192 &&
          height == 192)
        ++frames;
    }
    return frames;
  };
  const int chapter = printed.page_with("Secondwords"), back = printed.page_with("Lanterns");
  ASSERT_GT(chapter, 0);
  ASSERT_GT(back, chapter);
  EXPECT_EQ(frames_on(chapter), 0);
  EXPECT_EQ(frames_on(back), 1);
}

TEST(SectionLayouts, TheBookTitleLayoutsKeepTheirLastBlockForTheFootOfThePage) {
  const auto first = paragraph("p1", "Keepers climbed the stair at dusk.");
  const auto last = paragraph("p2", "Printed at the harbour press.");
  for (const std::string layout : {"book_title", "book_title_upper"}) {
    SCOPED_TRACE(layout);
    model::Book book;
    PrintedBlocks two("layout-" + layout, {}, kept_chapter_in(layout, {first, last}, book));
    ASSERT_TRUE(two.exported) << two.exported.error();
    const Placement at = placed(two, "press.");
    const TextBlock block = text_block_of(two, book);
    ASSERT_GT(at.page, 0);
    const auto boxes = test_support::word_boxes(two.pdf.string(), at.page);
    ASSERT_TRUE(boxes.count("dusk."));
    // The last block stands far below the body, at the foot of the text block.
    EXPECT_GT(boxes.at("press.").y_min - boxes.at("dusk.").y_max, block.height * 0.2);
    // Its last line is the text block's last (its baseline a line above the limit).
    EXPECT_GT(at.body_bottom, block.bottom - 16);
    EXPECT_LE(at.body_bottom, block.bottom + 1);
  }
  // A single block stays with the heading.
  PrintedBlocks one("layout-book-title-one", {}, chapter_in("book_title_upper", {first}));
  ASSERT_TRUE(one.exported) << one.exported.error();
  const Placement at = placed(one, "dusk.");
  EXPECT_LT(at.body_bottom - at.title_top, 100);
}

TEST(SectionLayouts, AHeadingOnAPageOfItsOwnKeepsThereOnlyTheBlocksListedForIt) {
  const std::vector<model::ContentNode> body{paragraph("p1", "Keepers climbed the stair at dusk."),
                                             paragraph("p2", "The lamp turned until morning ended.")};
  struct Case {
    const char* name;
    bool own_page;
    std::vector<std::string> listed;
    int first_offset, second_offset;  // pages after the heading's
    const char* layout = "default";
  };
  // Only the default opening sends the whole body on when nothing is listed; a placed one sets
  // it below its heading.
  for (const Case& c :
       {Case{"off", false, {}, 0, 0}, Case{"nothing listed", true, {}, 1, 1},
        Case{"the first listed", true, {"p1"}, 0, 1}, Case{"all listed", true, {"p1", "p2"}, 1, 1},
        Case{"the second only", true, {"p2"}, 1, 1}, Case{"placed, nothing listed", true, {}, 0, 0, "centered"},
        Case{"placed, the first listed", true, {"p1"}, 0, 1, "centered"}}) {
    SCOPED_TRACE(c.name);
    PrintedBlocks printed("own-opening", {}, [&](model::Book& book) {
      chapter_in(c.layout, body)(book);
      book.style_profiles.front().chapter_header_own_page = c.own_page;
      for (auto& section : book.sections)
        if (auto* chapter = std::get_if<model::Chapter>(&section)) chapter->chapter_page_node_ids = c.listed;
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int heading = printed.page_with("Lighthouse");
    ASSERT_GT(heading, 0);
    EXPECT_EQ(printed.page_with("stair at dusk"), heading + c.first_offset);
    EXPECT_EQ(printed.page_with("morning ended"), heading + c.second_offset);
  }
}

// A body sent to the page after its heading (a title page, or a heading on a page of its own with
// nothing listed for it) opens that page half a line down, as it would below the heading; the page
// after it starts at the top of the text block.
TEST(SectionLayouts, ABodySentPastItsHeadingOpensItsPageHalfALineDown) {
  std::string text;
  for (int i = 0; i < 90; ++i) text += "Keepers climbed the stair at dusk and trimmed the wick again. ";
  struct Case {
    const char* name;
    std::string layout;
    bool own_page;
  };
  for (const Case& c :
       {Case{"title page", "title_page", false}, Case{"own page, nothing listed", "default", true}}) {
    SCOPED_TRACE(c.name);
    model::Book book;
    PrintedBlocks printed("turned-body", {}, [&](model::Book& b) {
      chapter_in(c.layout, {paragraph("p1", "Alderwood " + text)})(b);
      b.style_profiles.front().chapter_header_own_page = c.own_page;
      b.style_profiles.front().drop_cap.reset();  // a capital would stand above the first line
      book = b;
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int heading = printed.page_with("Lighthouse");
    ASSERT_GT(heading, 0);
    ASSERT_EQ(printed.page_with("Alderwood"), heading + 1);
    const TextBlock block = text_block_of(printed, book);
    // The top of the first line in the text block (running heads stand above it).
    const auto first_line_top = [&](int page) {
      double top = 1e9;
      for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page))
        if (box.y_min >= block.top - 3) top = std::min(top, box.y_min);
      return top;
    };
    const double half_line = 0.5 * book.style_profiles.front().typography.base_font_size_pt;
    EXPECT_NEAR(first_line_top(heading + 1) - first_line_top(heading + 2), half_line, 1.0);
  }
}

// Front and back matter take the half line below their heading as chapters do: on a title page
// it opens the next page, where the body goes on.
TEST(SectionLayouts, MatterBodiesSentPastTheirTitlePageOpenHalfALineDown) {
  std::string text;
  for (int i = 0; i < 90; ++i) text += "Keepers climbed the stair at dusk and trimmed the wick again. ";
  for (const bool front : {true, false}) {
    SCOPED_TRACE(front ? "front matter" : "back matter");
    model::Book book;
    PrintedBlocks printed(front ? "front-turned" : "back-turned", {}, [&](model::Book& b) {
      const std::vector<model::ContentNode> nodes{paragraph("m1", "Alderwood " + text)};
      if (front) {
        model::FrontMatterBlock matter;
        matter.id = "fm";
        matter.role = "preface";
        matter.title = "Lighthouse";
        matter.layout = "title_page";
        matter.nodes = nodes;
        b.sections.insert(b.sections.begin(), matter);
      } else {
        model::BackMatterBlock matter;
        matter.id = "bm";
        matter.role = "afterword";
        matter.title = "Lighthouse";
        matter.layout = "title_page";
        matter.nodes = nodes;
        b.sections.push_back(matter);
      }
      book = b;
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    // (The contents name the title too: the heading's page is the one before the body.)
    const int heading = printed.page_with("Alderwood") - 1;
    ASSERT_GT(heading, 0);
    ASSERT_TRUE(test_support::word_boxes(printed.pdf.string(), heading).count("Lighthouse"));
    const TextBlock block = text_block_of(printed, book);
    const auto first_line_top = [&](int page) {
      double top = 1e9;
      for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page))
        if (box.y_min >= block.top - 3) top = std::min(top, box.y_min);
      return top;
    };
    const double half_line = 0.5 * book.style_profiles.front().typography.base_font_size_pt;
    EXPECT_NEAR(first_line_top(heading + 1) - first_line_top(heading + 2), half_line, 1.0);
  }
}

TEST(SectionLayouts, SinkageForTheBodyOnlyLeavesTheHeadingAtTheTop) {
  const std::vector<model::ContentNode> body{paragraph("p1", "Keepers climbed the stair at dusk.")};
  struct Look {
    double title_top = 0, body_top = 0;
  };
  auto look = [&](std::optional<bool> body_only, float lines) {
    PrintedBlocks printed("sink-body", {}, [&](model::Book& book) {
      chapter_in("default", body)(book);
      book.style_profiles.front().chapter_opener_sink_body_only = body_only;
      book.style_profiles.front().chapter_opener_sink_lines = lines;
    });
    EXPECT_TRUE(printed.exported);
    const int page = printed.page_with("Lighthouse");
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    return Look{boxes.count("Lighthouse") ? boxes.at("Lighthouse").y_min : 0,
                boxes.count("dusk.") ? boxes.at("dusk.").y_min : 0};
  };
  const Look none = look(std::nullopt, 0), whole = look(std::nullopt, 8), body_only = look(true, 8);
  const double sunk = whole.title_top - none.title_top;
  EXPECT_GT(sunk, 50);  // eight lines
  // The heading stays where no sinkage puts it; the body goes down by the same amount.
  EXPECT_NEAR(body_only.title_top, none.title_top, 1);
  EXPECT_NEAR(body_only.body_top - none.body_top, sunk, 1);
  // Fifty lines sink as far as twenty.
  EXPECT_NEAR(look(std::nullopt, 50).title_top, look(std::nullopt, 20).title_top, 1);
}

// The pages that read as pages of their own stand halfway down the text block when they name no
// layout: a dedication, an epigraph, a half title and the title page; a layout of their own moves
// them ("page_foot" to the foot).
TEST(SectionLayouts, PagesOfTheirOwnStandHalfwayDownUnlessTheirLayoutSaysOtherwise) {
  struct Case {
    const char* role;
    std::optional<std::string> layout;
    std::string first, last;  // the first and last word of what the page shows
    double middle;            // where the middle of those words stands in the text block
  };
  const Case cases[] = {
      {"dedication", {}, "Quillmother,", "always.", 0.5},
      {"epigraph", {}, "Quillsea,", "sea.", 0.5},
      {"half_title", {}, "Quillhalf", "Quillhalf", 0.5},
      {"title_page", {}, "Quilltitle", "Quillauthor", 0.5},
      {"dedication", std::string("page_foot"), "Quillmother,", "always.", 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + c.layout.value_or("none"));
    model::Book book;
    PrintedBlocks printed(std::string("own-pages-") + c.role, {}, [&](model::Book& b) {
      for (auto& section : b.sections)
        if (auto* front = std::get_if<model::FrontMatterBlock>(&section); front && front->role == c.role) {
          front->layout = c.layout;
          // The title page prints its own lines, not the book's details.
          if (front->role == "title_page")
            front->nodes = {paragraph("t1", "Quilltitle"), paragraph("t2", "Quillauthor")};
        }
      if (std::string(c.role) != "title_page") {
        model::FrontMatterBlock page;
        page.id = std::string("fm-") + c.role;
        page.role = c.role;
        page.layout = c.layout;
        // A half title prints no heading of its own: the line it holds stands halfway down.
        if (std::string(c.role) == "half_title") page.nodes = {paragraph("h1", "Quillhalf")};
        if (std::string(c.role) == "dedication") page.nodes = {paragraph("d1", "Quillmother, for always.")};
        if (std::string(c.role) == "epigraph") page.nodes = {paragraph("e1", "Quillsea, the long grey sea.")};
        b.sections.insert(b.sections.begin(), page);
      }
      book = b;
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with(c.first);
    ASSERT_GT(page, 0);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    ASSERT_TRUE(boxes.count(c.first) && boxes.count(c.last));
    const TextBlock block = text_block_of(printed, book);
    const double middle = (boxes.at(c.first).y_min + boxes.at(c.last).y_max) / 2;
    EXPECT_NEAR((middle - block.top) / (block.bottom - block.top), c.middle, 0.08);
  }
}

// The front matter of the title and copyright pages goes through its layout like any other
// section: the copyright page's lines stand where its layout puts them, its ISBN below them; the
// title page prints the book's title and author once and its own lines, those on the next page when
// its layout gives the title a page of its own.
TEST(SectionLayouts, TitleAndCopyrightPagesFollowTheirLayoutAndKeepTheirOwnLines) {
  const auto front_of = [](model::Book& book, const std::string& role) -> model::FrontMatterBlock& {
    for (auto& section : book.sections)
      if (auto* front = std::get_if<model::FrontMatterBlock>(&section); front && front->role == role)
        return *front;
    throw std::logic_error("no " + role);
  };
  const auto page_of = [](const PrintedBlocks& printed, const std::string& id) {
    int page = 0;
    for (const auto& record : printed.exported->pages)
      if (record.section_id == id && page == 0) page = static_cast<int>(record.number);
    return page;
  };
  struct Case {
    const char* name;
    std::optional<std::string> layout;
    double top_share;  // where the first line stands in the text block, from its top
  };
  for (const Case& c :
       {Case{"no layout: at the top", std::nullopt, 0.0}, Case{"page_foot", "page_foot", 0.85}}) {
    SCOPED_TRACE(c.name);
    model::Book book;
    PrintedBlocks printed(std::string("copyright-layout"), {}, [&](model::Book& b) {
      front_of(b, "copyright").layout = c.layout;
      book = b;
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = page_of(printed, "fm-copyright");
    ASSERT_GT(page, 0);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    const std::string p = std::to_string(page);
    ASSERT_TRUE(boxes.count("Copyright") && boxes.count("fiction."))
        << run("pdftotext -f " + p + " -l " + p + " '" + printed.pdf.string() + "' -");
    const TextBlock block = text_block_of(printed, book);
    const double share = (boxes.at("Copyright").y_min - block.top) / (block.bottom - block.top);
    if (c.top_share == 0)
      EXPECT_LT(share, 0.1);
    else
      EXPECT_GT(share, c.top_share - 0.15);
    // The ISBN follows the page's own lines (past the foot of the page when they end on it).
    if (c.top_share == 0) {
      ASSERT_TRUE(boxes.count("ISBN:"));
      EXPECT_GT(boxes.at("ISBN:").y_min, boxes.at("fiction.").y_max);
    } else {
      EXPECT_EQ(printed.page_with("ISBN:"), page + 1);
    }
  }
  for (const std::optional<std::string>& layout :
       {std::optional<std::string>(), std::optional<std::string>("title_page")}) {
    SCOPED_TRACE(layout.value_or("no layout"));
    PrintedBlocks printed("title-page-lines", {}, [&](model::Book& b) {
      b.metadata.title = "Quilltitle";
      b.metadata.author_name = "Quillauthor";
      b.metadata.publisher = "Quillpress";
      auto& title = front_of(b, "title_page");
      title.layout = layout;
      title.nodes = {paragraph("t1", "Quillnovel in three parts.")};
    });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int title_page = page_of(printed, "fm-title");
    ASSERT_GT(title_page, 0);
    EXPECT_EQ(printed.page_with("Quillnovel"), layout ? title_page + 1 : title_page);
    const std::string pages = run("pdftotext -f " + std::to_string(title_page) + " -l " +
                                  std::to_string(title_page + 1) + " '" + printed.pdf.string() + "' -");
    // The page names the book and its author once each, as a title page does; its own line too.
    for (const char* detail : {"Quilltitle", "Quillauthor"}) {
      const auto first = pages.find(detail);
      ASSERT_NE(first, std::string::npos) << detail << "\n" << pages;
      EXPECT_EQ(pages.find(detail, first + 1), std::string::npos) << detail << "\n" << pages;
    }
    EXPECT_EQ(pages.find("Quillpress"), std::string::npos) << pages;
  }
}

// A book-title layout's last block, held for the foot of the page, is set as a block of its own
// with the display layout's look only: centred as the section's title (the section's choices,
// here no first-line indent, do not reach it).
TEST(SectionLayouts, TheHeldBackBlockTakesOnlyTheDisplayLayout) {
  const auto first =
      paragraph("p1",
                "Keepers climbed the stair at dusk and lit the lamp, and the light went out over "
                "the water to the boats that waited beyond the bar for the turn of the tide.");
  const auto last = paragraph("p2", "Quillprinted at the harbour press.");
  PrintedBlocks printed("held-back-indent", {}, [&](model::Book& book) {
    chapter_in("book_title", {first, last})(book);
    for (auto& section : book.sections)
      if (auto* chapter = std::get_if<model::Chapter>(&section)) chapter->first_line_indent_disabled = true;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Quillprinted");
  ASSERT_GT(page, 0);
  const auto words = test_support::every_word_box(printed.pdf.string(), page);
  // The middle of each line: the held one, and the chapter's centred title.
  const auto middle_of_line = [&](const std::string& first_word) {
    double y = -1, left = 1e9, right = 0;
    for (const auto& [word, box] : words)
      if (word == first_word) y = box.y_min;
    for (const auto& [word, box] : words)
      if (std::abs(box.y_min - y) < 0.5) {
        left = std::min(left, box.x_min);
        right = std::max(right, box.x_max);
      }
    return y < 0 ? 0.0 : (left + right) / 2;
  };
  const double held = middle_of_line("Quillprinted"), title = middle_of_line("Lighthouse");
  ASSERT_GT(held, 0);
  ASSERT_GT(title, 0);
  EXPECT_NEAR(held, title, 1.5) << "centred, as the title is";
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// A book-title opening is placed by the height of all its blocks: a taller block held back for the
// foot of the page lifts the heading and the body above it.
TEST(SectionLayouts, TheHeldBackBlockCountsInWhereTheOpeningStands) {
  const auto first = paragraph("p1", "Words of the keeper's book.");
  std::string long_text = "Quillprinted. ";
  for (int i = 0; i < 12; ++i) long_text += "Printed at the harbour press by the keepers of the light. ";
  const auto top_of_opening = [&](const model::ContentNode& last, const std::string& tag) {
    PrintedBlocks printed(tag, {}, chapter_in("book_title", {first, last}));
    EXPECT_TRUE(printed.exported) << printed.exported.error();
    // The chapter's title, on the page the held-back block ends.
    const int page = printed.page_with("Quillprinted.");
    EXPECT_GT(page, 0);
    const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
    return boxes.count("Lighthouse") ? boxes.at("Lighthouse").y_min : 0.0;
  };
  const double short_foot = top_of_opening(paragraph("p2", "Quillprinted."), "held-back-short");
  const double tall_foot = top_of_opening(paragraph("p2", long_text), "held-back-tall");
  ASSERT_GT(short_foot, 0);
  ASSERT_GT(tall_foot, 0);
  // pdftotext counts down from the top of the page: the opening stands higher with the taller foot.
  EXPECT_LT(tall_foot, short_foot - 5);
}

// A chapter that runs on below the chapter before it is set by the ordinary opening: its title
// stands below the text above by the heading's own space, with no gap of the flow added to it.
TEST(SectionLayouts, ARunOnChapterTakesOnlyItsHeadingsSpace) {
  model::Book book;
  PrintedBlocks printed("run-on-chapter", {}, [&](model::Book& b) {
    for (auto& style : b.style_profiles) style.chapter_start_new_page = false;
    b.export_settings.print.include_table_of_contents = false;
    b.export_settings.print.recto_chapter_start = false;
    // The book's chapter, short, and a second one after it.
    for (auto section = b.sections.begin(); section != b.sections.end(); ++section)
      if (auto* chapter = std::get_if<model::Chapter>(&*section)) {
        chapter->title = "Qzchapter1";
        chapter->nodes = {paragraph("p1", "Qzend1")};
        model::Chapter second = *chapter;
        second.id = "qz-second";
        second.title = "Qzchapter2";
        second.chapter_number.reset();
        second.nodes = {paragraph("p2", "Qzend2")};
        b.sections.insert(section + 1, second);
        break;
      }
    book = b;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const int page = printed.page_with("Qzend1");
  ASSERT_GT(page, 0);
  ASSERT_EQ(printed.page_with("Qzchapter2"), page) << "the second chapter runs on";
  const auto boxes = test_support::word_boxes(printed.pdf.string(), page);
  ASSERT_TRUE(boxes.count("Qzend1") && boxes.count("Qzchapter2"));
  // The title's own space above it (its rule's space before, the paragraph's spacing) is under
  // two lines and a body size at the book's sizes; a further gap of two lines would pass that.
  const auto& style = book.style_profiles.front();
  const double base_pt = style.typography.base_font_size_pt;
  const double line_pt = base_pt * style.typography.line_height_multiplier;
  const double gap = boxes.at("Qzchapter2").y_min - boxes.at("Qzend1").y_max;
  EXPECT_GT(gap, 0.5 * base_pt);
  EXPECT_LT(gap, 2 * line_pt + base_pt) << "gap " << gap << " pt, line " << line_pt << " pt";
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// A book-title chapter whose body runs on past its opening page keeps its last block for the foot
// of the page the body ends on; where the body already stands lower than that block's top, the
// block ends on the next page's limit instead of being printed over the body's last lines.
TEST(SectionLayouts, TheHeldBackBlockIsNeverSetOverTheBody) {
  const auto sentences = [](const std::string& first, int count, const std::string& end) {
    std::string text = first + " ";
    for (int i = 0; i < count; ++i)
      text += "The keepers trimmed the wick and watched the boats come in at dusk. ";
    return text + end;
  };
  model::Book book;
  PrintedBlocks printed("held-back-below-body", {}, [&](model::Book& b) {
    chapter_in("book_title", {paragraph("p1", "Keepers climbed the stair."),
                              paragraph("p2", sentences("Quollbody", 16, "Quollbodyend.")),
                              paragraph("p3", sentences("Quollfoot", 12, "Quollfootend."))})(b);
    b.style_profiles.front().chapter_header_own_page = true;
    for (auto& section : b.sections)
      if (auto* chapter = std::get_if<model::Chapter>(&section))
        chapter->chapter_page_node_ids = std::vector<std::string>{"p1"};
    book = b;
  });
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const TextBlock block = text_block_of(printed, book);
  const int body = printed.page_with("Quollbodyend."), foot = printed.page_with("Quollfoot");
  ASSERT_GT(body, printed.page_with("Lighthouse"));
  ASSERT_GE(foot, body);
  if (foot == body) {
    const auto boxes = test_support::word_boxes(printed.pdf.string(), foot);
    EXPECT_LT(boxes.at("Quollbodyend.").y_max, boxes.at("Quollfoot").y_min);
  }
  // Its last line is the text block's last.
  const int end = printed.page_with("Quollfootend.");
  ASSERT_GT(end, 0);
  const auto boxes = test_support::word_boxes(printed.pdf.string(), end);
  EXPECT_GT(boxes.at("Quollfootend.").y_max, block.bottom - 16);
  EXPECT_LE(boxes.at("Quollfootend.").y_max, block.bottom + 1);
}

}  // namespace
}  // namespace sorvel::print

namespace sorvel::print {
namespace {

// Only the opening layout centres a section's lines: a dedication or epigraph centres them by the
// "centered" layout its role gives it when it has none, not by its role once it names another.
TEST(SectionLayouts, OnlyADisplayLayoutCentresAPageOfItsOwn) {
  const std::string text =
      "Quillmother, for always and for every morning of the long grey winter that the lamp was lit "
      "above the quay, and for the keepers who climbed the stair at dusk, this book is for harbourside.";
  struct Case {
    const char* role;
    std::optional<std::string> layout;
    bool centred;
  };
  const Case cases[] = {
      {"dedication", {}, true},
      {"dedication", std::string("upper"), true},
      {"dedication", std::string("default"), false},
      {"dedication", std::string("page_foot"), false},
      {"epigraph", std::string("default"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + c.layout.value_or("none"));
    PrintedBlocks printed(std::string("centred-") + c.role + "-" + c.layout.value_or("none"), {},
                          [&](model::Book& b) {
                            model::FrontMatterBlock page;
                            page.id = "fm-own-page";
                            page.role = c.role;
                            page.layout = c.layout;
                            page.nodes = {paragraph("own-p", text)};
                            b.sections.insert(b.sections.begin(), page);
                          });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("harbourside.");
    ASSERT_GT(page, 0);
    // The full lines start on the text block's left edge; the short last line ("for
    // harbourside.") starts there too, unless it is centred.
    double left = 1e9;
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page))
      left = std::min(left, box.x_min);
    const double shown = test_support::word_boxes(printed.pdf.string(), page).at("harbourside.").x_min;
    if (c.centred)
      EXPECT_GT(shown - left, 60);
    else
      EXPECT_LT(shown - left, 30);
  }
}


// Large Print sets the body at 16 pt, but the half line below a section's heading stays half a
// line of the style's own base size: a style of 14 pt lowers the body 1.5 pt more than one of 11.
TEST(SectionLayouts, TheHalfLineBelowAHeadingIsOfTheStylesBaseSizeInLargePrint) {
  std::map<float, double> first_line_top;
  for (const float base : {11.0f, 14.0f}) {
    SCOPED_TRACE(base);
    PrintedBlocks printed("large-print-half-line-" + std::to_string(static_cast<int>(base)), {},
                          [&](model::Book& b) {
                            b.export_settings.print.trim_size_name = "Large Print 6x9";
                            // Running heads take room above the text by the base size.
                            b.export_settings.print.include_running_headers = false;
                            b.style_profiles.front().typography.base_font_size_pt = base;
                            // No title, so nothing but the half line stands above its body.
                            model::FrontMatterBlock page;
                            page.id = "fm-untitled";
                            page.role = "other";
                            page.nodes = {paragraph("u1", "Quillfirst words here.")};
                            b.sections.insert(b.sections.begin(), page);
                          });
    ASSERT_TRUE(printed.exported) << printed.exported.error();
    const int page = printed.page_with("Quillfirst");
    ASSERT_GT(page, 0);
    first_line_top[base] = test_support::word_boxes(printed.pdf.string(), page).at("Quillfirst").y_min;
  }
  EXPECT_NEAR(first_line_top[14.0f] - first_line_top[11.0f], 0.5 * 3, 0.3);
}

}  // namespace
}  // namespace sorvel::print
