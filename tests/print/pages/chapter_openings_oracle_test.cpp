// Chapter openings in print, judged by pdftotext (the number line and the title), pdftoppm (the
// title's colour, the faded opener background) and pdfimages (the ornament): the style's number
// formats, the designed heading area and its refusals, and the opener pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "json/text.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

class ChapterOpenings : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-openings-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // One short chapter titled "Saltwater Hours", no bleed, no pictures of its own.
  static model::Book book() {
    auto book = test_support::short_novel(1, 120);
    chapter(book).title = "Saltwater Hours";
    return book;
  }
  static model::Chapter& chapter(model::Book& book) {
    for (auto& section : book.sections) {
      if (auto* found = std::get_if<model::Chapter>(&section)) return *found;
    }
    throw std::logic_error("no chapter");
  }
  static model::StyleProfile& style(model::Book& book) { return book.style_profiles.front(); }

  void add_picture(model::Book& book, const std::string& id, const std::string& png) {
    test_support::add_png_asset(book, root_ / "book", id, png);
  }

  // The PDF written out; the physical page the chapter opens on (the first showing its title
  // after the contents).
  int export_book(const model::Book& book) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    if (!exported) return 0;
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    for (int p = 1; p <= static_cast<int>(exported->pages.size()); ++p) {
      const std::string text = page_text(p);
      if (text.find("Saltwater Hours") != std::string::npos && text.find("Contents") == std::string::npos) return p;
    }
    return 0;
  }
  // The PDF written out; the physical page the chapter's section starts on, found by the pages'
  // sections (for a chapter whose opening shows no title).
  int export_to_section_page(model::Book& book) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    if (!exported) return 0;
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    page_count_ = static_cast<int>(exported->pages.size());
    for (std::size_t p = 0; p < exported->pages.size(); ++p)
      if (exported->pages[p].section_id == chapter(book).id) return static_cast<int>(p) + 1;
    return 0;
  }
  std::string images_on(int page) const {
    return run("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
               pdf().string() + "'");
  }
  fs::path pdf() const { return root_ / "openings.pdf"; }
  std::string page_text(int page) const {
    return run("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
               pdf().string() + "' -");
  }
  // The page as 8-bit RGB at 36 dpi.
  using Raster = test_support::RenderedPage;
  Raster render(int page) const { return test_support::rendered_page(pdf().string(), page, 36); }
  // The page's corner, its three channels summed, read while its rendering is held; -1 when the
  // page cannot be rendered.
  int corner_sum(int page) const {
    const Raster raster = render(page);
    if (raster.width < 3 || raster.height < 3) return -1;
    const unsigned char* corner = raster.at(2, 2);
    return corner[0] + corner[1] + corner[2];
  }

  fs::path root_;
  int page_count_ = 0;
};

// The number is the chapter's own: a chapter without one, or marked unnumbered, opens on its
// title alone (no running count, as in the EPUB).
TEST_F(ChapterOpenings, TheNumberLineFollowsTheStylesFormatAndYieldsToATitleNamingTheChapter) {
  struct Case {
    const char* name;
    std::optional<std::string> format;
    std::string title;
    const char* expected;  // nullptr: no number line
    std::optional<std::uint32_t> number = 1;
    std::optional<bool> numbered = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"default format", std::nullopt, "Saltwater Hours", "CHAPTER 1"},
      {"its own number", std::nullopt, "Saltwater Hours", "CHAPTER 7", 7},
      {"written", "written", "Saltwater Hours", "ONE"},
      {"label and words", "label_written", "Saltwater Hours", "CHAPTER ONE"},
      {"roman", "roman", "Saltwater Hours", "I"},
      {"title names the chapter", std::nullopt, "Saltwater Hours, a chapter of storms", nullptr},
      {"format none", "none", "Saltwater Hours", nullptr},
      {"no chapter number", std::nullopt, "Saltwater Hours", nullptr, std::nullopt},
      {"marked unnumbered", std::nullopt, "Saltwater Hours", nullptr, 1, false},
  };
  for (const auto& c : cases) {
    auto b = book();
    style(b).chapter_number_format = c.format;
    chapter(b).title = c.title;
    chapter(b).chapter_number = c.number;
    chapter(b).numbered = c.numbered;
    const int page = export_book(b);
    ASSERT_GT(page, 0) << c.name;
    const std::string text = page_text(page);
    const auto title_at = text.find("Saltwater Hours");
    if (c.expected) {
      const auto number_at = text.find(c.expected);
      EXPECT_NE(number_at, std::string::npos) << c.name << "\n" << text;
      EXPECT_LT(number_at, title_at) << c.name << ": the number line stands above the title";
    } else {
      EXPECT_EQ(text.find("CHAPTER"), std::string::npos) << c.name << "\n" << text;
      EXPECT_NE(title_at, std::string::npos) << c.name << ": the title is still printed";
    }
  }
}

TEST_F(ChapterOpenings, TitleColourAndTheFadedOpenerBackgroundShowOnThePage) {
  auto b = book();
  style(b).chapter_title_color = "#c00000";
  add_picture(b, "night", test_support::banded_png(60, 90));
  chapter(b).opener_background_asset_id = "night";
  auto risks = domain::begin_print_risk_measurement();
  const int page = export_book(b);
  domain::take_print_risk_collector();
  ASSERT_GT(page, 0);
  EXPECT_EQ(risks->bleed_pages, std::vector<std::uint32_t>{static_cast<std::uint32_t>(page)})
      << "the background reaches the edges of a book without bleed";
  const Raster raster = render(page);
  ASSERT_GT(raster.width, 0u);
  std::size_t red = 0, white = 0;
  for (std::size_t y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < raster.width; ++x) {
      const unsigned char* p = raster.at(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++red;
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
    }
  }
  EXPECT_GT(red, 10u) << "the title is set in its colour";
  // The background covers the page at 0.14 opacity: no paper is left white, and no pixel is
  // darker than 86 % of white.
  EXPECT_EQ(white, 0u);
  const unsigned char* corner = raster.at(2, 2);
  EXPECT_GE(corner[0], 200);
  EXPECT_GE(corner[1], 200);

  // Turned off on the chapter, the page is paper again.
  chapter(b).opener_background_disabled = true;
  ASSERT_EQ(export_book(b), page);
  EXPECT_EQ(corner_sum(page), 3 * 255);
}

// A chapter laid out "blank" prints nothing of its own, yet its page still opens the chapter: the
// opener background is drawn on it, and a flip-book hidden on chapter openings leaves it out.
TEST_F(ChapterOpenings, ABlankChaptersPageStillOpensTheChapter) {
  auto b = book();
  add_picture(b, "night", test_support::banded_png(60, 90));
  chapter(b).opener_background_asset_id = "night";
  chapter(b).layout = "blank";
  b.export_settings.print.flipbook_animation =
      model::PrintFlipbookAnimation{"rising-rocket", "both", true, std::nullopt};
  const int page = export_to_section_page(b);
  ASSERT_GT(page, 0);
  const int corner = corner_sum(page);
  ASSERT_GE(corner, 0) << "the page renders";
  EXPECT_LT(corner, 3 * 255) << "the background covers the page";
  const auto frames_on = [&](int n) { return std::regex_search(images_on(n), std::regex("image +192 +192 ")); };
  EXPECT_FALSE(frames_on(page)) << "no flip-book frame on the opening";
  bool any = false;
  for (int p = 1; p <= page_count_; ++p) any = any || frames_on(p);
  EXPECT_TRUE(any) << "the flip-book runs on the other pages";
}

// A chapter set as a map plate opens its page like any other: the opener background lies under
// the plate, which stays on that page.
TEST_F(ChapterOpenings, TheOpenerBackgroundGoesUnderAMapPlateChapter) {
  auto b = book();
  add_picture(b, "night", test_support::banded_png(60, 90));
  add_picture(b, "coast", test_support::banded_png(900, 300));
  chapter(b).opener_background_asset_id = "night";
  model::MapNode map;
  map.id = "map";
  map.asset_id = "coast";
  chapter(b).layout = "map_plate";
  chapter(b).nodes = {map};
  const int page = export_to_section_page(b);
  ASSERT_GT(page, 0);
  const int corner = corner_sum(page);
  ASSERT_GE(corner, 0) << "the page renders";
  EXPECT_LT(corner, 3 * 255) << "the background covers the page";
  const std::string listed = images_on(page);
  EXPECT_TRUE(std::regex_search(listed, std::regex("image +900 +300 "))) << "the plate on that page\n" << listed;
}

// A blank chapter's opener background keeps its page: a map-plate chapter that runs on after it
// takes a page of its own rather than covering the picture.
TEST_F(ChapterOpenings, ABlankChaptersBackgroundKeepsItsPageFromTheMapPlateAfterIt) {
  auto b = test_support::short_novel(2, 40);
  b.sections.erase(b.sections.begin() + 4);  // the two parts
  b.sections.erase(b.sections.begin() + 2);
  add_picture(b, "night", test_support::banded_png(60, 90));
  add_picture(b, "coast", test_support::banded_png(900, 300));
  style(b).chapter_start_new_page = false;
  std::vector<model::Chapter*> chapters;
  for (auto& section : b.sections)
    if (auto* found = std::get_if<model::Chapter>(&section)) chapters.push_back(found);
  ASSERT_EQ(chapters.size(), 2u);
  chapters[0]->layout = "blank";
  chapters[0]->begin_on = "recto";
  chapters[0]->opener_background_asset_id = "night";
  chapters[0]->nodes.clear();
  model::MapNode map;
  map.id = "map";
  map.asset_id = "coast";
  chapters[1]->layout = "map_plate";
  chapters[1]->nodes = {map};
  auto exported = run_pdf_export({b, root_ / "book"});
  ASSERT_TRUE(exported) << exported.error();
  std::ofstream(pdf(), std::ios::binary) << exported->bytes;
  // The blank chapter's page (its picture, nothing else) and the page the plate is drawn on.
  int blank = 0, plate = 0;
  std::string listing;
  for (int p = 1; p <= static_cast<int>(exported->pages.size()); ++p) {
    if (exported->pages[p - 1].section_id == chapters[0]->id && blank == 0) blank = p;
    const std::string listed = images_on(p);
    listing += listed;
    if (std::regex_search(listed, std::regex("image +900 +300 "))) plate = p;
  }
  ASSERT_GT(blank, 0);
  ASSERT_GT(plate, 0) << listing;
  EXPECT_GT(plate, blank) << "the plate is not drawn over the other chapter's picture\n" << listing;
}

// A picture whose file claims no pixels is left out like one that cannot be decoded: the
// opener background, the header picture and the ornament draw nothing, and the export goes on.
TEST_F(ChapterOpenings, APictureOfNoPixelsLeavesThePageBareAndTheExportGoesOn) {
  for (const auto& [width, height] : {std::pair{0u, 10u}, {10u, 0u}, {0u, 0u}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    auto b = book();
    add_picture(b, "empty", test_support::png_claiming(width, height));
    chapter(b).opener_background_asset_id = "empty";
    chapter(b).header_image_asset_id = "empty";
    style(b).chapter_ornament_asset_id = "empty";
    const int page = export_book(b);
    ASSERT_GT(page, 0);
    EXPECT_EQ(corner_sum(page), 3 * 255) << "no background";
    const std::string listed = run("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                   " '" + pdf().string() + "'");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << "only the list's heading\n" << listed;
  }
}

// The book is typeset as every export sees it: a chapter in its design's effective style (here
// a red title and the design's own opener picture), and a text frame read into its chapter.
TEST_F(ChapterOpenings, AChapterIsSetInItsDesignAndTextFramesReadIntoIt) {
  auto b = book();
  add_picture(b, "dusk", test_support::banded_png(60, 90));
  model::ChapterDesignOverrides overrides;
  overrides.style = *json::parse(R"({"chapterTitleColor":"#c00000"})");
  overrides.chapter = *json::parse(R"({"openerBackgroundAssetId":"dusk"})");
  b.chapter_designs.push_back({"storm", "Storm", overrides});
  model::PrintPageObject::Text frame;
  frame.id = "aside";
  frame.reading_section = chapter(b).id;
  frame.wrap = "inline";
  frame.runs = {model::TextRun{}};
  frame.runs[0].text = "Written in the margin";
  frame.size_pt = 10;
  b.export_settings.print.page_objects = {model::PrintPageObject{frame}};

  auto red_and_white = [&](int page) {
    const Raster raster = render(page);
    std::pair<std::size_t, std::size_t> counts;
    for (std::size_t y = 0; y < raster.height; ++y)
      for (std::size_t x = 0; x < raster.width; ++x) {
        const unsigned char* p = raster.at(x, y);
        if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++counts.first;
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++counts.second;
      }
    return counts;
  };
  const int plain = export_book(b);
  ASSERT_GT(plain, 0);
  EXPECT_EQ(red_and_white(plain).first, 0u) << "no design chosen: the profile's black title";
  EXPECT_NE(run("pdftotext '" + pdf().string() + "' -").find("ritten in the margin"), std::string::npos)
      << "the frame opens the chapter, under its drop cap";

  chapter(b).chapter_design_id = std::string("storm");
  const int designed = export_book(b);
  ASSERT_EQ(designed, plain);
  const auto [red, white] = red_and_white(designed);
  EXPECT_GT(red, 10u) << "the design's title colour";
  EXPECT_EQ(white, 0u) << "the design's opener background covers the page";

  b.export_settings.print.page_objects.clear();
  frame.reading_section = "gone";
  b.export_settings.print.page_objects = {model::PrintPageObject{frame}};
  auto refused = run_pdf_export({b, root_ / "book"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Choose a reading chapter for the text frame aside before exporting.");
}

// In a volume, a chapter opens on its background picture as at the top level, with a design of
// its own or without one.
TEST_F(ChapterOpenings, InAVolumeAChapterOpensOnItsBackgroundWithOrWithoutADesign) {
  auto b = book();
  add_picture(b, "night", test_support::banded_png(60, 90));
  chapter(b).opener_background_asset_id = "night";
  model::ChapterDesignOverrides overrides;
  overrides.style = *json::parse(R"({"chapterTitleColor":"#000000"})");
  b.chapter_designs.push_back({"calm", "Calm", overrides});
  std::vector<model::Section> kept;
  model::Volume volume;
  volume.id = "volume";
  volume.title = "Tidebook";
  for (auto& section : b.sections) {
    if (std::holds_alternative<model::Chapter>(section))
      volume.sections.push_back(section);
    else
      kept.push_back(section);
  }
  kept.push_back(model::Section{volume});
  b.sections = std::move(kept);
  auto& inner = std::get<model::Chapter>(std::get<model::Volume>(b.sections.back()).sections.front());
  const auto corner_is_paper = [&](int page) { return corner_sum(page) == 3 * 255; };
  for (const bool designed : {false, true}) {
    SCOPED_TRACE(designed);
    if (designed) inner.chapter_design_id = std::string("calm");
    const int page = export_book(b);
    ASSERT_GT(page, 0);
    EXPECT_FALSE(corner_is_paper(page));
  }
}

TEST_F(ChapterOpenings, TheChapterOrnamentIsPlacedUnlessPrintTurnsOrnamentsOff) {
  auto b = book();
  add_picture(b, "fleuron", test_support::banded_png(120, 40));
  style(b).chapter_ornament_asset_id = "fleuron";
  const int page = export_book(b);
  ASSERT_GT(page, 0);
  // pdfimages lists each picture of the page with its pixel width and height.
  const std::regex ornament(R"(\s120\s+40\s)");
  auto listed = [&] {
    return run("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
               pdf().string() + "'");
  };
  EXPECT_TRUE(std::regex_search(listed(), ornament)) << listed();

  b.export_settings.print.chapter_ornament_disabled = true;
  ASSERT_EQ(export_book(b), page);
  EXPECT_FALSE(std::regex_search(listed(), ornament)) << listed();
}

// A built-in ornament (drawn by the build) comes out at its own size, in the style's ink.
TEST_F(ChapterOpenings, TheBuiltInChapterOrnamentIsDrawnInItsInk) {
  auto b = book();
  style(b).chapter_ornament_id = "fleuron";
  style(b).chapter_ornament_color = "#c00000";
  const int page = export_book(b);
  ASSERT_GT(page, 0);
  const std::string listed = run("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " '" + pdf().string() + "'");
  EXPECT_TRUE(std::regex_search(listed, std::regex(R"(\s320\s+240\s)"))) << listed;
  const Raster raster = render(page);
  std::size_t red = 0;
  for (std::size_t y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < raster.width; ++x) {
      const unsigned char* p = raster.at(x, y);
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++red;
    }
  }
  EXPECT_GT(red, 10u) << "the ornament is drawn in red; the text is black";
}

// The designed heading places its ornament as it places its other pictures, with the ornament's
// transparency as a soft mask, so that what lies under the band shows round it.
TEST_F(ChapterOpenings, TheDesignedHeadingsOrnamentKeepsItsTransparency) {
  auto b = book();
  style(b).chapter_heading_layout = model::read_heading_element_height_em({});
  style(b).chapter_ornament_id = "fleuron";
  const int page = export_book(b);
  ASSERT_GT(page, 0);
  const std::string listed = run("pdfimages -list -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " '" + pdf().string() + "'");
  EXPECT_TRUE(std::regex_search(listed, std::regex(R"(\simage\s+320\s+240\s)"))) << listed;
  EXPECT_TRUE(std::regex_search(listed, std::regex(R"(\ssmask\s+320\s+240\s)"))) << listed;
}

TEST_F(ChapterOpenings, TheDesignedHeadingSetsItsBoxesOrRefusesWithASentence) {
  auto b = book();
  style(b).chapter_heading_layout = model::read_heading_element_height_em({});
  style(b).chapter_number_format = "label_written";
  chapter(b).subtitle = "Where the tide turns";
  const int page = export_book(b);
  ASSERT_GT(page, 0);
  const std::string text = page_text(page);
  const auto number = text.find("CHAPTER ONE"), title = text.find("Saltwater Hours"),
             subtitle = text.find("Where the tide turns");
  ASSERT_NE(number, std::string::npos) << text;
  ASSERT_NE(subtitle, std::string::npos) << text;
  EXPECT_LT(number, title);
  EXPECT_LT(title, subtitle);

  struct Case {
    const char* name;
    std::function<void(model::ChapterHeadingLayout&)> spoil;
    const char* expected;
  };
  const std::vector<Case> refusals = {
      {"title too large for its box",
       [](auto& layout) { layout.elements["title"].font_size_pt = 60; }, "the Pro heading title does not fit its box"},
      {"band taller than the page",
       [](auto& layout) { layout.height_em = 48; }, "the Pro heading area does not fit the remaining page"},
  };
  for (const auto& c : refusals) {
    auto spoilt = b;
    c.spoil(*style(spoilt).chapter_heading_layout);
    auto result = run_pdf_export({spoilt, root_ / "book"});
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << c.name << ": " << result.error();
    EXPECT_NE(result.error().find("Saltwater Hours"), std::string::npos) << result.error();
  }
}

// A designed heading's small-capital title is wrapped by the width it is drawn at: at the size
// where plain letters still fit one line but the wider small capitals do not, it takes two lines
// instead of refusing its box.
TEST_F(ChapterOpenings, ADesignedHeadingWrapsSmallCapitalsByTheirOwnWidth) {
  // The page's text in lower case: small capitals are extracted as capitals.
  const auto lower_text = [&](int page) {
    std::string text = page_text(page);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (float size = 16; size <= 60; size += 1) {
    auto plain = book();
    style(plain).chapter_heading_layout = model::read_heading_element_height_em({});
    auto& title = style(plain).chapter_heading_layout->elements["title"];
    title.font_size_pt = size;
    title.height_em = 8;  // room for two lines
    auto printed = run_pdf_export({plain, root_ / "book"});
    ASSERT_TRUE(printed) << size << " pt: " << printed.error();
    std::ofstream(pdf(), std::ios::binary) << printed->bytes;
    int page = 0;
    for (int p = 1; p <= static_cast<int>(printed->pages.size()) && page == 0; ++p)
      if (const auto text = page_text(p);
          text.find("Saltwater Hours") != std::string::npos && text.find("Contents") == std::string::npos)
        page = p;
    if (page == 0) break;  // plain letters need two lines from here on

    auto small = plain;
    model::HeadingStyleRule rule;
    rule.level = 1;
    rule.small_caps = true;
    style(small).heading_rules = {rule};
    auto set = run_pdf_export({small, root_ / "book"});
    ASSERT_TRUE(set) << size << " pt: " << set.error();
    std::ofstream(pdf(), std::ios::binary) << set->bytes;
    const std::string text = lower_text(page);
    ASSERT_NE(text.find("saltwater"), std::string::npos) << size << text;
    ASSERT_NE(text.find("hours"), std::string::npos) << size << text;
    if (text.find("saltwater hours") == std::string::npos) return;  // two lines: the case is shown
  }
  FAIL() << "no size set the small capitals on two lines";
}

// A title of blanks only gives no line, so it fits the smallest box and the chapter is set.
TEST_F(ChapterOpenings, ADesignedHeadingsBlankTitleTakesNoLineOfItsBox) {
  auto b = book();
  chapter(b).title = " ";
  style(b).chapter_heading_layout = model::read_heading_element_height_em({});
  auto& title = style(b).chapter_heading_layout->elements["title"];
  title.font_size_pt = 20;
  title.height_em = 0.5f;
  auto exported = run_pdf_export({b, root_ / "book"});
  EXPECT_TRUE(exported) << exported.error();
}

}  // namespace
// The page design addresses the parts of a heading by name and chapter id: moving the title
// leaves the number line where it was.
TEST_F(ChapterOpenings, ThePageDesignMovesTheTitleByItsElementName) {
  auto plain = book();
  const int page = export_book(plain);
  ASSERT_GT(page, 0);
  const auto before = test_support::word_boxes(pdf().string(), page);
  ASSERT_TRUE(before.count("Saltwater") && before.count("CHAPTER"));

  auto moved = book();
  model::PrintPageObject::Source title;
  title.id = "@title/" + chapter(moved).id;
  title.page = static_cast<std::uint32_t>(page);
  title.x = 0.5f;
  title.y = 0.6f;
  title.scale_x = title.scale_y = 0.4f;
  moved.export_settings.print.page_objects = {title};
  ASSERT_EQ(export_book(moved), page);
  const auto after = test_support::word_boxes(pdf().string(), page);
  ASSERT_TRUE(after.count("Saltwater") && after.count("CHAPTER"));
  EXPECT_GT(after.at("Saltwater").y_min, before.at("Saltwater").y_min + 100) << "the title moved down the page";
  EXPECT_LT(after.at("Saltwater").x_max - after.at("Saltwater").x_min,
            0.6 * (before.at("Saltwater").x_max - before.at("Saltwater").x_min))
      << "and was scaled";
  EXPECT_NEAR(after.at("CHAPTER").y_min, before.at("CHAPTER").y_min, 0.5);
  EXPECT_NEAR(after.at("CHAPTER").x_min, before.at("CHAPTER").x_min, 0.5);
}

// An empty subtitle takes its line like any other, as the opening's measured height counts it:
// the chapter's text begins where it would below a one-line subtitle.
TEST_F(ChapterOpenings, AnEmptySubtitleTakesItsLine) {
  const auto first_line_top = [&](const std::optional<std::string>& subtitle) {
    auto b = book();
    chapter(b).subtitle = subtitle;
    auto& nodes = chapter(b).nodes;
    nodes.insert(nodes.begin(), test_support::paragraph("first", "The Quillfeather begins its tale."));
    const int page = export_book(b);
    EXPECT_GT(page, 0);
    const auto boxes = test_support::word_boxes(pdf().string(), page);
    EXPECT_TRUE(boxes.count("Quillfeather"));
    return boxes.count("Quillfeather") ? boxes.at("Quillfeather").y_min : 0.0;
  };
  const double one_line = first_line_top(std::string("Crossing"));
  EXPECT_NEAR(first_line_top(std::string("")), one_line, 0.5);
  EXPECT_LT(first_line_top(std::nullopt), one_line - 5) << "without a subtitle the text stands higher";
}

}  // namespace sorvel::print
