// Pictures inside story cards and cards that run over pages, judged on the exported PDF with
// pdfimages, pdftotext, pdftoppm and qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

model::TextRun run_of(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

model::StoryFigure figure_of(const std::string& asset, const std::string& caption) {
  model::StoryFigure figure;
  figure.id = "figure-" + asset;
  figure.asset_id = asset;
  figure.caption = caption;
  return figure;
}

class CardPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-card-pictures-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
    book_ = test_support::short_novel(1, 300);
  }
  void TearDown() override { fs::remove_all(root_); }

  void add_picture(const std::string& id, std::uint32_t width, std::uint32_t height) {
    test_support::add_png_asset(book_, root_ / "book", id, test_support::banded_png(width, height));
  }
  void open_chapter_with(std::vector<model::ContentNode> blocks) {
    for (auto& section : book_.sections) {
      if (auto* chapter = std::get_if<model::Chapter>(&section)) {
        chapter->nodes.insert(chapter->nodes.begin(), blocks.begin(), blocks.end());
        return;
      }
    }
  }
  // "Harbour album": three figures of three pictures, a wide, a tall and a long one.
  void open_chapter_with_harbour_gallery() {
    add_picture("harbour", 300, 200);
    add_picture("gull", 200, 300);
    add_picture("light", 480, 80);
    model::StoryDocumentBlock gallery;
    gallery.id = "gallery";
    gallery.variant = "gallery";
    gallery.title = "Harbour album";
    gallery.figures = {figure_of("harbour", "Quayside"), figure_of("gull", "Gullperch"),
                       figure_of("light", "Lanternhouse")};
    open_chapter_with({model::ContentNode{gallery}});
  }
  Result<PdfExportResult> export_book() {
    auto exported = run_pdf_export({book_, root_ / "book"});
    if (exported) std::ofstream(pdf(), std::ios::binary) << exported->bytes;
    return exported;
  }
  fs::path pdf() const { return root_ / "cards.pdf"; }
  std::string text() const { return run("pdftotext -layout '" + pdf().string() + "' -"); }
  // The pictures' pixel sizes, as pdfimages lists them ("width height" per image).
  std::vector<std::string> image_sizes() const {
    const std::string list = run("pdfimages -list '" + pdf().string() + "'");
    std::vector<std::string> sizes;
    std::istringstream lines(list);
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string page, num, type, width, height;
      if (fields >> page >> num >> type >> width >> height) sizes.push_back(width + "x" + height);
    }
    return sizes;
  }
  int page_with(const std::string& words) const {
    for (int page = 1; page < 60; ++page) {
      const std::string p = std::to_string(page);
      const std::string text = run("pdftotext -f " + p + " -l " + p + " '" + pdf().string() + "' - 2>&1");
      if (text.find("Wrong page range") != std::string::npos || text.find("Error") == 0) return 0;
      if (text.find(words) != std::string::npos) return page;
    }
    return 0;
  }

  fs::path root_;
  model::Book book_;
};

TEST_F(CardPictures, FiguresPostImagesAndMessageImagesPrintWithTheirCaptions) {
  add_picture("harbour", 300, 200);
  add_picture("gull", 120, 160);
  add_picture("map", 200, 100);
  model::SocialPostBlock post;
  post.id = "post";
  post.display_name = "Gullwing Watch";
  post.handle = "@harbourwatch";
  post.runs = {run_of("Fog rolling in.")};
  post.image_asset_id = "harbour";
  post.alt_text = "The harbour in fog";
  model::TextConversation chat;
  chat.id = "chat";
  model::TextMessage message;
  message.sender = "Ada";
  message.text = "Look at this one.";
  message.image_asset_id = "gull";
  chat.messages = {message};
  model::DiaryEntryBlock diary;
  diary.id = "diary";
  diary.runs = {run_of("We walked the headland.")};
  model::StoryFigure sketch;
  sketch.id = "sketch";
  sketch.asset_id = "map";
  sketch.caption = "Our route";
  sketch.date = "3 May";
  model::StoryFigure lost;  // its file is gone: only its texts print
  lost.id = "lost";
  lost.asset_id = "missing";
  lost.alt_text = "A pressed flower";
  lost.caption = "From the cliff path";
  diary.figures = {sketch, lost};
  book_.assets.push_back({"missing", "missing.png", "image/png", std::nullopt, std::nullopt, std::nullopt});
  open_chapter_with({model::ContentNode{post}, model::ContentNode{chat}, model::ContentNode{diary}});

  auto exported = export_book();
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_NE(run("qpdf --check '" + pdf().string() + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  // Each of the three pictures once (the novel's ornaments print besides); the plain post's
  // picture is cut square at print resolution, so its own size does not print.
  const auto sizes = image_sizes();
  for (const char* size : {"120x160", "200x100"})
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), size), 1) << size;
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "300x200"), 0);
  EXPECT_EQ(std::count_if(sizes.begin(), sizes.end(),
                          [](const std::string& size) {
                            const auto x = size.find('x');
                            return size.substr(0, x) == size.substr(x + 1) && std::stoi(size.substr(0, x)) > 200;
                          }),
            1)
      << "the post's picture, square and at print resolution";
  const std::string words = text();
  EXPECT_NE(words.find("3 May \u00B7 Our route"), std::string::npos) << words;
  EXPECT_NE(words.find("A pressed flower \u00B7 From the cliff path"), std::string::npos);
  // The post's picture prints inside its card, on the page of its header.
  EXPECT_EQ(page_with("Fog rolling"), page_with("Gullwing"));
}

// A post's picture whose name leaves the assets folder is not read: the post prints without it,
// its alternative text in its place, and nothing outside the book reaches the page.
TEST_F(CardPictures, APictureNameOutsideTheAssetsIsLeftOut) {
  std::ofstream(root_ / "secret.png", std::ios::binary) << test_support::banded_png(60, 40);
  model::SocialPostBlock post;
  post.id = "post";
  post.runs = {run_of("Look.")};
  post.image_asset_id = "escape";
  post.alt_text = "A gull on the rail";
  book_.assets.push_back({"escape", "../../secret.png", "image/png", std::nullopt, std::nullopt, std::nullopt});
  open_chapter_with({model::ContentNode{post}});
  auto exported = export_book();
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(run("qpdf --check '" + pdf().string() + "' >/dev/null 2>&1; echo $?"), "0\n");
  const std::string words = text();
  EXPECT_NE(words.find("Look."), std::string::npos) << words;
  EXPECT_NE(words.find("A gull on the rail"), std::string::npos) << words;
  EXPECT_TRUE(image_sizes().empty());
}

// A gallery sets its figures two by two side by side, each pair's numbered captions in two
// columns under them; an odd figure stands alone with the next number.
TEST_F(CardPictures, AGalleryPairsItsFiguresAndNumbersTheirCaptions) {
  open_chapter_with_harbour_gallery();
  auto exported = export_book();
  ASSERT_TRUE(exported) << exported.error();
  const auto sizes = image_sizes();
  for (const char* size : {"300x200", "200x300", "480x80"})
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), size), 1) << size;
  const int page = page_with("Quayside");
  ASSERT_GT(page, 0);
  auto boxes = test_support::word_boxes(pdf().string(), page);
  for (const char* word : {"01", "Quayside", "02", "Gullperch", "03", "Lanternhouse"})
    ASSERT_TRUE(boxes.count(word)) << word << " missing";
  // 01 and 02 on one line, 02 in the right-hand column; 03 below them, from the left.
  EXPECT_NEAR(boxes["01"].y_min, boxes["02"].y_min, 0.5);
  EXPECT_GT(boxes["02"].x_min, boxes["Quayside"].x_max + 20);
  EXPECT_LT(boxes["01"].x_max, boxes["Quayside"].x_min);
  EXPECT_GT(boxes["03"].y_min, boxes["01"].y_max + 20);
  EXPECT_LT(boxes["03"].x_max, boxes["Lanternhouse"].x_min);
  EXPECT_LT(boxes["Harbour"].y_max, boxes["01"].y_min) << "the title comes before the pictures";
}

// A book whose folios are in Bengali digits numbers its figures in them, still two digits at least.
TEST_F(CardPictures, AGallerysNumbersAreInTheFoliosDigits) {
  open_chapter_with_harbour_gallery();
  for (auto& style : book_.style_profiles) {
    style.page_furniture = model::PageFurnitureStyle{};
    style.page_furniture->page_number_numeral_system = "bengali";
  }
  auto exported = export_book();
  ASSERT_TRUE(exported) << exported.error();
  const std::string printed = text();
  for (const char* number : {"\u09E6\u09E7", "\u09E6\u09E8", "\u09E6\u09E9"})
    EXPECT_NE(printed.find(number), std::string::npos) << number;
  EXPECT_NE(printed.find("Quayside"), std::string::npos);
}

// A second picture that is missing, or whose file claims no pixels, is left out like one that
// cannot be read: the export goes on and the figure keeps only its texts.
TEST_F(CardPictures, AGalleryPairWithoutItsSecondPictureLeavesTheFirstAloneAndTheSecondsTexts) {
  std::vector<std::string> missing_sizes;
  for (const bool claims_no_pixels : {false, true}) {
    SCOPED_TRACE(claims_no_pixels ? "a picture of 0 pixels" : "a missing picture");
    book_ = test_support::short_novel(1, 300);
    fs::remove(pdf());
    add_picture("harbour", 300, 200);
    if (claims_no_pixels)
      test_support::add_png_asset(book_, root_ / "book", "missing", test_support::png_claiming(0, 10));
    else
      book_.assets.push_back({"missing", "missing.png", "image/png", std::nullopt, std::nullopt, std::nullopt});
    model::StoryDocumentBlock gallery;
    gallery.id = "gallery";
    gallery.variant = "gallery";
    model::StoryFigure lost = figure_of("missing", "Gullperch");
    lost.alt_text = "A gull on a post";
    gallery.figures = {figure_of("harbour", "Quayside"), lost};
    open_chapter_with({model::ContentNode{gallery}});
    auto exported = export_book();
    ASSERT_TRUE(exported) << exported.error();
    const auto sizes = image_sizes();
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "300x200"), 1);
    if (claims_no_pixels)
      EXPECT_EQ(sizes, missing_sizes) << "nothing more is placed than for a missing picture";
    else
      missing_sizes = sizes;
    const int page = page_with("Quayside");
    ASSERT_GT(page, 0);
    auto boxes = test_support::word_boxes(pdf().string(), page);
    ASSERT_TRUE(boxes.count("01"));
    EXPECT_FALSE(boxes.count("02")) << "a figure without its picture is not numbered";
    const std::string words = text();
    EXPECT_NE(words.find("A gull on a post \u00B7 Gullperch"), std::string::npos) << words;
    // The first picture alone: its caption under it, the second's texts under that.
    EXPECT_GT(boxes["Gullperch"].y_min, boxes["Quayside"].y_max);
  }
}

// A post's avatar prints round in the header's circle; without a picture to read, the circle
// shows the poster's initials; a header that cannot stand as one row sets the avatar small above
// its stacked lines.
TEST_F(CardPictures, ASocialPostHeaderShowsItsAvatarOrElseTheInitials) {
  add_picture("face", 320, 200);
  book_.assets.push_back({"gone", "gone.png", "image/png", std::nullopt, std::nullopt, std::nullopt});
  struct Case {
    const char* avatar;
    const char* timestamp;
    int round, whole;  // the 160 × 160 round cut and the whole 320 × 200 picture
    bool initials;
  };
  const std::string long_stamp = "Tuesday the fourteenth of March, at dawnish";  // too long for the row
  for (const Case& c : {Case{"face", "2h", 1, 0, false}, Case{"gone", "2h", 0, 0, true},
                        Case{"face", long_stamp.c_str(), 0, 1, false}}) {
    SCOPED_TRACE(std::string(c.avatar) + " " + c.timestamp);
    for (auto& section : book_.sections) {
      if (auto* chapter = std::get_if<model::Chapter>(&section))
        std::erase_if(chapter->nodes,
                      [](const auto& node) { return std::holds_alternative<model::SocialPostBlock>(node); });
    }
    model::SocialPostBlock post;
    post.id = "post";
    post.display_name = "Gullwing Watch";
    post.handle = "@harbourwatch";
    post.timestamp = c.timestamp;
    post.avatar_asset_id = c.avatar;
    post.runs = {run_of("Fog rolling in.")};
    open_chapter_with({model::ContentNode{post}});
    auto exported = export_book();
    ASSERT_TRUE(exported) << exported.error();
    const auto sizes = image_sizes();
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "160x160"), c.round);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "320x200"), c.whole);
    const int page = page_with("Gullwing");
    ASSERT_GT(page, 0);
    auto boxes = test_support::word_boxes(pdf().string(), page);
    EXPECT_EQ(boxes.count("GW"), c.initials ? 1u : 0u);
    EXPECT_TRUE(boxes.count("@harbourwatch"));
  }
}

// An avatar whose name leads out of the assets folder is not read: the card shows the initials
// in their circle instead, and the print goes on.
TEST_F(CardPictures, AnAvatarNameOutsideTheAssetsIsLeftOut) {
  std::ofstream(root_ / "face.png", std::ios::binary) << test_support::banded_png(40, 40);
  model::SocialPostBlock post;
  post.id = "post";
  post.display_name = "Gullwing Watch";
  post.runs = {run_of("Look.")};
  post.avatar_asset_id = "escape";
  book_.assets.push_back({"escape", "../../face.png", "image/png", std::nullopt, std::nullopt, std::nullopt});
  open_chapter_with({model::ContentNode{post}});
  auto exported = export_book();
  ASSERT_TRUE(exported) << exported.error();
  const auto sizes = image_sizes();
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), "160x160"), 0) << "no avatar from outside the book";
  EXPECT_NE(text().find("GW"), std::string::npos) << text();
}

// A styled block longer than a page goes on in a tinted card of its own on the next page.
TEST_F(CardPictures, ACardLongerThanItsPageIsFramedOnEveryPage) {
  std::string long_text;
  for (int i = 0; i < 160; ++i) long_text += "Another gull came down on the harbour wall and stayed. ";
  model::DiaryEntryBlock diary;
  diary.id = "diary";
  diary.presentation = model::StoryBlockPresentation{};
  diary.presentation->paper = "#efefea";
  diary.runs = {run_of("Opening words. " + long_text + "Closing words.")};
  open_chapter_with({model::ContentNode{diary}});
  auto exported = export_book();
  ASSERT_TRUE(exported) << exported.error();
  const int first = page_with("Opening words.");
  const int last = page_with("Closing words.");
  ASSERT_GT(first, 0);
  ASSERT_GT(last, first);
  for (int page = first; page <= last; ++page) {
    const auto rendered = test_support::rendered_page(pdf().string(), page, 36);
    ASSERT_GT(rendered.width, 0u);
    // The card's paper: a light grey a shade warmer than white, under the text of every page.
    std::size_t tinted = 0;
    for (std::size_t y = 0; y < rendered.height; ++y)
      for (std::size_t x = 0; x < rendered.width; ++x) {
        const unsigned char* px = rendered.at(x, y);
        if (px[0] >= 232 && px[0] <= 246 && px[1] >= 232 && px[1] <= 246 && px[2] + 2 <= px[0]) ++tinted;
      }
    EXPECT_GT(tinted, rendered.width * rendered.height / 50) << "page " << page;
  }
}

}  // namespace
}  // namespace sorvel::print
