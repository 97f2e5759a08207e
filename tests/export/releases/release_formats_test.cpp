// The per-format loop of a release: every format gets its result and its progress record, and a
// failing product never ends the loop.
#include "src/commands/release/release_formats.hpp"

#include <gtest/gtest.h>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::commands {
namespace {

using model::ReleaseFormat;

class ReleaseFormats : public persistence::testing::TempFolderTest {
 protected:
  // A book folder whose interrupted manuscript import refuses every output inside it.
  std::filesystem::path pending_project() {
    const auto project = root() / "Novel";
    std::filesystem::create_directories(project / "exports" / "pack");
    persistence::testing::write_text(project / ".manuscript-import-transaction", "{}");
    return project;
  }
  std::vector<ReleaseProgress> seen;
  ProgressSink sink() {
    return [this](const ReleaseProgress& record) { seen.push_back(record); };
  }
};

TEST_F(ReleaseFormats, NoFormatsExportNothingAndReportNothing) {
  const auto project = pending_project();
  const auto results = export_release_formats(model::Book{}, project, project / "exports" / "pack",
                                              model::ReleasePreset{}, "2026-01-02", sink());
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(seen.empty());
}

TEST_F(ReleaseFormats, EachFailedFormatIsRecordedAndTheLoopGoesOn) {
  const auto project = pending_project();
  const model::ReleasePreset preset{"", {ReleaseFormat::kobo_epub, ReleaseFormat::kobo_epub}, false};
  const auto results = export_release_formats(model::Book{}, project, project / "exports" / "pack", preset,
                                              "2026-01-02", sink());
  ASSERT_EQ(results.size(), 2u);
  ASSERT_EQ(seen.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].artifact, "kobo_epub");
    EXPECT_FALSE(results[i].ok);
    EXPECT_FALSE(results[i].path_or_error.empty());
    EXPECT_EQ(seen[i].artifact, "kobo_epub");
    EXPECT_EQ(seen[i].index, i);
    EXPECT_EQ(seen[i].total, 2u);
    EXPECT_FALSE(seen[i].ok);
  }
}

// The publishing package answers in one compact line, keys in their order and nothing left out.
TEST(PublishPackageReply, IsCompactWithEveryKeyInOrder) {
  EXPECT_EQ(write_publish_package_reply("/b/exports/p", {}), R"({"folder":"/b/exports/p","artifacts":[]})");
  EXPECT_EQ(write_publish_package_reply("a\"b", {{"kobo_epub", true, "/p.epub"}, {"checklist", false, "no"}}),
            R"({"folder":"a\"b","artifacts":[{"artifact":"kobo_epub","ok":true,"pathOrError":"/p.epub"},)"
            R"({"artifact":"checklist","ok":false,"pathOrError":"no"}]})");
}

}  // namespace
}  // namespace sorvel::commands
