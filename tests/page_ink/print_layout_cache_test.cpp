// The writing view's cached print layout: one slot, kept by project and revision; and the box-set
// books an export keeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "src/commands/writing/pages/print_layout.hpp"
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
      {{member("e1", false), member("c1", true), member("e2", false), member("c2", true), member("e3", false)},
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
