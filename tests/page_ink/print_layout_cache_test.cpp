// The writing view's cached print layout: one slot, kept by project and revision; and the box-set
// books an export keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "src/commands/writing/pages/page_jobs.hpp"
#include "src/commands/writing/pages/print_layout.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

auto token(bool set = false) { return std::make_shared<std::atomic<bool>>(set); }

class PrintLayoutCache : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("sorvel-layout-cache-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "a");
    fs::create_directories(folder_ / "b");
    book_ = std::make_shared<const model::Book>(sorvel::test_support::short_novel(2, 400));
    first_ = sorvel::test_support::write_novel_project(folder_ / "a", *book_).string();
    second_ = sorvel::test_support::write_novel_project(folder_ / "b", *book_).string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::shared_ptr<const PrintLayout> layout(const std::string& project, const std::string& revision) {
    auto got = obtain_print_layout(project, book_, revision, token());
    EXPECT_TRUE(got.ok()) << got.error();
    return got.ok() ? *got : nullptr;
  }

  fs::path folder_;
  std::shared_ptr<const model::Book> book_;
  std::string first_, second_;
};

// The cache holds one layout: the same project and revision again is that layout (also when the
// folder is spelt another way), and another project or revision replaces it.
TEST_F(PrintLayoutCache, HoldsTheMostRecentLayoutOnly) {
  auto first = layout(first_, "r1");
  ASSERT_TRUE(first);
  EXPECT_EQ(layout(first_ + "/", "r1"), first);
  auto other = layout(second_, "r1");
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);
  EXPECT_NE(layout(first_, "r1"), first);  // composed again: the slot held the other project
  auto next = layout(first_, "r2");
  EXPECT_EQ(layout(first_, "r2"), next);
}

TEST_F(PrintLayoutCache, ACancelledRequestOrAnotherBookIsRefusedBeforeTypesetting) {
  auto cancelled = obtain_print_layout((folder_ / "missing").string(), book_, "r1", token(true));
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error(), "Print update superseded");
  auto other = std::make_shared<model::Book>(*book_);
  other->id = "another-book";
  auto refused = obtain_print_layout(first_, other, "r9", token());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Reopen this manuscript before typesetting its pages.");
}

// The PDF without the ids and times each saving makes anew.
std::string without_ids(const std::string& pdf) {
  static const std::regex made(
      "uuid:[0-9a-f-]{36}|/ID\\[<[0-9a-f]{32}><[0-9a-f]{32}>\\]|D:[0-9]{14}|"
      "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(pdf, made, "");
}

std::string typeset_afresh(const std::string& project, const model::Book& book) {
  print::PdfExportRequest request(book, project);
  request.preview = true;
  auto made = print::run_pdf_export(request);
  EXPECT_TRUE(made.ok()) << made.error();
  return made.ok() ? without_ids(made->bytes) : std::string();
}

// The chapter pages are set from the book without its fixed text frames, the writing page from
// the book itself: whichever asks first for a revision, each gets the pages of its own book.
TEST_F(PrintLayoutCache, ChapterPagesAndTheWritingPageEachKeepTheirOwnBook) {
  auto framed = std::make_shared<model::Book>(*book_);
  model::PrintPageObject::Text note;
  note.id = "stamp";
  note.page = 1;
  note.wrap = "front";
  note.size_pt = 14;
  note.x = 0.1f;
  note.y = 0.1f;
  note.width = 0.6f;
  note.height = 0.2f;
  note.runs.push_back(model::TextRun{.text = "Advance copy, not for sale"});
  framed->export_settings.print.page_objects.emplace_back(note);
  auto flowing = std::make_shared<model::Book>(*framed);
  keep_flowing_text_frames(*flowing);
  ASSERT_TRUE(flowing->export_settings.print.page_objects.empty());
  const std::string own = typeset_afresh(first_, *framed);
  const std::string chapter_book = typeset_afresh(first_, *flowing);
  ASSERT_NE(own, chapter_book);
  std::string chapter;
  for (const auto& section : framed->sections)
    if (const auto* c = std::get_if<model::Chapter>(&section); c && chapter.empty()) chapter = c->id;
  ASSERT_FALSE(chapter.empty());

  // The chapter pages first, then the writing page of the same revision.
  ASSERT_TRUE(chapter_pages_job(first_, framed, "r1", chapter, {}, token()).ok());
  auto written = obtain_print_layout(first_, framed, "r1", token());
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_TRUE(without_ids((*written)->pdf) == own) << "the writing page shows the chapter pages' book";
  auto cut_from = passage_art_layout(first_, "r1");
  ASSERT_TRUE(cut_from.ok()) << cut_from.error();
  EXPECT_TRUE(without_ids((*cut_from)->pdf) == chapter_book);

  // The writing page first, then the chapter pages.
  ASSERT_TRUE(obtain_print_layout(first_, framed, "r2", token()).ok());
  ASSERT_TRUE(chapter_pages_job(first_, framed, "r2", chapter, {}, token()).ok());
  cut_from = passage_art_layout(first_, "r2");
  ASSERT_TRUE(cut_from.ok()) << cut_from.error();
  EXPECT_TRUE(without_ids((*cut_from)->pdf) == chapter_book) << "the chapter pages show the book's frames";
}

model::BoxSetBook member(const std::string& id, bool chapter, bool in_volume = false) {
  model::BoxSetBook book;
  book.id = id;
  if (!chapter) return book;
  model::Chapter c;
  c.id = id + "-chapter";
  if (!in_volume) {
    book.sections.emplace_back(c);
    return book;
  }
  model::Volume volume;
  volume.id = id + "-volume";
  volume.sections.emplace_back(c);
  book.sections.emplace_back(volume);
  return book;
}

TEST(DropEmptyBoxSetBooks, KeepsTheBooksUpToTheFirstWithAChapterThenOnlyBooksWithOne) {
  struct Case {
    std::vector<model::BoxSetBook> books;
    std::vector<std::string> kept;
    bool any_chapter;
  };
  const std::vector<Case> cases = {
      {{member("e1", false), member("c1", true), member("e2", false), member("c2", true),
        member("e3", false)},
       {"e1", "c1", "c2"},
       true},
      {{member("e1", false), member("e2", false)}, {"e1", "e2"}, false},
      {{member("v1", true, true), member("e1", false)}, {"v1"}, true},
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    auto books = c.books;
    bool any = false;
    drop_empty_box_set_books(books, any);
    std::vector<std::string> kept;
    for (const auto& b : books) kept.push_back(b.id);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(any, c.any_chapter);
  }
}

}  // namespace
}  // namespace sorvel::commands
