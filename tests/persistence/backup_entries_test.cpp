// Backup folders are recognised by a book name, a timestamp whose ":" are written "-", and a
// manifest inside.
#include "src/persistence/snapshots/backup_entries.hpp"

#include <gtest/gtest.h>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

TEST(BackupEntries, TimestampedNames) {
  const struct {
    const char* folder;
    const char* name;  // nullptr: no timestamp
    const char* time;
  } cases[] = {
      {"Winter-2024-03-01T10-15-30Z", "Winter", "2024-03-01T10:15:30+00:00"},
      {"The-Long-Night-2024-03-01T10-15-30.5Z", "The-Long-Night", "2024-03-01T10:15:30.500+00:00"},
      {"W-2024-03-01T10-15-30.000Z", "W", "2024-03-01T10:15:30+00:00"},
      {"W-2024-03-01T10-15-30.1234+02-00", "W", "2024-03-01T10:15:30.123400+02:00"},
      {"-2024-03-01T10-15-30Z", "", "2024-03-01T10:15:30+00:00"},
      {"Winter_2024-03-01T10-15-30Z", nullptr, nullptr},
      {"Winter-2024-02-30T10-15-30Z", nullptr, nullptr},
      {"Winter-2024-03-01T10-15Z", nullptr, nullptr},
      {"Winter-2024-03-01T10-15-30", nullptr, nullptr},
      {"Winter", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto parsed = parse_timestamped_name(c.folder);
    if (c.name == nullptr) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, c.name);
    EXPECT_EQ(parsed->time, c.time);
  }
}

TEST(BackupEntries, ABackupHoldsARegularManifest) {
  const fs::path root = testing::make_temp_folder();
  const fs::path backup = root / "Winter-2024-03-01T10-15-30Z";
  fs::create_directories(backup);
  EXPECT_FALSE(backup_entry_from_dir_entry(backup));
  fs::create_directories(backup / "manifest.json");
  EXPECT_FALSE(backup_entry_from_dir_entry(backup));
  fs::remove(backup / "manifest.json");
  testing::write_text(root / "elsewhere.json", "{}");
  fs::create_symlink(root / "elsewhere.json", backup / "manifest.json");
  auto entry = backup_entry_from_dir_entry(backup);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Winter");
  EXPECT_EQ(entry->time, "2024-03-01T10:15:30+00:00");
  const fs::path unnamed = root / "Winter";
  fs::create_directories(unnamed);
  testing::write_text(unnamed / "manifest.json", "{}");
  EXPECT_FALSE(backup_entry_from_dir_entry(unnamed));
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::persistence
