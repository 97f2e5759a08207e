// A save killed at every step of its disk work: the project then opens with the old or the new
// book, never a damaged one.
#include <gtest/gtest.h>

#include "src/persistence/projects/project_store.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::book_from;
using testing::book_text;

class SaveCrash : public testing::ProjectTest {};

TEST_F(SaveCrash, KilledAtEveryStepOfASave) {
  std::string long_text(200000, 'x');
  const model::Book old_book = book_from(book_text());
  const model::Book new_book = book_from(book_text(R"({"kind":"paragraph","id":"p","runs":[{"text":")" +
                                                   long_text + R"("}]})" + "," + testing::playlist(1)));
  const fs::path folder = make_project("Crash", book_text());
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  auto save = [&] { return save_updated_member_book(folder, new_book).ok(); };
  const int steps = testing::count_steps([&] { save(); });
  ASSERT_GE(steps, 6);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    auto outcome = testing::run_killed_at(k, nullptr, save);
    EXPECT_TRUE(outcome.killed);
    auto loaded = load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    ASSERT_TRUE(loaded->book == old_book || loaded->book == new_book);
    (loaded->book == old_book ? old_seen : new_seen)++;
    // The manifest never claims the older version for a stored book with music once it was raised.
    if (loaded->manifest.version == "2") {
      EXPECT_EQ(loaded->book, new_book);
    }
    // No temporary is left where a reader would take it for a project file.
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_NE(entry.path().extension(), ".json.tmp");
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace
}  // namespace sorvel::persistence
