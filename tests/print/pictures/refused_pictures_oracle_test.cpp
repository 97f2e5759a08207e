// Pictures the book may not print (a name leaving the assets folder, a picture past the pixel
// limit) through `sorvel invoke export_pdf`: the print is made and passes qpdf, the text around
// each such picture is there, and the picture is left off as its place asks (a figure's caption
// still set, a scene break's next ornament or its mark, a post's alternative text).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "src/commands/projects/project_support.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/tool_run.hpp"

namespace {

namespace fs = std::filesystem;
namespace model = sorvel::model;

using sorvel::test_support::run_tool;
using sorvel::test_support::shell_quote;

model::ContentNode paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  model::TextRun run;
  run.text = text;
  p.runs = {run};
  return p;
}

model::ImageAsset asset(const std::string& id, const std::string& file) {
  model::ImageAsset a;
  a.id = id;
  a.filename = file;
  return a;
}

// The asset id "refused" is only a reference: the test registers an asset under that id for each
// case, and its file name decides why the picture is turned down. Without a wrap, both wrap and
// width keep their defaults.
model::ImageNode figure(std::optional<std::string> wrap = std::nullopt) {
  model::ImageNode image;
  image.id = "figure";
  image.asset_id = "refused";
  image.caption = "Lantern caption";
  if (wrap) {
    image.wrap = wrap;
    image.width_pct = 30;
  }
  return image;
}

// This break names an ornament of its own, which is tried before the style's. The case for the
// style's ornament builds a break without one instead.
model::SceneBreak scene_break() {
  model::SceneBreak mark;
  mark.id = "break";
  mark.ornament_asset_id = "refused";
  return mark;
}

// Returns a reference into the book, so callers edit the book itself and not a copy. A book
// without a chapter throws, which fails the test instead of letting a case pass with nothing
// placed.
model::Chapter& first_chapter(model::Book& book) {
  for (auto& section : book.sections)
    if (auto* chapter = std::get_if<model::Chapter>(&section)) return *chapter;
  throw std::logic_error("no chapter");
}

class RefusedPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders;
    // the removal that follows clears what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("sorvel-refused-pictures-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // What a climbing name would reach: a picture outside the book.
    std::ofstream(root_ / "secret.png", std::ios::binary) << sorvel::test_support::banded_png(60, 40);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(RefusedPictures, EachPlaceLeavesItsPictureOffAndThePrintIsMade) {
  struct Case {
    const char* name;
    const char* file;  // the refused picture's file name
    // Edits the book before it is saved, putting the refused picture where the case wants it.
    std::function<void(model::Book&)> place;
    const char* stand_in;  // what the page shows in the picture's place, if anything
    int pictures;          // pictures the print still holds
  };
  // Builds an edit that puts the block at the start of the chapter between two marker paragraphs,
  // which the text check looks for later. The opening paragraph comes first so that the drop
  // capital falls on it and the markers stay whole in the extracted text. The block is captured by
  // value because the edit runs after this call has returned.
  const auto in_flow = [](model::ContentNode block) {
    return [block](model::Book& book) {
      auto& nodes = first_chapter(book).nodes;
      nodes.insert(nodes.begin(), {paragraph("opening", "Opening words take the drop capital."),
                                   paragraph("before", "Quillmark before the picture."), block,
                                   paragraph("after", "Quillmark after the picture.")});
    };
  };
  const Case cases[] = {
      {"figure with a climbing name", "../secret.png", in_flow(figure()), "Lantern caption", 0},
      {"figure past the pixel limit", "huge.png", in_flow(figure()), "Lantern caption", 0},
      {"wrapped figure", "../secret.png", in_flow(figure("left")), "Lantern caption", 0},
      {"header image", "../secret.png",
       [&](model::Book& book) {
         // A header image belongs to the chapter and not to its flow, so a plain paragraph takes
         // the block's place between the markers. The chapter title is then the text that must
         // survive.
         in_flow(paragraph("middle", "Quillmark between."))(book);
         first_chapter(book).header_image_asset_id = "refused";
       },
       "Harbour Lights", 0},
      {"scene-break ornament, the style's mark after it", "../secret.png",
       [&](model::Book& book) {
         in_flow(scene_break())(book);
         book.style_profiles.front().scene_break_glyph = "~~~";
       },
       "~~~", 0},
      {"scene-break ornament, the style's picture after it", "huge.png",
       [&](model::Book& book) {
         // Here another picture follows the refused one, so there is no text to look for and the
         // print must hold exactly one picture, fine.png.
         in_flow(scene_break())(book);
         book.style_profiles.front().scene_break_ornament_asset_id = "fine";
       },
       nullptr, 1},
      {"style's scene-break ornament", "../secret.png",
       [&](model::Book& book) {
         // With no ornament of its own, the break falls to the style's, which is the refused one,
         // and from there to the style's mark.
         model::SceneBreak mark;
         mark.id = "break";
         in_flow(mark)(book);
         book.style_profiles.front().scene_break_glyph = "~~~";
         book.style_profiles.front().scene_break_ornament_asset_id = "refused";
       },
       "~~~", 0},
      {"post picture", "../secret.png",
       [&](model::Book& book) {
         model::SocialPostBlock post;
         post.id = "post";
         post.display_name = "Keeper Ada";
         post.image_asset_id = "refused";
         post.alt_text = "A lamp at dusk";
         in_flow(post)(book);
       },
       "A lamp at dusk", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto book = sorvel::test_support::short_novel(1, 300);
    first_chapter(book).title = "Harbour Lights";
    book.assets.push_back(asset("refused", c.file));
    // Registered in every case but used by only one, so the cases that expect 0 pictures also show
    // that an unused asset is not printed.
    book.assets.push_back(asset("fine", "fine.png"));
    // The placing must come before the project is created, because the tool is given only the
    // folder's path and never sees this book object.
    c.place(book);
    auto created =
        sorvel::persistence::create_project_folder(root_, std::string("Book ") + c.name, book, false);
    ASSERT_TRUE(created);
    const fs::path assets = created->folder / "assets";
    fs::create_directories(assets);
    std::ofstream(assets / "fine.png", std::ios::binary) << sorvel::test_support::banded_png(60, 40);
    // 20,000 × 20,000 pixels of one colour: a small file, refused from its header alone.
    std::ofstream(assets / "huge.png", std::ios::binary)
        << sorvel::test_support::plain_png_streamed(20000, 20000);

    const fs::path pdf = root_ / "print.pdf";
    // All cases write to the same path, so the previous print is removed; otherwise a case that
    // wrote nothing would be judged on the one before.
    fs::remove(pdf);
    // Two layers of quoting: json_text makes each path a JSON string, and shell_quote later passes
    // the whole object to the shell as one argument.
    const std::string args = "{\"projectPath\":" + sorvel::commands::json_text(created->folder.string()) +
                             ",\"outputPath\":" + sorvel::commands::json_text(pdf.string()) + "}";
    const auto answer = run_tool(std::string(SORVEL_PROGRAM) + " invoke export_pdf " + shell_quote(args));
    EXPECT_EQ(answer.status, 0) << answer.out;
    // Without a print the checks below have nothing to read, so this case ends here and the
    // remaining ones still run.
    if (answer.status != 0) continue;

    const auto check = run_tool("qpdf --check " + shell_quote(pdf.string()));
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string text = run_tool("pdftotext " + shell_quote(pdf.string()) + " -").out;
    EXPECT_NE(text.find("Quillmark before the picture."), std::string::npos) << text;
    EXPECT_NE(text.find("Quillmark after the picture."), std::string::npos) << text;
    if (c.stand_in) {
      EXPECT_NE(text.find(c.stand_in), std::string::npos) << text;
    }
    // pdfimages lists two heading lines, then one line per picture.
    const auto listed = run_tool("pdfimages -list " + shell_quote(pdf.string()));
    ASSERT_EQ(listed.status, 0) << listed.out;
    std::istringstream lines(listed.out);
    // Starting at -2 cancels the heading lines: two lines of output give 0 pictures and three give
    // 1.
    int pictures = -2;
    for (std::string line; std::getline(lines, line);) ++pictures;
    EXPECT_EQ(pictures, c.pictures) << listed.out;
  }
}

}  // namespace
