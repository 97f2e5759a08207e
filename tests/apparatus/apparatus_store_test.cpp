// The apparatus file's store on a real folder: saving and reading back, a damaged file set
// aside or reported, and a newer release's file never saved over.
#include "src/persistence/apparatus/apparatus_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

class ApparatusStore : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = fs::temp_directory_path() /
               ("sorvel-apparatus-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(project_);
    fs::create_directories(project_);
  }
  void TearDown() override { fs::remove_all(project_); }

  void store(const std::string& text) { std::ofstream(project_ / kApparatusFile, std::ios::binary) << text; }
  std::string stored() { return test_support::slurp(project_ / kApparatusFile); }

  fs::path project_;
};

TEST_F(ApparatusStore, SavesAndReadsBack) {
  EXPECT_TRUE(peek_apparatus_file(project_).value() == model::ApparatusFile{});
  model::ApparatusFile a;
  a.style = model::CitationStyle::Mla;
  a.citations.push_back({"c", "s", "12", std::nullopt, std::nullopt, std::nullopt, true});
  ASSERT_TRUE(save_apparatus_file(project_, a).ok());
  EXPECT_EQ(stored(), model::write_apparatus_json(a));
  EXPECT_TRUE(peek_apparatus_file(project_).value() == a);
  EXPECT_TRUE(load_apparatus_file(project_) == a);
}

TEST_F(ApparatusStore, DamagedFileIsReportedOrSetAside) {
  store("{\"version\": 2, \"style\": \"Chicago\"}");
  auto peeked = peek_apparatus_file(project_);
  ASSERT_FALSE(peeked.ok());
  EXPECT_EQ(peeked.error().rfind("Could not read apparatus.json: unknown variant `Chicago`", 0), 0u)
      << peeked.error();
  EXPECT_TRUE(fs::exists(project_ / kApparatusFile));

  EXPECT_TRUE(load_apparatus_file(project_) == model::ApparatusFile{});
  EXPECT_FALSE(fs::exists(project_ / kApparatusFile));
  EXPECT_EQ(test_support::slurp(project_ / kCorruptApparatusFile),
            "{\"version\": 2, \"style\": \"Chicago\"}");
}

TEST_F(ApparatusStore, FileThatIsNotTextIsLeftWhereItIs) {
  store("{\"version\": 2, \"style\": \"\xFF\"}");
  EXPECT_TRUE(load_apparatus_file(project_) == model::ApparatusFile{});
  EXPECT_TRUE(fs::exists(project_ / kApparatusFile));
  EXPECT_FALSE(fs::exists(project_ / kCorruptApparatusFile));
}

// Saving never writes over a stored file it cannot read: the damaged file is set aside first (an
// earlier damaged copy moving on to a numbered name), and when it cannot be, the save is refused
// and the files stay byte for byte.
TEST_F(ApparatusStore, SaveSetsADamagedFileAsideOrRefuses) {
  model::ApparatusFile a;
  a.style = model::CitationStyle::Mla;
  for (const std::string& damaged : {std::string("{\"version\": 2, \"style\": \"Chicago\"}"),
                                    std::string("{\"version\": 2, \"style\": \"\xFF\"}")}) {
    fs::remove(project_ / kCorruptApparatusFile);
    store(damaged);
    ASSERT_TRUE(save_apparatus_file(project_, a).ok());
    EXPECT_EQ(test_support::slurp(project_ / kCorruptApparatusFile), damaged);
    EXPECT_EQ(stored(), model::write_apparatus_json(a));
  }

  // A second and a third damaged file: each earlier copy is kept under the next free number, and
  // the save goes ahead every time. A load sets a damaged file aside the same way.
  const std::string older = test_support::slurp(project_ / kCorruptApparatusFile);
  store("{broken");
  ASSERT_TRUE(save_apparatus_file(project_, a).ok());
  EXPECT_EQ(stored(), model::write_apparatus_json(a));
  EXPECT_EQ(test_support::slurp(project_ / kCorruptApparatusFile), "{broken");
  EXPECT_EQ(test_support::slurp(project_ / "apparatus.corrupt-2.json"), older);
  store("{broken again");
  EXPECT_EQ(load_apparatus_file(project_), model::ApparatusFile{});
  EXPECT_FALSE(fs::exists(project_ / kApparatusFile));
  EXPECT_EQ(test_support::slurp(project_ / kCorruptApparatusFile), "{broken again");
  EXPECT_EQ(test_support::slurp(project_ / "apparatus.corrupt-2.json"), older);
  EXPECT_EQ(test_support::slurp(project_ / "apparatus.corrupt-3.json"), "{broken");
  store("{broken");

  // An interrupted operation pending in the folder: the damaged file is not moved either.
  fs::remove(project_ / kCorruptApparatusFile);
  std::ofstream(project_ / ".manuscript-import-transaction") << "{}";
  EXPECT_FALSE(save_apparatus_file(project_, a).ok());
  EXPECT_EQ(load_apparatus_file(project_), model::ApparatusFile{});
  EXPECT_EQ(stored(), "{broken");
  EXPECT_FALSE(fs::exists(project_ / kCorruptApparatusFile));
}

TEST_F(ApparatusStore, OlderFilesAreUpgradedInMemoryOnly) {
  const std::string v1 = R"({"version": 1, "permissions": [{"id": "p", "rightsHolder": "Estate"}]})";
  store(v1);
  const model::ApparatusFile loaded = load_apparatus_file(project_);
  EXPECT_EQ(loaded.version, 2u);
  ASSERT_EQ(loaded.rights.size(), 1u);
  EXPECT_EQ(loaded.rights[0].counterparty, "Estate");
  EXPECT_EQ(stored(), v1);
}

// A file written by a newer release keeps whatever that release added: saving over it is
// refused with a sentence, and the file stays byte for byte.
TEST_F(ApparatusStore, NewerReleasesFileIsNeverSavedOver) {
  const std::string newer = R"({"version": 3, "sources": [], "footnoteRules": {"keep": true}})";
  store(newer);
  const model::ApparatusFile loaded = load_apparatus_file(project_);
  EXPECT_EQ(loaded.version, 3u);

  model::ApparatusFile edited = loaded;
  edited.permissions_enabled = true;
  auto refused = save_apparatus_file(project_, edited);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "The apparatus was not saved: apparatus.json was written by a newer release of Sorvel (format "
            "version 3), "
            "and saving it here would drop what that release added. Update Sorvel to edit it.");
  // Even as a current-version record, it does not replace the newer file.
  edited.version = 2;
  EXPECT_FALSE(save_apparatus_file(project_, edited).ok());
  EXPECT_EQ(stored(), newer);
}

// The record is written as it comes, whatever version it names: only the file it replaces can
// stop a save.
TEST_F(ApparatusStore, TheRecordIsWrittenAsGiven) {
  const struct {
    std::uint32_t version;
    std::string stored;  // empty: no file yet
  } cases[] = {{3, ""}, {3, R"({"version": 2})"}, {1, R"({"version": 2})"}, {0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " over " + c.stored);
    fs::remove(project_ / kApparatusFile);
    if (!c.stored.empty()) store(c.stored);
    model::ApparatusFile record;
    record.version = c.version;
    record.permissions_enabled = true;
    auto saved = save_apparatus_file(project_, record);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(stored(), model::write_apparatus_json(record));
  }
}

TEST_F(ApparatusStore, ImportedSourcesSkipKnownCitekeysAndTakeFreeIds) {
  const auto source = [](const char* id, const char* citekey) {
    model::Source s;
    s.id = id;
    s.citekey = citekey;
    return s;
  };
  // Nothing added: nothing written.
  auto none = update_apparatus_locked(project_, {});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(fs::exists(project_ / kApparatusFile));

  auto first = update_apparatus_locked(
      project_, {source("a", " Smith2020 "), source("b", "smith2020"), source("a", ""), source("c", "")});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->added, 3u);
  EXPECT_EQ(first->duplicates, 1u);
  const auto& sources = first->apparatus.sources;
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].id, "a");
  EXPECT_EQ(sources[1].id.size(), 36u);  // "a" was taken: a new id
  EXPECT_EQ(sources[2].id, "c");         // empty citekeys are never duplicates
  EXPECT_TRUE(load_apparatus_file(project_) == first->apparatus);

  const std::string before = stored();
  auto again = update_apparatus_locked(project_, {source("z", "SMITH2020")});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->added, 0u);
  EXPECT_EQ(again->duplicates, 1u);
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace sorvel::persistence
