// A drop capital's paragraph is broken once for the passes of an export and its lines kept: the
// passes that take them print the same file as a composition that breaks every paragraph afresh.
// The chapters open alike (the same initial, the same measure beside it), one of them one word
// apart, so that a paragraph given another's lines would show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "src/export/print/blocks/paragraphs/line_break_cache.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

const std::string kOpening =
    "The harbour lay quiet under the morning fog, and the keeper walked the long pier with his lamp "
    "still burning, counting the boats that had come in before the tide and the ones still out past "
    "the breakwater, where the water ran grey and slow towards the open sea beyond the point.";

// The opening of every chapter: the same text, but for one word in the third chapter and another
// initial in the fifth.
void open_chapters_alike(model::Book& book) {
  int c = 0;
  for (auto& section : book.sections) {
    auto* chapter = std::get_if<model::Chapter>(&section);
    if (!chapter) continue;
    ++c;
    std::string text = kOpening;
    if (c == 3) text.replace(text.find("quiet"), 5, "still");
    if (c == 5) text.replace(0, 3, "A");
    for (auto& node : chapter->nodes) {
      if (auto* paragraph = std::get_if<model::Paragraph>(&node)) {
        paragraph->runs.resize(1);
        paragraph->runs.front().text = text;
        break;
      }
    }
  }
  if (c < 5) throw std::logic_error("the book has five chapters");
}

class DropCapKeptLines : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-drop-cap-kept-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The saved file of one pass; a draft pass saves nothing.
  std::string build(const model::Book& book, LineBreakCache* kept, bool draft, const std::string& name) {
    PictureSource pictures(root_ / "book", book.assets);
    BuildRequest request{.book = book, .project_folder = root_ / "book", .pictures = pictures};
    request.line_breaks = kept;
    request.draft = draft;
    auto built = build_pdf_document(request);
    EXPECT_TRUE(built) << built.error();
    if (!built || draft) return {};
    auto bytes = pdfwriter::save_pdf_document(*built->document);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    std::ofstream(root_ / name, std::ios::binary) << *bytes;
    return *bytes;
  }

  fs::path root_;
};

TEST_F(DropCapKeptLines, PassesThatTakeTheKeptLinesPrintWhatBreakingAfreshPrints) {
  auto book = test_support::short_novel(5, 2500);
  open_chapters_alike(book);
  const std::string afresh = build(book, nullptr, false, "afresh.pdf");
  ASSERT_FALSE(afresh.empty());

  LineBreakCache kept;
  build(book, &kept, true, "");  // the draft pass breaks and keeps
  build(book, &kept, false, "second.pdf");
  build(book, &kept, false, "third.pdf");  // every paragraph found kept

  // Object for object the same file but for its ids, which are made afresh for every file, and
  // its dates, which are the second it was saved in (three saves may fall in different seconds).
  const auto objects = [&](const std::string& name) {
    return test_support::run(
        "qpdf --qdf --object-streams=disable " + (root_ / name).string() +
        " - | grep -av -e DocumentID -e InstanceID -e '/ID \\[' -e CreationDate -e ModDate"
        " -e CreateDate -e ModifyDate -e MetadataDate");
  };
  const std::string written = objects("afresh.pdf");
  ASSERT_GT(written.size(), afresh.size() / 2) << "qpdf wrote the file out";
  EXPECT_TRUE(objects("second.pdf") == written) << "the pass after the draft prints another file";
  EXPECT_TRUE(objects("third.pdf") == written)
      << "a pass that finds every paragraph kept prints another file";

  // The same text page for page, as pdftotext reads it, and a sound file.
  const auto text = [&](const std::string& name) {
    return test_support::run("pdftotext -layout " + (root_ / name).string() + " -");
  };
  const std::string printed = text("afresh.pdf");
  EXPECT_NE(printed.find("harbour lay still"), std::string::npos) << printed.substr(0, 2000);
  EXPECT_EQ(text("second.pdf"), printed);
  EXPECT_EQ(
      test_support::run("qpdf --check " + (root_ / "second.pdf").string() + " >/dev/null 2>&1 && echo clean"),
      "clean\n");
}

}  // namespace
}  // namespace sorvel::print
