// The recovery folder of a book after repeated cloud updates: only the newest recovery copies
// (with their records) and set-aside folders stay, and no staging container outlives its swap.
#include <gtest/gtest.h>

#include "src/persistence/cloud/archive/cloud_archive.hpp"
#include "src/persistence/cloud/archive/cloud_fingerprint.hpp"
#include "src/persistence/cloud/update/cloud_swap.hpp"
#include "tests/cloud/cloud_book_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
namespace ca = sorvel::persistence::cloud_archive;
namespace cu = sorvel::persistence::cloud_update;

class CloudRecoveryCopies : public CloudBookTest {};

TEST_F(CloudRecoveryCopies, OnlyTheNewestCopiesStayAfterEachUpdate) {
  const fs::path recovery = book_.parent_path() / ".sorvel-cloud-backups";
  for (int i = 0; i < 5; ++i) {
    const fs::path other = root() / ("version-" + std::to_string(i)) / book_.filename();
    fs::create_directories(other.parent_path());
    fs::copy(book_, other, fs::copy_options::recursive);
    write_text(other / "notes" / "ideas.txt", "Version " + std::to_string(i) + "\n");
    const fs::path zip = root() / ("version-" + std::to_string(i) + ".zip");
    ASSERT_TRUE(ca::write_cloud_archive(other, zip).ok());
    auto fingerprint = ca::local_book_fingerprint(book_);
    ASSERT_TRUE(fingerprint.ok());
    if (i == 3)  // set-aside folders of earlier interrupted swaps
      for (int k = 0; k < 5; ++k) {
        fs::path folder = *fs::directory_iterator(recovery);
        fs::create_directories(
            folder.parent_path() / folder.filename() /
            ("interrupted-0000000" + std::to_string(k) + "-0000-4000-8000-000000000000.bookproj"));
      }
    auto replaced = cu::replace_local_book(book_, zip, project_id(), *fingerprint, "pre-cloud-update");
    ASSERT_TRUE(replaced.ok()) << replaced.error();
    EXPECT_EQ(read_text(book_ / "notes" / "ideas.txt"), "Version " + std::to_string(i) + "\n");
    if (i > 0) {
      EXPECT_EQ(read_text(replaced->backup_path / "notes" / "ideas.txt"),
                "Version " + std::to_string(i - 1) + "\n");
    }
  }
  const fs::path folder = *fs::directory_iterator(recovery);
  int copies = 0, records = 0, staging = 0, interrupted = 0, other = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("staging-", 0) == 0)
      ++staging;
    else if (name.rfind("interrupted-", 0) == 0)
      ++interrupted;
    else if (entry.path().extension() == ".bookproj")
      ++copies;
    else if (entry.path().extension() == ".json")
      ++records;
    else
      ++other;
  }
  EXPECT_EQ(copies, static_cast<int>(cu::kKeptRecoveryCopies));
  EXPECT_EQ(records, static_cast<int>(cu::kKeptRecoveryCopies));
  EXPECT_EQ(interrupted, static_cast<int>(cu::kKeptRecoveryCopies));
  EXPECT_EQ(staging, 0);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace sorvel::persistence::testing
