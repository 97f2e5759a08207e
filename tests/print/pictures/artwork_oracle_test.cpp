// Print artwork in the exported PDF, judged by qpdf, pdfimages and pdftoppm: one raster under
// the text of each page its scope takes, and the other pages left as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "src/export/print/driver/pdf_export.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

class PrintArtwork : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-artwork-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path pdf() const { return root_ / "artwork.pdf"; }
  std::size_t export_book(const model::Book& book) {
    auto exported = run_pdf_export({book, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    if (!exported) return 0;
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    return exported->pages.size();
  }
  test_support::RenderedPage render(std::size_t page) const {
    return test_support::rendered_page(pdf().string(), static_cast<int>(page), 36);
  }
  std::size_t images_on(std::size_t page) const {
    const std::string p = std::to_string(page);
    const std::string list = run("pdfimages -list -f " + p + " -l " + p + " '" + pdf().string() + "'");
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')) - 2;
  }

  // The first page whose text holds `words`, or 0.
  std::size_t first_page_holding(const std::string& words, std::size_t pages) const {
    for (std::size_t p = 1; p <= pages; ++p)
      if (run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf().string() + "' -")
              .find(words) != std::string::npos)
        return p;
    return 0;
  }
  // A one-page dedication, to move what follows it by a page.
  static model::Section dedication() {
    model::FrontMatterBlock dedication;
    dedication.id = "dedication";
    dedication.role = "dedication";
    dedication.title = "For the keepers";
    return model::Section{dedication};
  }

  // A facing-spread wash over the pages its scope takes.
  static model::PrintArtworkLayer facing_spread_layer(const std::string& id, const std::string& mode,
                                                      std::vector<std::string> sections) {
    model::PrintArtworkLayer layer;
    layer.id = id;
    layer.layer_type = "overlay";
    layer.layout_type = "facing-spread";
    layer.scope.mode = mode;
    if (!sections.empty()) layer.scope.section_ids = std::move(sections);
    layer.overlay = model::PrintArtworkOverlay{"#80a0ff", 0.5, std::nullopt, std::nullopt};
    return layer;
  }
  // Three chapters of one page each, at the top level or in a volume.
  static model::Book spread_after_one_page_chapter_book(bool in_volume) {
    auto book = test_support::short_novel(3, 60);
    std::erase_if(book.sections, [](const model::Section& s) { return std::holds_alternative<model::Part>(s); });
    if (!in_volume) return book;
    model::Volume volume;
    volume.id = "volume";
    volume.title = "Tidebook";
    std::vector<model::Section> kept;
    for (auto& section : book.sections) {
      if (std::holds_alternative<model::Chapter>(section))
        volume.sections.push_back(section);
      else
        kept.push_back(section);
    }
    kept.push_back(model::Section{volume});
    book.sections = std::move(kept);
    return book;
  }

  fs::path root_;
};

TEST_F(PrintArtwork, APaleWashLiesUnderTheTextOfTheBodyPagesOnly) {
  auto book = test_support::short_novel(3, 900);
  model::PrintArtworkLayer wash;
  wash.id = "wash";
  wash.layer_type = "overlay";
  wash.scope.mode = "body-pages";
  wash.overlay = model::PrintArtworkOverlay{"#ffe080", 1.0, std::nullopt, std::nullopt};
  const std::size_t plain_pages = export_book(book);
  ASSERT_GT(plain_pages, 4u);
  std::vector<std::size_t> plain_images;
  for (std::size_t p = 1; p <= plain_pages; ++p) plain_images.push_back(images_on(p));

  book.export_settings.print.artwork_layers = {{wash}};
  auto risks = domain::begin_print_risk_measurement();
  ASSERT_EQ(export_book(book), plain_pages) << "artwork moves no text";
  domain::take_print_risk_collector();
  // Washed to its edges, a page of this book without bleed cannot be trimmed cleanly.
  const std::set<std::uint32_t> bleed_pages(risks->bleed_pages.begin(), risks->bleed_pages.end());
  EXPECT_NE(run("qpdf --check '" + pdf().string() + "' 2>&1; echo $?").find("No syntax or stream encoding errors"),
            std::string::npos);
  std::size_t washed = 0, blank = 0;
  for (std::size_t p = 1; p <= plain_pages; ++p) {
    const auto page = render(p);
    ASSERT_GT(page.width, 0u);
    const unsigned char* corner = page.at(1, 1);
    std::size_t ink = 0, white = 0;
    // The renderer's last row and column hold a part pixel past the page's edge.
    for (std::size_t y = 0; y + 1 < page.height; ++y)
      for (std::size_t x = 0; x + 1 < page.width; ++x) {
        const unsigned char* px = page.at(x, y);
        if (px[0] < 90 && px[1] < 90 && px[2] < 90) ++ink;
        if (px[0] == 255 && px[1] == 255 && px[2] == 255) ++white;
      }
    if (corner[2] < 200) {  // washed yellow
      ++washed;
      EXPECT_TRUE(bleed_pages.count(static_cast<std::uint32_t>(p))) << "page " << p << " told as a bleed page";
      EXPECT_EQ(images_on(p), plain_images[p - 1] + 1) << "one raster on page " << p;
      EXPECT_EQ(white, 0u) << "page " << p << " is washed all over";
      if (ink == 0) ++blank;
    } else {
      EXPECT_EQ(images_on(p), plain_images[p - 1]) << "page " << p << " keeps its pictures only";
    }
  }
  EXPECT_GT(washed, 2u);
  EXPECT_EQ(bleed_pages.size(), washed);
  EXPECT_EQ(blank, 0u) << "a washed page is a body page with text, the text drawn over the wash";
}

// The generated contents pages have the page role "table_of_contents": a layer that leaves that
// role out leaves them without its wash, and a chapter's page keeps it.
TEST_F(PrintArtwork, ALayerLeavingOutTheContentsRoleLeavesTheGeneratedContentsBare) {
  auto book = test_support::short_novel(5, 300);
  book.export_settings.print.include_table_of_contents = true;
  model::PrintArtworkLayer wash;
  wash.id = "wash";
  wash.layer_type = "overlay";
  wash.scope.mode = "entire-print-edition";
  wash.scope.excluded_page_roles = std::vector<std::string>{"table_of_contents"};
  wash.overlay = model::PrintArtworkOverlay{"#ffe080", 1.0, std::nullopt, std::nullopt};
  book.export_settings.print.artwork_layers = {{wash}};
  auto exported = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(exported) << exported.error();
  std::ofstream(pdf(), std::ios::binary) << exported->bytes;
  std::size_t contents = 0, chapter = 0;
  for (const auto& page : exported->pages) {
    if (page.section_id == "contents") contents = page.number;
    if (!chapter && page.opens_section && page.role == PageRole::body) chapter = page.number;
  }
  ASSERT_GT(contents, 0u);
  ASSERT_GT(chapter, 0u);
  EXPECT_EQ(images_on(contents), 0u);
  EXPECT_GE(render(contents).at(1, 1)[2], 250) << "the contents page stays white";
  EXPECT_EQ(images_on(chapter), 1u);
  EXPECT_LT(render(chapter).at(1, 1)[2], 200) << "a chapter's page is washed";
}

// Art across a facing spread opens each chapter on a left-hand page, so that its halves meet
// across the gutter of the chapter's first spread.
TEST_F(PrintArtwork, SpreadArtOpensEachChapterOnALeftHandPage) {
  auto book = test_support::short_novel(4, 900);
  book.export_settings.print.recto_chapter_start = true;  // the spread's left-hand start wins
  auto opening_pages = [&](const model::Book& b) {
    auto exported = run_pdf_export({b, root_ / "book"});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    std::vector<std::uint32_t> pages;
    if (!exported) return pages;
    for (const auto& [key, range] : exported->facts.chapter_ranges) pages.push_back(range.first);
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    return pages;
  };
  const auto plain = opening_pages(book);
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_TRUE(std::any_of(plain.begin(), plain.end(), [](std::uint32_t p) { return p % 2 == 1; }))
      << "without spread art some chapter opens on a right-hand page";

  model::PrintArtworkLayer spread;
  spread.id = "spread";
  spread.layer_type = "overlay";
  spread.layout_type = "facing-spread";
  spread.scope.mode = "chapter-opening";
  spread.overlay = model::PrintArtworkOverlay{"#80a0ff", 0.5, std::nullopt, std::nullopt};
  book.export_settings.print.artwork_layers = {{spread}};
  const auto opened = opening_pages(book);
  ASSERT_EQ(opened.size(), 4u);
  for (const auto page : opened) {
    EXPECT_EQ(page % 2, 0u) << "chapter opening on page " << page;
    EXPECT_EQ(images_on(page), 1u) << "the spread's left half on page " << page;
    EXPECT_EQ(images_on(page + 1), 1u) << "the spread's right half on page " << page + 1;
  }
}

// A facing-spread layer whose scope also takes a chapter's later pages shows only across the
// chapter's opening spread: the pages after it are single pages, on which a spread has no half.
TEST_F(PrintArtwork, SpreadArtOverAWholeChapterShowsOnItsOpeningSpreadOnly) {
  auto book = test_support::short_novel(2, 2400);
  std::erase_if(book.sections, [](const model::Section& s) { return std::holds_alternative<model::Part>(s); });
  model::PrintArtworkLayer spread;
  spread.id = "spread";
  spread.layer_type = "overlay";
  spread.layout_type = "facing-spread";
  spread.scope.mode = "body-pages";
  spread.overlay = model::PrintArtworkOverlay{"#80a0ff", 0.5, std::nullopt, std::nullopt};
  book.export_settings.print.artwork_layers = {{spread}};
  auto exported = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(exported) << exported.error();
  std::ofstream(pdf(), std::ios::binary) << exported->bytes;
  std::set<std::size_t> spread_pages;
  for (const auto& [key, range] : exported->facts.chapter_ranges) {
    ASSERT_EQ(range.first % 2, 0u) << key << " opens on a left-hand page";
    ASSERT_GT(range.second, range.first + 2) << key << " runs on past its opening spread";
    spread_pages.insert({range.first, range.first + 1});
  }
  ASSERT_EQ(spread_pages.size(), 4u);
  for (std::size_t p = 1; p <= exported->pages.size(); ++p) {
    const bool half = spread_pages.count(p) > 0;
    EXPECT_EQ(images_on(p), half ? 1u : 0u) << "page " << p;
    if (!half) continue;
    // The blue half reaches the gutter: the left half's right edge, the right half's left edge.
    const auto page = render(p);
    const unsigned char* gutter = page.at(p % 2 == 0 ? page.width - 2 : 1, page.height / 2);
    EXPECT_LT(gutter[0], 230) << "page " << p << " carries its half at the gutter";
  }
}

// A book whose last chapter is one page opening across a facing spread ends on the spread's
// right-hand page, which carries the other half.
TEST_F(PrintArtwork, ALastOnePageChapterOpeningAcrossASpreadGetsItsRightHandPage) {
  auto book = spread_after_one_page_chapter_book(false);
  while (!std::holds_alternative<model::Chapter>(book.sections.back())) book.sections.pop_back();
  const std::string last = std::get<model::Chapter>(book.sections.back()).id;
  book.export_settings.print.artwork_layers = {{facing_spread_layer("opening", "current-spread", {last})}};
  auto exported = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(exported) << exported.error();
  std::ofstream(pdf(), std::ios::binary) << exported->bytes;
  const auto range = exported->facts.chapter_ranges.at("chapter/" + last);
  ASSERT_EQ(range.first % 2, 0u) << "the chapter opens on a left-hand page";
  ASSERT_EQ(exported->pages.size(), range.first + 1u) << "the book ends on the spread's right-hand page";
  EXPECT_EQ(images_on(range.first), 1u) << "the spread's left half";
  EXPECT_EQ(images_on(range.first + 1), 1u) << "the spread's right half";
}

// A one-page chapter's opening spread ends with the chapter: the next chapter's opening page,
// right after it, takes none of it, even from a layer that takes right-hand pages.
TEST_F(PrintArtwork, AChapterOpeningAfterAOnePageSpreadTakesNothingOfThatSpread) {
  for (const bool in_volume : {false, true}) {
    SCOPED_TRACE(in_volume);
    auto book = spread_after_one_page_chapter_book(in_volume);
    book.export_settings.print.artwork_layers = {
        {facing_spread_layer("opening", "current-spread", {"chapter-1"}), facing_spread_layer("right", "right-pages", {})}};
    auto exported = run_pdf_export({book, root_ / "book"});
    ASSERT_TRUE(exported) << exported.error();
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    const auto first = exported->facts.chapter_ranges.at("chapter/chapter-1");
    const auto second = exported->facts.chapter_ranges.at("chapter/chapter-2");
    ASSERT_EQ(first.first % 2, 0u) << "the first chapter opens on a left-hand page";
    ASSERT_EQ(first.second, first.first) << "and ends there";
    ASSERT_EQ(second.first, first.first + 1) << "the second opens on the page after";
    EXPECT_EQ(images_on(first.first), 1u) << "the spread's left half";
    EXPECT_EQ(images_on(second.first), 0u) << "the second chapter's opening is a page alone";
  }
}

// A one-page chapter opens a spread that the next chapter, itself opening across a spread, does
// not complete: the page left empty between them is the coming chapter's, at the top level as in
// a volume, and shows nothing of the first chapter's spread.
TEST_F(PrintArtwork, APageLeftEmptyAfterAOnePageSpreadTakesNothingOfIt) {
  for (const bool in_volume : {false, true}) {
    SCOPED_TRACE(in_volume);
    auto book = spread_after_one_page_chapter_book(in_volume);
    book.export_settings.print.artwork_layers = {
        {facing_spread_layer("opening", "current-spread", {"chapter-1", "chapter-2"})}};
    auto exported = run_pdf_export({book, root_ / "book"});
    ASSERT_TRUE(exported) << exported.error();
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    const auto first = exported->facts.chapter_ranges.at("chapter/chapter-1");
    const auto second = exported->facts.chapter_ranges.at("chapter/chapter-2");
    ASSERT_EQ(first.first % 2, 0u) << "the first chapter opens on a left-hand page";
    const std::size_t empty = first.first + 1;
    ASSERT_EQ(second.first, empty + 1) << "the second opens on the next left-hand page";
    ASSERT_TRUE(exported->pages[empty - 1].blank) << "the first chapter ends on its opening page";
    EXPECT_EQ(images_on(first.first), 1u) << "the first spread's left half";
    EXPECT_EQ(images_on(empty), 0u) << "the page left empty";
    EXPECT_EQ(images_on(second.first), 1u) << "the second spread's left half";
  }
}

// A chapter that runs on below a short chapter is the section of the pages after it: a layer
// over the second chapter shows there and one over the first does not.
TEST_F(PrintArtwork, ThePagesAfterARunOnChapterTakeThatChaptersArt) {
  auto book = test_support::short_novel(2, 900);
  std::erase_if(book.sections, [](const model::Section& s) { return std::holds_alternative<model::Part>(s); });
  for (auto& profile : book.style_profiles) {
    profile.chapter_start_new_page = false;
    profile.chapter_opener_sink_lines = 0;
  }
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == "chapter-1") {
      chapter->nodes.resize(1);
      chapter->begin_on = "recto";  // its own page, after the front matter
    }
  for (const std::string over : {"chapter-1", "chapter-2"}) {
    SCOPED_TRACE(over);
    model::PrintArtworkLayer wash;
    wash.id = "wash";
    wash.layer_type = "overlay";
    wash.scope.mode = "chapter";
    wash.scope.section_ids = std::vector<std::string>{over};
    wash.overlay = model::PrintArtworkOverlay{"#ffe080", 1.0, std::nullopt, std::nullopt};
    book.export_settings.print.artwork_layers = {{wash}};
    auto exported = run_pdf_export({book, root_ / "book"});
    ASSERT_TRUE(exported) << exported.error();
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    const auto first = exported->facts.chapter_ranges.at("chapter/chapter-1");
    const auto second = exported->facts.chapter_ranges.at("chapter/chapter-2");
    ASSERT_EQ(second.first, first.first) << "the second chapter runs on below the first";
    ASSERT_GT(second.second, second.first) << "and goes on over the page";
    EXPECT_EQ(images_on(second.first), over == "chapter-1" ? 1u : 0u) << "the page the first opens on is the first's";
    EXPECT_EQ(images_on(second.first + 1), over == "chapter-2" ? 1u : 0u) << "the next page is the second's";
  }
}

// A part with art across a facing spread opens on a left-hand page with the spread's first half,
// whichever side the pages before would have left it on; the chapter opening on the page after
// takes nothing of the part's spread.
TEST_F(PrintArtwork, SpreadArtOpensAPartOnALeftHandPage) {
  for (const bool extra_page : {false, true}) {
    SCOPED_TRACE(extra_page ? "with a dedication" : "without");
    auto book = test_support::short_novel(2, 300);
    std::vector<model::Section> kept;
    if (extra_page) kept.push_back(dedication());
    bool placed = false;
    for (auto& section : book.sections) {
      if (std::holds_alternative<model::Part>(section)) continue;
      if (!placed && std::holds_alternative<model::Chapter>(section)) {
        model::Part part;
        part.id = "part-one";
        part.title = "Partwords";
        kept.push_back(model::Section{part});
        placed = true;
      }
      kept.push_back(section);
    }
    book.sections = std::move(kept);
    book.export_settings.print.artwork_layers = {{facing_spread_layer("spread", "current-spread", {"part-one"})}};
    const std::size_t page = first_page_holding("Partwords", export_book(book));
    ASSERT_GT(page, 0u);
    EXPECT_EQ(page % 2, 0u) << "the part opens on page " << page;
    EXPECT_EQ(images_on(page), 1u) << "the spread's left half";
    EXPECT_EQ(images_on(page + 1), 0u) << "the chapter's opening page";
  }
}

// A front or back matter section with art across a facing spread opens on a left-hand page as a
// chapter does, in a volume and at the top level alike, whichever side the pages before would
// have left it on.
TEST_F(PrintArtwork, SpreadArtOpensFrontAndBackMatterOnALeftHandPage) {
  enum class Place { front_in_volume, front_at_top, back_at_top };
  for (const Place place : {Place::front_in_volume, Place::front_at_top, Place::back_at_top})
    for (const bool extra_page : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(place)) + (extra_page ? " with a dedication" : ""));
      auto book = test_support::short_novel(1, 300);
      model::Paragraph words;
      words.id = "intro-words";
      words.runs.emplace_back();
      // Long enough to run on past its opening spread's first page.
      words.runs.back().text = "Introwords before the tale.";
      for (int i = 0; i < 500; ++i) words.runs.back().text += " and more words";
      model::Section matter;
      if (place == Place::back_at_top) {
        model::BackMatterBlock afterword;
        afterword.id = "vol-intro";
        afterword.role = "afterword";
        afterword.title = "Envoi";
        afterword.nodes = {words};
        matter = afterword;
      } else {
        model::FrontMatterBlock intro;
        intro.id = "vol-intro";
        intro.role = "introduction";
        intro.title = "Introit";
        intro.nodes = {words};
        matter = intro;
      }
      model::Volume volume;
      volume.id = "volume";
      volume.title = "Tidebook";
      if (place == Place::front_in_volume) volume.sections.push_back(matter);
      std::vector<model::Section> kept;
      if (extra_page) kept.push_back(dedication());
      if (place == Place::front_at_top) kept.push_back(matter);
      for (auto& section : book.sections) {
        if (std::holds_alternative<model::Chapter>(section))
          volume.sections.push_back(section);
        else if (!std::holds_alternative<model::Part>(section))
          kept.push_back(section);
      }
      kept.push_back(model::Section{volume});
      if (place == Place::back_at_top) kept.push_back(matter);
      book.sections = std::move(kept);
      book.export_settings.print.artwork_layers = {{facing_spread_layer("spread", "current-spread", {"vol-intro"})}};
      const std::size_t page = first_page_holding("Introwords", export_book(book));
      ASSERT_GT(page, 0u);
      EXPECT_EQ(page % 2, 0u) << "the section opens on page " << page;
      EXPECT_EQ(images_on(page), 1u) << "the spread's left half";
      EXPECT_EQ(images_on(page + 1), 1u) << "the spread's right half";
    }
}

// The page left empty so that a chapter opens on a right-hand page carries the coming
// chapter's art for blank pages, as its opening page would, and none of the section before.
TEST_F(PrintArtwork, APageLeftEmptyBeforeAChapterCarriesTheComingChaptersBlankPageArt) {
  // The first page left empty before a chapter, found without art (art moves no page), in the
  // first of these books that has one.
  model::Book book;
  std::optional<PdfExportResult> plain;
  std::uint32_t filler = 0;
  for (const std::uint64_t words : {900, 600, 1200, 1500, 2000}) {
    book = test_support::short_novel(4, words);
    std::erase_if(book.sections, [](const model::Section& s) { return std::holds_alternative<model::Part>(s); });
    book.export_settings.print.recto_chapter_start = true;
    auto exported = run_pdf_export({book, root_ / "book"});
    ASSERT_TRUE(exported) << exported.error();
    plain = std::move(*exported);
    for (std::size_t i = 1; i + 1 < plain->pages.size() && !filler; ++i)
      if (plain->pages[i].blank && plain->pages[i + 1].opens_section) filler = plain->pages[i].number;
    if (filler) break;
  }
  ASSERT_GT(filler, 0u) << "some chapter needs a page left empty before it";
  const std::string coming = plain->pages[filler].section_id;
  std::string before;
  for (std::uint32_t i = 0; i + 1 < filler; ++i)
    if (!plain->pages[i].section_id.empty()) before = plain->pages[i].section_id;
  ASSERT_NE(before, coming);
  struct Case {
    std::string mode, chapter;
    bool on_filler;
  };
  for (const auto& [mode, chapter, on_filler] :
       {Case{"chapter", coming, true}, Case{"chapter", before, false}, Case{"current-page", coming, true}}) {
    SCOPED_TRACE(mode + " " + chapter);
    model::PrintArtworkLayer wash;
    wash.id = "wash";
    wash.layer_type = "overlay";
    wash.apply_to_blank_pages = true;
    wash.scope.mode = mode;
    wash.scope.section_ids = std::vector<std::string>{chapter};
    wash.overlay = model::PrintArtworkOverlay{"#ffe080", 1.0, std::nullopt, std::nullopt};
    book.export_settings.print.artwork_layers = {{wash}};
    ASSERT_EQ(export_book(book), plain->pages.size());
    EXPECT_EQ(images_on(filler), on_filler ? 1u : 0u) << "the empty page " << filler;
    EXPECT_EQ(images_on(filler + 1), chapter == coming ? 1u : 0u) << "the coming chapter's opening";
  }
}

// A map plate keeps its page and its empty back to itself: a layer over every page, blank
// pages included, leaves both alone and covers the pages around them.
TEST_F(PrintArtwork, AMapPlatesPagesCarryNoArt) {
  auto book = test_support::short_novel(3, 450);
  test_support::add_png_asset(book, root_ / "book", "coast", test_support::banded_png(300, 400));
  model::MapNode map;
  map.id = "map";
  map.asset_id = "coast";
  map.blank_reverse = true;
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == "chapter-2")
      chapter->nodes.emplace_back(map);
  model::PrintArtworkLayer wash;
  wash.id = "wash";
  wash.layer_type = "overlay";
  wash.scope.mode = "entire-print-edition";
  wash.apply_to_blank_pages = true;
  wash.overlay = model::PrintArtworkOverlay{"#ffe080", 1.0, std::nullopt, std::nullopt};
  book.export_settings.print.artwork_layers = {{wash}};
  const std::size_t pages = export_book(book);
  ASSERT_GT(pages, 4u);
  // The plate's page is the one whose only picture is the map (300 by 400 pixels).
  std::size_t plate = 0;
  for (std::size_t p = 1; p <= pages && !plate; ++p) {
    const std::string n = std::to_string(p);
    if (run("pdfimages -list -f " + n + " -l " + n + " '" + pdf().string() + "'").find(" 300   400 ") !=
        std::string::npos)
      plate = p;
  }
  ASSERT_GT(plate, 1u);
  ASSERT_LT(plate + 1, pages);
  EXPECT_EQ(images_on(plate), 1u) << "the map alone on page " << plate;
  EXPECT_EQ(images_on(plate + 1), 0u) << "the plate's empty back";
  EXPECT_EQ(images_on(plate - 1), 1u) << "the page before the plate keeps its wash";
  EXPECT_EQ(images_on(plate + 2), 1u) << "the page after the plate's back keeps its wash";
  const auto corner = render(plate + 1);
  EXPECT_EQ(corner.at(1, 1)[2], 255) << "the back is white";
}

// The page after a part page is not kept empty when the chapter after the part may open on
// either side: the chapter opens there (on whichever side the part left it) with its opening
// art and its folio.
// A chapter laid out blank gives blank pages: a layer not asked onto blank pages leaves them
// alone, one that is asked covers them as any other.
TEST_F(PrintArtwork, ABlankLayoutChaptersPageTakesOnlyTheLayersAskedOntoBlankPages) {
  auto book = test_support::short_novel(3, 900);
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == "chapter-2")
      chapter->layout = "blank";
  model::PrintArtworkLayer wash;
  wash.id = "wash";
  wash.layer_type = "overlay";
  wash.scope.mode = "entire-print-edition";
  wash.overlay = model::PrintArtworkOverlay{"#ffe080", 1.0, std::nullopt, std::nullopt};
  for (const bool on_blank : {false, true}) {
    SCOPED_TRACE(on_blank);
    wash.apply_to_blank_pages = on_blank;
    book.export_settings.print.artwork_layers = {{wash}};
    auto exported = collect_cover_risks({book, root_ / "book"});
    ASSERT_TRUE(exported) << exported.error();
    std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    const auto blank = exported->facts.chapter_ranges.find("chapter/chapter-2");
    const auto next = exported->facts.chapter_ranges.find("chapter/chapter-3");
    ASSERT_NE(blank, exported->facts.chapter_ranges.end());
    ASSERT_NE(next, exported->facts.chapter_ranges.end());
    ASSERT_LT(blank->second.first, next->second.first) << "the blank chapter takes a page";
    EXPECT_EQ(run("pdftotext -f " + std::to_string(blank->second.first) + " -l " +
                  std::to_string(blank->second.first) + " '" + pdf().string() + "' - | tr -d ' \\n\\f'"),
              "")
        << "nothing printed on the blank chapter's page";
    EXPECT_EQ(images_on(blank->second.first), on_blank ? 1u : 0u);
    EXPECT_EQ(images_on(next->second.first), 1u) << "the next chapter keeps its wash";
  }
}

TEST_F(PrintArtwork, AChapterAfterAPartOpensOnThePartPagesBackWithItsArtAndFolio) {
  auto book = test_support::short_novel(2, 600);  // a part before each chapter
  book.export_settings.print.recto_chapter_start = false;
  model::PrintArtworkLayer art;
  art.id = "opening";
  art.layer_type = "overlay";
  art.scope.mode = "chapter-opening";
  art.overlay = model::PrintArtworkOverlay{"#80a0ff", 0.5, std::nullopt, std::nullopt};
  book.export_settings.print.artwork_layers = {{art}};
  auto exported = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(exported) << exported.error();
  std::ofstream(pdf(), std::ios::binary) << exported->bytes;
  EXPECT_EQ(run("pdfinfo '" + pdf().string() + "' | grep '^Pages:' | tr -s ' ' | cut -d' ' -f2"),
            std::to_string(exported->pages.size()) + "\n");
  auto page_text = [&](std::uint32_t page) {
    const std::string p = std::to_string(page);
    return run("pdftotext -layout -f " + p + " -l " + p + " '" + pdf().string() + "' -");
  };
  auto has_line = [](const std::string& text, const std::string& wanted) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const auto first = line.find_first_not_of(" \f"), last = line.find_last_not_of(" \f");
      if (first != std::string::npos && line.substr(first, last - first + 1) == wanted) return true;
    }
    return false;
  };
  // The second chapter opens on its part page's back; the first, page 1, on the right-hand page
  // after the back of its part page, which is left empty.
  for (const auto& [chapter, part_title, after] :
       {std::tuple<std::string, std::string, std::uint32_t>{"chapter-1", "The Coast", 2},
        {"chapter-2", "The Open Sea", 1}}) {
    SCOPED_TRACE(chapter);
    const auto range = exported->facts.chapter_ranges.find("chapter/" + chapter);
    ASSERT_NE(range, exported->facts.chapter_ranges.end());
    const std::uint32_t opening = range->second.first;
    ASSERT_GT(opening, after);
    EXPECT_NE(page_text(opening - after).find(part_title), std::string::npos) << "the part page comes before";
    if (after == 2) {
      EXPECT_TRUE(exported->pages[opening - 2].blank) << "the part page's back is left empty";
    }
    const auto& record = exported->pages[opening - 1];
    EXPECT_FALSE(record.blank);
    ASSERT_FALSE(record.label.empty());
    const std::string text = page_text(opening);
    EXPECT_TRUE(has_line(text, record.label))
        << "folio " << record.label << " on page " << opening << ":\n"
        << text;
    EXPECT_EQ(images_on(opening), 1u) << "the opening art on page " << opening;
  }
}

}  // namespace
}  // namespace sorvel::print
