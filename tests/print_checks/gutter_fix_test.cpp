// The gutter fix on a saved project, with a stand-in typesetter that reports a chosen page
// count: margins raised in both copies after a snapshot, nothing written when they suffice,
// and the refusal of a book whose active style profile is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/book/book.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/support/files.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

// Runs the gutter fix on project folders in a temporary directory, with the page count supplied by
// a typesetter that reports pages_. A test builds a folder with project(), runs the fix on its
// path, then compares the returned book with what is on disk. The typesetter is registered
// globally, so SetUp installs it and TearDown clears it; one test clears it earlier to see the
// error of a book that cannot be measured.
class GutterFix : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string
    // that outlives the call. The canonical form resolves symbolic links in the temporary path.
    std::string pattern = (fs::temp_directory_path() / "sorvel-gutter-XXXXXX").string();
    root_ = fs::canonical(::mkdtemp(pattern.data()));
    domain::set_book_typesetter(
        [this](const model::Book&, const fs::path&, const domain::EarlierFolios&, const domain::ExportMark&) {
          domain::TypesetSummary run;
          // Read when the typesetter is called, not when it is registered, so a test can change
          // pages_ after SetUp and the next fix sees the new count.
          run.page_count = pages_;
          return Result<domain::TypesetSummary>(run);
        });
  }
  void TearDown() override {
    // The registered lambda holds this fixture's address, so it has to go before the fixture is
    // destroyed.
    domain::set_book_typesetter(nullptr);
    fs::remove_all(root_);
  }

  // A project whose active profile and print settings carry the margins.
  fs::path project(float inside, float outside, bool bleed = false, bool active_exists = true) {
    auto book = model::deserialize_book(sample_book_text());
    EXPECT_TRUE(book && !book->style_profiles.empty());
    // Only the active id is broken; the profiles stay in the book, so a refusal comes from the
    // failed lookup and not from an empty list.
    if (!active_exists) book->active_style_profile_id = "no-such-profile";
    // Every profile gets the margins, so the active one has them whichever it is.
    for (auto& profile : book->style_profiles) {
      profile.page_settings.margin_inside_in = inside;
      profile.page_settings.margin_outside_in = outside;
    }
    auto& print = book->export_settings.print;
    print.page_settings.margin_inside_in = inside;
    print.page_settings.margin_outside_in = outside;
    if (bleed) print.bleed = model::BleedSettings{true, 3.175f};
    // The counter gives each project of a test its own name under the shared root.
    auto made = persistence::create_project_folder(root_, "Gutter " + std::to_string(++count_), *book, false);
    EXPECT_TRUE(made);
    return made->folder;
  }
  // Returns a reference into the given book, which must outlive it and hold at least one profile,
  // because the first one is the fallback when no id matches.
  static const model::StyleProfile& active(const model::Book& book) {
    for (const auto& p : book.style_profiles)
      if (p.id == book.active_style_profile_id) return p;
    return book.style_profiles.front();
  }

  fs::path root_;
  std::uint32_t pages_ = 120;
  int count_ = 0;
};

TEST_F(GutterFix, RaisesShortMarginsInBothCopiesAfterASnapshot) {
  auto folder = project(0.3f, 0.2f);
  auto before = test_support::slurp(folder / "book.json");
  auto fixed = apply_gutter_fix_to_project(folder.string());
  ASSERT_TRUE(fixed) << fixed.error();
  // At 120 pages without bleed the inside margin rises from 0.3 to 0.375 and the outside from 0.2
  // to 0.25.
  EXPECT_EQ(active(*fixed).page_settings.margin_inside_in, 0.375f);
  EXPECT_EQ(active(*fixed).page_settings.margin_outside_in, 0.25f);
  EXPECT_EQ(fixed->export_settings.print.page_settings.margin_inside_in, 0.375f);

  auto saved = persistence::load_project(folder);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->book, *fixed);
  EXPECT_EQ(saved->styles.profiles, fixed->style_profiles);
  EXPECT_NE(test_support::slurp(folder / "book.json"), before);
  auto index = test_support::slurp(folder / "snapshots" / "index.json");
  EXPECT_NE(index.find("\"reason\": \"gutter-fix\""), std::string::npos) << index;
  std::size_t snapshots = 0;
  // Adds one for each name with the suffix; index.json in the same folder adds nothing.
  for (const auto& entry : fs::directory_iterator(folder / "snapshots"))
    snapshots += entry.path().string().ends_with("-gutter-fix.json.gz");
  EXPECT_EQ(snapshots, 1u);
}

// Only the print settings fall short: they are raised, the profile is kept, and the fix still
// snapshots, stamps the book and saves.
TEST_F(GutterFix, ShortPrintSettingsAloneAreRaisedAndSaved) {
  auto folder = project(0.5f, 0.3f);
  auto book = persistence::load_project(folder);
  ASSERT_TRUE(book);
  // Both copies start at a sufficient 0.5 and 0.3; lowering the inside margin of the print
  // settings alone makes the two copies disagree.
  book->book.export_settings.print.page_settings.margin_inside_in = 0.3f;
  // A stamp far in the past makes a new one recognisable however fast the test runs.
  book->book.updated_at = "2020-01-01T00:00:00Z";
  ASSERT_TRUE(persistence::save_project_files(folder, book->book, book->styles));
  auto fixed = apply_gutter_fix_to_project(folder.string());
  ASSERT_TRUE(fixed) << fixed.error();
  EXPECT_EQ(fixed->export_settings.print.page_settings.margin_inside_in, 0.375f);
  EXPECT_EQ(active(*fixed).page_settings.margin_inside_in, 0.5f);
  EXPECT_NE(fixed->updated_at, "2020-01-01T00:00:00Z");
  EXPECT_EQ(persistence::load_project(folder)->book, *fixed);
  EXPECT_TRUE(fs::exists(folder / "snapshots" / "index.json"));
}

TEST_F(GutterFix, LeavesSufficientMarginsAndWritesNothing) {
  // The second value is 0.00005 below the 0.375 minimum and still counts as sufficient, so a
  // rounding difference does not cause a rewrite.
  for (float inside : {0.5f, 0.37495f}) {
    auto folder = project(inside, 0.3f);
    auto before = test_support::slurp(folder / "book.json");
    auto fixed = apply_gutter_fix_to_project(folder.string());
    ASSERT_TRUE(fixed) << fixed.error();
    EXPECT_EQ(active(*fixed).page_settings.margin_inside_in, inside);
    EXPECT_EQ(test_support::slurp(folder / "book.json"), before);
    // The snapshot belongs to the write: with nothing to raise, not even its folder appears.
    EXPECT_FALSE(fs::exists(folder / "snapshots"));
  }
}

TEST_F(GutterFix, MinimumsFollowPagesAndBleedAndMissingProfileIsRefused) {
  // An inside margin of 0.5 would do at 120 pages, but 600 pages require 0.75. Bleed lifts the
  // outside minimum from 0.25 to 0.375, so 0.3 is short as well.
  pages_ = 600;
  auto folder = project(0.5f, 0.3f, true);
  auto fixed = apply_gutter_fix_to_project(folder.string());
  ASSERT_TRUE(fixed) << fixed.error();
  EXPECT_EQ(active(*fixed).page_settings.margin_inside_in, 0.75f);
  EXPECT_EQ(active(*fixed).page_settings.margin_outside_in, 0.375f);

  // Margins of 0.1 are short on both sides, so the unchanged file shows that the refusal comes
  // before any write to it.
  auto orphan = project(0.1f, 0.1f, false, false);
  auto before = test_support::slurp(orphan / "book.json");
  auto refused = apply_gutter_fix_to_project(orphan.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "No style profiles defined in this book");
  EXPECT_EQ(test_support::slurp(orphan / "book.json"), before);

  // This folder's margins were already raised above, yet the fix still fails: it needs the page
  // count before it can tell that nothing is to be done.
  domain::set_book_typesetter(nullptr);
  EXPECT_EQ(apply_gutter_fix_to_project(folder.string()).error(),
            "The print composition is not available in this build.");
}

}  // namespace
}  // namespace sorvel::commands
