// The per-format loop of a release: every format gets its result and its progress record, and a
// failing product never ends the loop; a pending recovery refuses the whole loop before any
// product. The pack around it: its dated folder, made also for a preset without products.
#include "src/commands/release/release_formats.hpp"

#include <gtest/gtest.h>

#include "src/commands/release/release_pack.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::commands {
namespace {

using model::ReleaseFormat;

class ReleaseFormats : public persistence::testing::TempFolderTest {
 protected:
  std::filesystem::path project() {
    const auto project = root() / "Novel";
    std::filesystem::create_directories(project / "exports" / "pack");
    return project;
  }
  // A book folder whose interrupted manuscript import refuses every output inside it.
  std::filesystem::path pending_project() {
    const auto folder = project();
    persistence::testing::write_text(folder / ".manuscript-import-transaction", "{}");
    return folder;
  }
  std::vector<ReleaseProgress> seen;
  ProgressSink sink() {
    return [this](const ReleaseProgress& record) { seen.push_back(record); };
  }
};

TEST_F(ReleaseFormats, NoFormatsExportNothingAndReportNothing) {
  const auto folder = project();
  const auto results =
      export_release_artifacts(model::Book{}, folder, model::ReleasePreset{}, folder / "exports" / "pack", sink());
  ASSERT_TRUE(results) << results.error();
  EXPECT_TRUE(results->empty());
  EXPECT_TRUE(seen.empty());
}

// A book without sections fails as every EPUB; each failure is its own result and record.
TEST_F(ReleaseFormats, EachFailedFormatIsRecordedAndTheLoopGoesOn) {
  const auto folder = project();
  const model::ReleasePreset preset{"", {ReleaseFormat::kobo_epub, ReleaseFormat::kobo_epub}, false};
  const auto results = export_release_artifacts(model::Book{}, folder, preset, folder / "exports" / "pack", sink());
  ASSERT_TRUE(results) << results.error();
  ASSERT_EQ(results->size(), 2u);
  ASSERT_EQ(seen.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*results)[i].artifact, "kobo_epub");
    EXPECT_FALSE((*results)[i].ok);
    EXPECT_FALSE((*results)[i].path_or_error.empty());
    EXPECT_EQ(seen[i].artifact, "kobo_epub");
    EXPECT_EQ(seen[i].index, i);
    EXPECT_EQ(seen[i].total, 2u);
    EXPECT_FALSE(seen[i].ok);
  }
}

TEST_F(ReleaseFormats, APendingRecoveryRefusesTheWholeLoopBeforeAnyProduct) {
  const auto folder = pending_project();
  const model::ReleasePreset preset{"", {ReleaseFormat::kobo_epub}, false};
  const auto results = export_release_artifacts(model::Book{}, folder, preset, folder / "exports" / "pack", sink());
  ASSERT_FALSE(results);
  EXPECT_FALSE(results.error().empty());
  EXPECT_TRUE(seen.empty());
}

// A preset without products still makes its dated folder and answers an empty list; the same name
// again takes "-2", and a name with nothing to slug is named "release".
TEST_F(ReleaseFormats, APackWithoutFormatsMakesItsDatedFolder) {
  const auto folder = root() / "Novel.bookproj";
  std::filesystem::create_directories(folder);
  const std::string date = exporting::utc_date_text();
  for (const char* name : {"Launch Day", "Launch Day", "?!"}) {
    auto pack = build_release_pack(model::Book{}, folder, model::ReleasePreset{name, {}, false}, sink());
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_TRUE(pack->empty());
  }
  for (const std::string made : {"-launch-day", "-launch-day-2", "-release"})
    EXPECT_TRUE(std::filesystem::is_directory(folder / "exports" / (date + made))) << made;
}

// The pack reports each product to the progress callback it is given, as the loop made it.
TEST_F(ReleaseFormats, APackReportsEachProductToTheCallbackItIsGiven) {
  const auto folder = root() / "Novel.bookproj";
  std::filesystem::create_directories(folder);
  const model::ReleasePreset preset{"Launch", {ReleaseFormat::kobo_epub, ReleaseFormat::generic_epub}, false};
  auto pack = build_release_pack(model::Book{}, folder, preset, sink());
  ASSERT_TRUE(pack) << pack.error();
  ASSERT_EQ(pack->size(), 2u);
  ASSERT_EQ(seen.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i].artifact, (*pack)[i].artifact);
    EXPECT_EQ(seen[i].ok, (*pack)[i].ok);
    EXPECT_EQ(seen[i].index, i);
    EXPECT_EQ(seen[i].total, 2u);
  }
}

// The package body: the retailer's formats, then the sheet and the checklist, every report with
// one total for all of them and its index in the package.
TEST_F(ReleaseFormats, APublishingPackageCountsItsTextFilesWithItsFormats) {
  const auto folder = root() / "Novel.bookproj";
  std::filesystem::create_directories(folder);
  const struct {
    model::Retailer retailer;
    std::vector<std::string> artifacts;
  } cases[] = {
      {model::Retailer::ingramspark, {"print_pdf", "metadata_sheet", "checklist"}},
      {model::Retailer::kdp, {"kindle_epub", "print_pdf", "metadata_sheet", "checklist"}},
  };
  for (const auto& c : cases) {
    seen.clear();
    auto package = write_publish_package(model::Book{}, folder, c.retailer, "", "- cover", std::nullopt, sink());
    ASSERT_TRUE(package) << package.error();
    EXPECT_TRUE(std::filesystem::path(package->folder).filename().string().starts_with(exporting::utc_date_text() +
                                                                                     "-publish-"))
        << package->folder;
    ASSERT_EQ(package->artifacts.size(), c.artifacts.size());
    ASSERT_EQ(seen.size(), c.artifacts.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(package->artifacts[i].artifact, c.artifacts[i]);
      EXPECT_EQ(seen[i].artifact, c.artifacts[i]);
      EXPECT_EQ(seen[i].index, i);
      EXPECT_EQ(seen[i].total, c.artifacts.size());
    }
    EXPECT_EQ(persistence::testing::read_text(std::filesystem::path(package->folder) / "metadata-sheet.txt"), "");
  }
}

// The press label goes into the checklist's first heading line, or becomes a heading of its own.
TEST_F(ReleaseFormats, APressLabelIsWorkedIntoTheChecklist) {
  const auto folder = root() / "Novel.bookproj";
  std::filesystem::create_directories(folder);
  const struct {
    std::string checklist;
    std::optional<std::string> label;
    std::string written;
  } cases[] = {
      {"# Launch\n- cover", " Spring list ", "# Launch \u00b7 Spring list\n- cover"},
      {"# Launch", "Spring list", "# Launch \u00b7 Spring list"},
      {"- cover", "Spring list", "# Spring list\n\n- cover"},
      {"\n# Launch", "Spring list", "# Spring list\n\n\n# Launch"},
      {"# Launch\n- cover", " \u00a0", "# Launch\n- cover"},
      {"# Launch\n- cover", std::nullopt, "# Launch\n- cover"},
  };
  for (const auto& c : cases) {
    auto package = write_publish_package(model::Book{}, folder, model::Retailer::d2d, "", c.checklist, c.label, sink());
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(persistence::testing::read_text(std::filesystem::path(package->folder) / "CHECKLIST.md"), c.written)
        << c.checklist;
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
