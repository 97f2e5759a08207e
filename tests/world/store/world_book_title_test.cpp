// The title a World lookup shows for a book: the shelf's view of the book file, trimmed.
#include <gtest/gtest.h>

#include <string>

#include "src/commands/world/world_lookup.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;
using testing::WorldCommandTest;

void set_book_file(const fs::path& project, const std::string& book_file) {
  std::string manifest = testing::read_text(project / "manifest.json");
  const std::string key = R"("bookFile":)";
  std::size_t at = manifest.find(key);
  ASSERT_NE(at, std::string::npos);
  std::size_t from = manifest.find('"', at + key.size());
  std::size_t to = manifest.find('"', from + 1);
  manifest.replace(from, to - from + 1, testing::quoted(book_file));
  testing::write_text(project / "manifest.json", manifest);
}

TEST_F(WorldCommandTest, BookTitleIsTakenFromTheShelfViewOfTheBookFile) {
  EXPECT_EQ(read_trimmed_text_field(book("Harbour", "  The Harbour \u3000")), "The Harbour");
  EXPECT_EQ(read_trimmed_text_field(book("Blank", " \t ")), std::nullopt);

  // A manifest naming a book file outside the project gives no title, not the other book's.
  const fs::path other = book("Other", "Someone Else's Book");
  const fs::path mine = book("Mine", "Mine");
  set_book_file(mine, "../" + other.filename().string() + "/book.json");
  EXPECT_EQ(read_trimmed_text_field(mine), std::nullopt);

  // A book file the shelf cannot read (its image list is missing) gives no title either.
  const fs::path damaged = book("Damaged", "Damaged");
  std::string text = testing::read_text(damaged / "book.json");
  const std::size_t assets = text.find(R"("assets")");
  ASSERT_NE(assets, std::string::npos);
  text.replace(assets, 8, R"("assetz")");
  testing::write_text(damaged / "book.json", text);
  EXPECT_EQ(read_trimmed_text_field(damaged), std::nullopt);
}

TEST(SeriesBookEntryJson, EachBookIsWrittenPositionFirstAndTheLookupListsThemSo) {
  EXPECT_EQ(series_book_entry_to_json({2, "Book Two"}), R"({"position":2,"title":"Book Two"})");
  EXPECT_EQ(series_book_entry_to_json({3, std::nullopt}), R"({"position":3})");

  WorldLookup lookup;
  lookup.scope = "series";
  lookup.series_books = std::vector<SeriesBookEntry>{{1, "One"}, {2, std::nullopt}};
  EXPECT_EQ(world_for_book_result_to_json(lookup),
            R"({"scope":"series","seriesBooks":[{"position":1,"title":"One"},{"position":2}],)"
            R"("hasUnmergedBookWorld":false})");
  lookup.series_books.reset();
  EXPECT_EQ(world_for_book_result_to_json(lookup), R"({"scope":"series","hasUnmergedBookWorld":false})");
}

}  // namespace
}  // namespace sorvel::commands
