// The import commit killed at every step of its disk work: opening the book afterwards finishes
// or rolls back the transaction, so the book is whole (old or new, its pictures with it), and
// the staging folder the killed process held is swept at the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "src/import/import_commit.hpp"
#include "src/import/staging_folder.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/persistence/child_process.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace pt = sorvel::persistence::testing;

// Staging folders live in the temporary folder, which other tests running at the same time share:
// this test gets a temporary folder of its own, so the folders it counts are only its own.
class ImportCrash : public pt::ProjectTest {
 protected:
  void SetUp() override {
    pt::ProjectTest::SetUp();
    if (const char* previous = std::getenv("TMPDIR")) previous_tmpdir_ = previous;
    const fs::path own = root() / "tmp";
    fs::create_directories(own);
    ::setenv("TMPDIR", own.c_str(), 1);
  }
  void TearDown() override {
    if (previous_tmpdir_) {
      ::setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    pt::ProjectTest::TearDown();
  }

 private:
  std::optional<std::string> previous_tmpdir_;
};

TEST_F(ImportCrash, KilledAtEveryStepTheBookIsOldOrNewAndNothingIsLeftBehind) {
  const fs::path folder = make_project("Crash");
  const fs::path saved = root() / "saved";
  fs::copy(folder, saved, fs::copy_options::recursive);
  const model::Book old_book = persistence::load_project(folder)->book;

  // The merged book: one more chapter with a picture.
  model::ImageAsset picture;
  picture.id = "9b2f0c4e-0000-4000-8000-000000000001";
  picture.filename = "9b2f0c4e.png";
  picture.mime_type = "image/png";
  model::Book new_book = old_book;
  model::Chapter chapter;
  chapter.id = "imported-chapter";
  chapter.title = "Imported";
  model::ImageNode image;
  image.id = "imported-image";
  image.asset_id = picture.id;
  chapter.nodes.emplace_back(image);
  new_book.sections.emplace_back(chapter);
  new_book.assets.push_back(picture);
  const fs::path staged = root() / "staged";
  fs::create_directories(staged);
  std::ofstream(staged / picture.filename, std::ios::binary) << std::string(5000, 'p');

  auto commit = [&] {
    auto staging = StagingFolder::create();  // held by the child until it dies
    auto baseline = read_import_baseline(folder.string());
    if (!staging || !baseline) return false;
    return commit_import_transaction(*baseline, staged, {picture}, new_book, "pre-import").ok();
  };
  auto stage_folders = [] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
      if (entry.path().filename().string().rfind("sorvel-manuscript-stage-", 0) == 0)
        names.insert(entry.path().filename().string());
    return names;
  };
  (void)sweep_stale_staging_folders();
  const auto held_elsewhere = stage_folders();  // a running Sorvel's own preparations
  const int steps = pt::count_steps([&] { commit(); });
  ASSERT_GE(steps, 4);
  int old_seen = 0, new_seen = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(folder);
    fs::copy(saved, folder, fs::copy_options::recursive);
    EXPECT_TRUE(pt::run_killed_at(k, nullptr, commit).killed);

    // The next start: stale staging folders go, and opening the book settles the transaction.
    (void)sweep_stale_staging_folders();
    for (const auto& name : stage_folders()) EXPECT_TRUE(held_elsewhere.count(name)) << name;
    auto loaded = persistence::load_project(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    EXPECT_FALSE(fs::exists(folder / ".manuscript-import-transaction"));
    const bool is_new = loaded->book == new_book;
    ASSERT_TRUE(is_new || loaded->book == old_book);
    (is_new ? new_seen : old_seen)++;
    const fs::path file = folder / loaded->manifest.assets_dir / picture.filename;
    if (is_new) {
      EXPECT_EQ(pt::read_text(file), std::string(5000, 'p'));
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace
}  // namespace sorvel::importers
