// Apparatus snapshots on a real folder: unchanged content kept once, names from reasons, pruning
// by age, a lost index rebuilt from the file names, and restores that check before they change
// anything.
#include "src/persistence/apparatus/apparatus_snapshots.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/snapshots/snapshot_folder.hpp"
#include "tests/support/files.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class ApparatusSnapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = fs::temp_directory_path() / ("sorvel-snapshots-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(project_);
    fs::create_directories(project_);
  }
  void TearDown() override { fs::remove_all(project_); }

  model::ApparatusFile with_sources(int n) {
    model::ApparatusFile a;
    for (int i = 0; i < n; ++i) {
      model::Source s;
      s.id = "s" + std::to_string(i);
      a.sources.push_back(s);
    }
    return a;
  }
  fs::path folder() const { return project_ / kApparatusSnapshotsFolder; }

  fs::path project_;
};

TEST(SnapshotNames, SlugsHashesAndFileNames) {
  const std::pair<std::string, std::string> slugs[] = {
      {"Before: Big edit!!", "before-big-edit"},
      {"", "snapshot"},
      {"!!!", "snapshot"},
      {std::string(60, 'a'), std::string(40, 'a')},
      {"\u00dcn\u00efcode", "n-code"},
      {"pre-restore", "pre-restore"},
      // Lower-cased with Unicode's full mappings before the letters are picked.
      {"\u212aelvin", "kelvin"},
      {"\u0130stanbul", "i-stanbul"},
      {"AB\u212a", "abk"}};
  for (const auto& [reason, slug] : slugs) EXPECT_EQ(snapshot_slug(reason), slug) << reason;
  EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a_hex("a"), "af63dc4c8601ec8c");
  for (const char* bad : {"", "..", "a/b.json.gz", "a\\b.json.gz", "x.json"})
    EXPECT_FALSE(is_snapshot_file_name(bad)) << bad;
  EXPECT_TRUE(is_snapshot_file_name("2025-03-01T09-30-12.345Z-x.json.gz"));
}

TEST_F(ApparatusSnapshots, UnchangedContentIsKeptOnceAndListed) {
  EXPECT_FALSE(snapshot_apparatus(project_, "none").value().has_value());
  EXPECT_TRUE(list_apparatus_snapshots(project_).empty());
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(2)).ok());
  auto first = snapshot_apparatus(project_, "Before: Big edit!!").value();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->word_count, 2u);
  EXPECT_NE(first->file.find("-before-big-edit.json.gz"), std::string::npos);
  auto again = snapshot_apparatus(project_, "other").value();
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(list_apparatus_snapshots(project_), std::vector<model::SnapshotMeta>{*first});

  ASSERT_TRUE(save_apparatus_file(project_, with_sources(3)).ok());
  auto second = snapshot_apparatus(project_, "other").value();
  EXPECT_NE(second->file, first->file);
  EXPECT_EQ(list_apparatus_snapshots(project_).front(), *second);
}

// The point counts the apparatus's sources and its citations together.
TEST_F(ApparatusSnapshots, ThePointCountsSourcesAndCitations) {
  model::ApparatusFile apparatus = with_sources(3);
  for (int i = 0; i < 5; ++i) {
    model::Citation citation;
    citation.id = "c" + std::to_string(i);
    citation.source_id = "s0";
    apparatus.citations.push_back(citation);
  }
  ASSERT_TRUE(save_apparatus_file(project_, apparatus).ok());
  auto kept = snapshot_apparatus(project_, "series-rename").value();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->word_count, 8u);
}

// The folder may be a link the author made to keep the history elsewhere: snapshots are written
// through it, so the list reads them through it too.
TEST_F(ApparatusSnapshots, ALinkedFolderListsWhatWasKeptThroughIt) {
  const fs::path elsewhere = project_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, folder());
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(2)).ok());
  auto kept = snapshot_apparatus(project_, "linked").value();
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(fs::exists(elsewhere / kept->file));
  EXPECT_EQ(list_apparatus_snapshots(project_), std::vector<model::SnapshotMeta>{*kept});
}

TEST_F(ApparatusSnapshots, DamagedFileIsNeverKept) {
  // Text that is not JSON does not parse; bytes that are not UTF-8 cannot be read as its text.
  const std::pair<std::string, std::string> rows[] = {
      {"{", "The saved apparatus could not be read, so no snapshot was taken."},
      {"{\"sources\":[\"\xff\xfe\"]}", "Could not read the saved apparatus, so no snapshot was taken."}};
  for (const auto& [bytes, error] : rows) {
    std::ofstream(project_ / kApparatusFile, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(snapshot_apparatus(project_, "x").error(), error);
    EXPECT_FALSE(fs::exists(folder()));
  }
}

TEST_F(ApparatusSnapshots, SameMillisecondGetsACounter) {
  const SnapshotTime now = time_point_cast<milliseconds>(sys_days(2025y / March / 1) + 9h);
  auto a = write_snapshot(folder(), "one", 0, "r", now).value();
  auto b = write_snapshot(folder(), "two", 0, "r", now).value();
  EXPECT_EQ(a.file, "2025-03-01T09-00-00.000Z-r.json.gz");
  EXPECT_EQ(b.file, "2025-03-01T09-00-00.000Z-r-2.json.gz");
  EXPECT_EQ(a.created_at, "2025-03-01T09:00:00+00:00");
}

TEST_F(ApparatusSnapshots, PruningKeepsRecentThenOnePerDayThenOnePerWeek) {
  const SnapshotTime now = time_point_cast<milliseconds>(sys_days(2025y / March / 20) + 12h);
  int n = 0;
  const auto at = [&](SnapshotTime t) {
    return write_snapshot(folder(), "v" + std::to_string(n++), 0, "s", t).value();
  };
  // Five days ago, three on one UTC day; then 47, 10 and 1 hours ago.
  auto d1 = at(now - days(5) - 3h), d2 = at(now - days(5) - 2h), d3 = at(now - days(5) - 1h);
  auto h47 = at(now - 47h), h10 = at(now - 10h), h1 = at(now - 1h);
  auto fresh = at(now);
  std::vector<std::string> kept;
  for (const auto& m : read_snapshot_index(folder())) kept.push_back(m.file);
  EXPECT_EQ(kept, (std::vector<std::string>{fresh.file, h1.file, h10.file, h47.file, d3.file}));
  EXPECT_FALSE(fs::exists(folder() / d1.file));
  EXPECT_FALSE(fs::exists(folder() / d2.file));
  EXPECT_TRUE(fs::exists(folder() / d3.file));
}

TEST_F(ApparatusSnapshots, NoMoreThanTwoHundred) {
  const SnapshotTime now = time_point_cast<milliseconds>(sys_days(2025y / March / 20) + 12h);
  model::SnapshotMeta oldest;
  for (int i = 200; i >= 0; --i) {
    auto m = write_snapshot(folder(), "v" + std::to_string(i), 0, "s", now - minutes(i)).value();
    if (i == 200) oldest = m;
  }
  auto list = read_snapshot_index(folder());
  EXPECT_EQ(list.size(), 200u);
  EXPECT_NE(list.back().file, oldest.file);
  EXPECT_FALSE(fs::exists(folder() / oldest.file));
}

TEST_F(ApparatusSnapshots, LostIndexIsRebuiltFromFileNames) {
  const SnapshotTime now =
      time_point_cast<milliseconds>(sys_days(2025y / March / 1) + 9h + 30min + 12s + 345ms);
  auto kept = write_snapshot(folder(), "x", 3, "Big edit", now).value();
  fs::remove(folder() / "index.json");
  std::ofstream(folder() / "stray.json.gz") << "x";
  auto list = read_snapshot_index(folder());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].file, kept.file);
  EXPECT_EQ(list[0].reason, "big-edit");
  EXPECT_EQ(list[0].created_at, "2025-03-01T09:30:12.345+00:00");
  EXPECT_EQ(list[0].content_hash, "");
  EXPECT_EQ(list[1].reason, "snapshot");
  EXPECT_EQ(list[1].created_at, "");
  EXPECT_TRUE(fs::exists(folder() / "index.json"));
}

// An index written without "contentHash" (object or four-element positional form) is the index:
// read as it is, reasons and word counts kept, never rebuilt from the file names.
TEST_F(ApparatusSnapshots, AnIndexWithoutContentHashesIsReadAsItIs) {
  fs::create_directories(folder());
  const std::string index = R"([
  {"file": "2025-03-01T09-00-00.000Z-mine-one.json.gz", "reason": "Mine one", "createdAt": "2025-03-01T09:00:00+00:00", "wordCount": 42},
  ["2025-03-01T08-00-00.000Z-older.json.gz", "Older one", "2025-03-01T08:00:00+00:00", 7]
])";
  std::ofstream(folder() / "index.json") << index;
  auto list = read_snapshot_index(folder());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].reason, "Mine one");
  EXPECT_EQ(list[0].word_count, 42u);
  EXPECT_EQ(list[0].content_hash, "");
  EXPECT_EQ(list[1].reason, "Older one");
  EXPECT_EQ(list[1].word_count, 7u);
  EXPECT_EQ(test_support::slurp(folder() / "index.json"), index);
  // A positional record shorter than four is still refused, and the index rebuilt.
  std::ofstream(folder() / "index.json") << R"([["a.json.gz", "r", "2025-03-01T08:00:00+00:00"]])";
  EXPECT_TRUE(read_snapshot_index(folder()).empty());
}

// A record's time is its "createdAt" at any offset, else the time its file name holds; a name of
// 24 bytes or fewer before ".json.gz" holds none.
TEST_F(ApparatusSnapshots, RecordsAreOrderedAndPrunedByCreatedAtOrTheirFileName) {
  fs::create_directories(folder());
  std::ofstream(folder() / "index.json") << R"([
  {"file": "a.json.gz", "reason": "no time", "createdAt": "", "wordCount": 0},
  {"file": "b.json.gz", "reason": "10:30 UTC", "createdAt": "2025-03-01T12:30:00+02:00", "wordCount": 0},
  {"file": "2025-03-01T11-00-00.000Z-c.json.gz", "reason": "11:00 from the name", "createdAt": "", "wordCount": 0},
  {"file": "d.json.gz", "reason": "10:00 UTC", "createdAt": "2025-03-01T05:00:00.5-05:00", "wordCount": 0}
])";
  std::vector<std::string> order;
  for (const auto& m : read_snapshot_index(folder())) order.push_back(m.reason);
  EXPECT_EQ(order, (std::vector<std::string>{"11:00 from the name", "10:30 UTC", "10:00 UTC", "no time"}));

  // Five days later the name-dated record shares its UTC day with the two others and is the newest
  // of that day, so it is the one kept.
  const SnapshotTime later = time_point_cast<milliseconds>(sys_days(2025y / March / 6) + 12h);
  auto fresh = write_snapshot(folder(), "new", 0, "s", later).value();
  order.clear();
  for (const auto& m : read_snapshot_index(folder())) order.push_back(m.reason);
  EXPECT_EQ(order, (std::vector<std::string>{"s", "11:00 from the name", "no time"}));

  fs::remove(folder() / "index.json");
  for (const char* name : {"2025-03-01T11-00-00.000Z.json.gz", "2025-03-01T11-00-00.000Z-x.json.gz"})
    std::ofstream(folder() / name) << "x";
  for (const auto& m : read_snapshot_index(folder())) {
    if (m.file == "2025-03-01T11-00-00.000Z.json.gz") {
      EXPECT_EQ(m.created_at, "");
      EXPECT_EQ(m.reason, "snapshot");
    }
    if (m.file == "2025-03-01T11-00-00.000Z-x.json.gz") {
      EXPECT_EQ(m.created_at, "2025-03-01T11:00:00+00:00");
    }
  }
}

TEST_F(ApparatusSnapshots, RestoreChecksFirstAndKeepsThePreviousContent) {
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(1)).ok());
  const std::string old_text = test_support::slurp(project_ / kApparatusFile);
  auto old_snapshot = snapshot_apparatus(project_, "old").value();
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(2)).ok());
  const std::string new_text = test_support::slurp(project_ / kApparatusFile);

  for (const char* bad : {"../apparatus.json", "a/b.json.gz", "x.json", ""})
    EXPECT_EQ(restore_apparatus_snapshot(project_, bad).error(), "That snapshot name is not valid.") << bad;
  // A name the folder cannot hold, and a link that leads nowhere, are not there either.
  fs::create_symlink(project_ / "nowhere", folder() / "dangling.json.gz");
  for (const std::string& gone :
       {std::string("gone.json.gz"), std::string(300, 'a') + ".json.gz", std::string("dangling.json.gz"),
        std::string("a\0b.json.gz", 11), std::string(".json.gz")})
    EXPECT_EQ(restore_apparatus_snapshot(project_, gone).error(),
              "That snapshot could not be found. It may have been removed.")
        << gone;
  std::ofstream(folder() / "plain.json.gz") << "not gzip";
  EXPECT_EQ(restore_apparatus_snapshot(project_, "plain.json.gz").error(),
            "This snapshot appears to be damaged and cannot be restored. Your current apparatus has not been "
            "changed.");
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), new_text);
  EXPECT_EQ(list_apparatus_snapshots(project_).size(), 1u) << "no pre-restore snapshot for a refused restore";

  // A backslash belongs to the file's own name: the copy restores like any other.
  fs::copy_file(folder() / old_snapshot->file, folder() / "old\\copy.json.gz");
  auto copied = restore_apparatus_snapshot(project_, "old\\copy.json.gz");
  ASSERT_TRUE(copied.ok()) << copied.error();
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), old_text);
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(2)).ok());

  auto restored = restore_apparatus_snapshot(project_, old_snapshot->file);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->sources.size(), 1u);
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), old_text);
  auto list = list_apparatus_snapshots(project_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front().reason, "pre-restore");
  EXPECT_EQ(gunzip_snapshot(test_support::slurp(folder() / list.front().file)).value(), new_text);
}

// A restore never writes over an apparatus it could not keep a copy of first; a damaged one,
// which no snapshot keeps, is set aside as a corrupt copy and the restore goes on.
TEST_F(ApparatusSnapshots, RestoreStopsWhenTheCurrentApparatusCannotBeKept) {
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(1)).ok());
  auto old_snapshot = snapshot_apparatus(project_, "old").value();
  const std::string old_text = test_support::slurp(project_ / kApparatusFile);
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(2)).ok());
  const std::string new_text = test_support::slurp(project_ / kApparatusFile);
  // An index that cannot be written makes every new snapshot fail.
  fs::remove(folder() / "index.json");
  fs::create_directories(folder() / "index.json/held");

  auto refused = restore_apparatus_snapshot(project_, old_snapshot->file);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(
      refused.error(),
      "The apparatus was not restored, because a safety copy of the current apparatus could not be kept "
      "(The snapshot index could not be written to disk.). Your current apparatus has not been changed.");
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), new_text);

  // Damaged, with an earlier damaged copy already set aside: both are kept.
  std::ofstream(project_ / kCorruptApparatusFile) << "{earlier";
  for (const std::string damaged : {"{damaged", "{\"version\": 2, \"style\": \"\xFF\"}"}) {
    SCOPED_TRACE(damaged);
    std::ofstream(project_ / kApparatusFile, std::ios::trunc) << damaged;
    auto restored = restore_apparatus_snapshot(project_, old_snapshot->file);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), old_text);
    EXPECT_EQ(test_support::slurp(project_ / kCorruptApparatusFile), damaged);
  }
  EXPECT_EQ(test_support::slurp(project_ / "apparatus.corrupt-2.json"), "{earlier");
  EXPECT_EQ(test_support::slurp(project_ / "apparatus.corrupt-3.json"), "{damaged");

  // A damaged one that may not be moved, as an interrupted operation is pending there, stops it.
  std::ofstream(project_ / kApparatusFile, std::ios::trunc) << "{held";
  std::ofstream(project_ / ".manuscript-import-transaction") << "{}";
  auto held = restore_apparatus_snapshot(project_, old_snapshot->file);
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(
      held.error().rfind("The apparatus was not restored, because the current apparatus is damaged and could "
                         "not be set aside as apparatus.corrupt.json (",
                         0),
      0u)
      << held.error();
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), "{held");
}

// A snapshot file larger than any stored record still restores: a gzip stream whose header
// carries a comment past the 64 MB read for a record.
TEST_F(ApparatusSnapshots, ASnapshotLargerThanARecordRestores) {
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(3)).ok());
  const std::string text = test_support::slurp(project_ / kApparatusFile);
  std::string packed = gzip_bytes(text).value();
  packed[3] = static_cast<char>(packed[3] | 0x10);  // FCOMMENT
  packed.insert(10, std::string(size_cap(FileKind::Record) + 1, 'c') + '\0');
  fs::create_directories(folder());
  std::ofstream(folder() / "large.json.gz", std::ios::binary) << packed;
  packed.clear();
  ASSERT_TRUE(save_apparatus_file(project_, with_sources(1)).ok());
  auto restored = restore_apparatus_snapshot(project_, "large.json.gz");
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(restored->sources.size(), 3u);
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), text);
  fs::remove(folder() / "large.json.gz");
}

TEST(Gzip, RoundTripAndDamagedStreams) {
  const std::string text(100000, 'a');
  auto packed = gzip_bytes(text).value();
  EXPECT_LT(packed.size(), 1000u);
  EXPECT_EQ(gunzip_snapshot(packed).value(), text);
  EXPECT_FALSE(gunzip_snapshot(packed.substr(0, packed.size() / 2)).ok()) << "a cut stream";
  EXPECT_FALSE(gunzip_snapshot(text).ok()) << "not gzip at all";
}

// Sorvel writes apparatus.json with no limit, so one larger than the 64 MB other records are
// read within still loads, is kept by a snapshot, is saved over in place and is restored over.
TEST_F(ApparatusSnapshots, AnApparatusOver64MBIsReadWhole) {
  const model::ApparatusFile a = with_sources(1);
  std::string big = model::write_apparatus_json(a);
  big.insert(1, (std::size_t{64} << 20) + 16, ' ');
  { std::ofstream(project_ / kApparatusFile, std::ios::binary) << big; }
  EXPECT_TRUE(load_apparatus_file(project_) == a);
  auto peeked = peek_apparatus_file(project_);
  ASSERT_TRUE(peeked.ok()) << peeked.error();
  EXPECT_TRUE(*peeked == a);

  auto kept = snapshot_apparatus(project_, "large");
  ASSERT_TRUE(kept.ok()) << kept.error();
  ASSERT_TRUE(kept->has_value());
  EXPECT_EQ((*kept)->word_count, 1u);

  const model::ApparatusFile b = with_sources(2);
  auto saved = save_apparatus_file(project_, b);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_FALSE(fs::exists(project_ / kCorruptApparatusFile));
  EXPECT_EQ(test_support::slurp(project_ / kApparatusFile), model::write_apparatus_json(b));

  // Restoring over the large file keeps it first, and it comes back byte for byte.
  auto small = snapshot_apparatus(project_, "small");
  ASSERT_TRUE(small.ok() && small->has_value());
  { std::ofstream(project_ / kApparatusFile, std::ios::binary) << big; }
  auto restored = restore_apparatus_snapshot(project_, (*small)->file);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_TRUE(*restored == b);
  const auto listed = list_apparatus_snapshots(project_);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed.front().reason, "pre-restore");
  EXPECT_EQ(listed.front().word_count, 1u);
  auto back = restore_apparatus_snapshot(project_, listed.front().file);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(test_support::slurp(project_ / kApparatusFile) == big);
}

}  // namespace
}  // namespace sorvel::persistence
