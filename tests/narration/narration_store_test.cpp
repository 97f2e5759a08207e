// The narration record on disk: the default for a book never narrated, damaged files moved aside
// (never lost), stored values kept as they are, and takes placed by script and found by id.
#include "src/persistence/narration/narration_store.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::folder_names;
using testing::read_text;
using testing::write_text;

// The script number also sets the title and the path, and the time is fixed, so two takes built
// from the same arguments compare equal. State and measurement stay at the model's defaults.
model::NarrationTake take(std::string id, std::uint64_t script) {
  model::NarrationTake t;
  t.id = std::move(id);
  t.script_index = script;
  t.script_title = "Script " + std::to_string(script);
  t.source_path = "/takes/" + std::to_string(script) + ".wav";
  t.imported_at = "2026-01-02T03:04:05+00:00";
  return t;
}

// SetUp makes the book folder but not narration.json, so each test starts from a book that was
// never narrated unless it writes the file itself.
class NarrationStoreTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    book_ = root() / "Book.bookproj";
    fs::create_directories(book_);
  }
  fs::path file() const { return book_ / "narration.json"; }
  fs::path book_;
};

TEST_F(NarrationStoreTest, ABookNeverNarratedGivesTheDefaultAndWritesNothing) {
  const auto record = load_narration_record(book_);
  EXPECT_EQ(record.version, 1u);
  EXPECT_EQ(record.settings.target_rms_db, -20.5f);
  EXPECT_EQ(record.settings.high_pass_hz, 80.0f);
  EXPECT_TRUE(record.settings.keep_wav_master);
  EXPECT_TRUE(record.takes.empty());
  // An empty folder rules out both a freshly written default and a moved-aside copy.
  EXPECT_TRUE(folder_names(book_).empty());
}

TEST_F(NarrationStoreTest, ARecordLinkedIntoTheBookIsReadThroughTheLink) {
  // Version 9 marks the linked record, since a default one would read as version 1. The take is in
  // positional form and belongs to script 2.
  write_text(root() / "shared.json", R"({"version":9,"takes":[["a",2,"T","/t.wav","t","imported"]]})");
  fs::create_symlink(root() / "shared.json", file());
  EXPECT_EQ(load_narration_record(book_).version, 9u);
  // Script 3 differs from the stored take's script 2, so the new take is added and both remain.
  auto put = put_narration_take(book_, take("b", 3));
  ASSERT_TRUE(put) << put.error();
  ASSERT_EQ(put->takes.size(), 2u);
  EXPECT_EQ(put->takes[0].id, "a");
  EXPECT_EQ(load_narration_record(book_).version, 9u);
}

TEST_F(NarrationStoreTest, TheFileIsWrittenInItsFixedLayout) {
  auto t = take("a", 0);
  // The values follow the order of the keys in the text below, from duration to tail silence. The
  // fractions are exact in binary, so the written text carries no rounding digits.
  t.measurement = model::AudioMeasurement{1.5f, 44'100, 1, -3.0f, -20.0f, -65.0f, 0, 0.5f, 1.25f};
  ASSERT_TRUE(put_narration_take(book_, t));
  // The whole text is compared, including the two-space indent and the lack of a final newline.
  // Whole floats keep their ".0", and a take that has not been mastered has no mastered keys at
  // all.
  EXPECT_EQ(read_text(file()), R"({
  "version": 1,
  "settings": {
    "targetRmsDb": -20.5,
    "highPassHz": 80.0,
    "keepWavMaster": true
  },
  "takes": [
    {
      "id": "a",
      "scriptIndex": 0,
      "scriptTitle": "Script 0",
      "sourcePath": "/takes/0.wav",
      "importedAt": "2026-01-02T03:04:05+00:00",
      "state": "imported",
      "measurement": {
        "durationSecs": 1.5,
        "sampleRateHz": 44100,
        "channels": 1,
        "peakDb": -3.0,
        "rmsDb": -20.0,
        "noiseFloorDb": -65.0,
        "clippedSamples": 0,
        "headSilenceSecs": 0.5,
        "tailSilenceSecs": 1.25
      }
    }
  ]
})");
  // The same record given as a command's answer is compact, on a single line.
  EXPECT_EQ(narration_record_result(load_narration_record(book_)).find('\n'), std::string::npos);
}

// Stored values that the settings command would limit are read and written back unchanged, and
// what the reader does not know is dropped at the next save.
TEST_F(NarrationStoreTest, StoredValuesSurviveAndUnknownKeysDoNot) {
  // An unknown key sits at each level: "extra" in the record, "x" in the settings and "y" in the
  // take. The null measurement reads as an absent one.
  write_text(
      file(),
      R"({"version":7,"extra":1,"settings":{"targetRmsDb":-30,"highPassHz":500,"keepWavMaster":false,"x":2},
    "takes":[{"id":"a","scriptIndex":3,"scriptTitle":"T","sourcePath":"/a.wav","importedAt":"t","state":"mastered",
              "measurement":null,"masteredPath":"/m.mp3","masteredAt":"u","y":3}]})");
  auto record = load_narration_record(book_);
  EXPECT_EQ(record.version, 7u);
  EXPECT_EQ(record.settings.target_rms_db, -30.0f);
  ASSERT_EQ(record.takes.size(), 1u);
  EXPECT_FALSE(record.takes[0].measurement);
  EXPECT_EQ(record.takes[0].state, model::NarrationTakeState::Mastered);
  // The new take is for script 4 and the stored one for script 3, so the stored take is written
  // back too and its dropped keys can be checked.
  ASSERT_TRUE(put_narration_take(book_, take("b", 4)));
  const std::string saved = read_text(file());
  EXPECT_NE(saved.find("\"version\": 7"), std::string::npos);
  EXPECT_NE(saved.find("\"targetRmsDb\": -30.0"), std::string::npos);
  // The short names are searched with their quotes, because a bare x would match "scriptIndex".
  // Neither take has a measurement, so neither that key nor a null may appear.
  for (const char* gone : {"extra", "\"x\"", "\"y\"", "measurement", "null"})
    EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
}

TEST_F(NarrationStoreTest, DamagedFilesAreMovedAsideWithoutLosingAnEarlierOne) {
  // The last four are an unknown state, a repeated key, text after the object and a null where
  // settings belong. Leaving settings out altogether is not damage, as the next test shows.
  const char* damaged[] = {
      R"({"settings":{"targetRmsDb":-20,"highPassHz":80,"keepWavMaster":true}})",  // no version
      R"({"version":1,"settings":{"targetRmsDb":-20,"highPassHz":80}})",           // a settings key missing
      R"({"version":1,"takes":[{"id":"a","scriptIndex":0,"scriptTitle":"","sourcePath":"","importedAt":"","state":"done"}]})",
      R"({"version":1,"version":2})",
      R"({"version":1} x)",
      R"({"version":1,"settings":null})",
  };
  // Each round finds narration.json gone and writes it anew, so six moved-aside copies pile up in
  // the same folder.
  for (const char* text : damaged) {
    write_text(file(), text);
    EXPECT_EQ(load_narration_record(book_), model::NarrationFile{}) << text;
    EXPECT_FALSE(fs::exists(file())) << text;
  }
  // The first copy takes the plain name and the sixth carries the number 6. The first still holds
  // its own text, so later moves did not overwrite it.
  EXPECT_EQ(read_text(book_ / "narration.corrupt.json"), damaged[0]);
  EXPECT_EQ(read_text(book_ / "narration.corrupt.6.json"), damaged[5]);
}

TEST_F(NarrationStoreTest, OnlyAVersionIsAWholeRecordAndPositionalFormsRead) {
  write_text(file(), R"({"version":3})");
  EXPECT_EQ(load_narration_record(book_).version, 3u);
  // Arrays stand for objects, with values in field order: version 2, then settings of -19, 60 and
  // false, then the takes. The take stops after its state, so its remaining fields are absent.
  const char* positional = R"([2,[-19,60,false],[["a",1,"T","/a.wav","t","imported"]]])";
  // Parsed directly first, because the store answers a damaged file with the default record and
  // would hide the reason for a failure.
  auto read = json::read_text<model::NarrationFile>(positional);
  ASSERT_TRUE(read) << read.error();
  write_text(file(), positional);
  const auto record = load_narration_record(book_);
  EXPECT_EQ(record.version, 2u);
  EXPECT_FALSE(record.settings.keep_wav_master);
  ASSERT_EQ(record.takes.size(), 1u);
  EXPECT_EQ(record.takes[0].script_index, 1u);
}

TEST_F(NarrationStoreTest, ADamagedFileUnderAPendingRecoveryStaysWhereItIs) {
  // With this marker in the book folder, loading still answers the default but does not move the
  // damaged file aside.
  write_text(book_ / ".manuscript-import-transaction", "{}");
  write_text(file(), "not json");
  EXPECT_EQ(load_narration_record(book_), model::NarrationFile{});
  EXPECT_EQ(read_text(file()), "not json");
  // A change would replace the damaged file with a fresh one: it is refused and the file kept.
  EXPECT_FALSE(put_narration_take(book_, take("a", 0)));
  EXPECT_EQ(read_text(file()), "not json");
}

// Order follows the first arrival of each script, not its number: script 2 comes first, script 0
// second, "again" takes over the place of "first", and script 5 goes to the end.
TEST_F(NarrationStoreTest, ATakeReplacesItsScriptsTakeInPlaceOrGoesToTheEnd) {
  ASSERT_TRUE(put_narration_take(book_, take("first", 2)));
  ASSERT_TRUE(put_narration_take(book_, take("zero", 0)));
  ASSERT_TRUE(put_narration_take(book_, take("again", 2)));
  auto record = put_narration_take(book_, take("five", 5));
  ASSERT_TRUE(record);
  std::vector<std::string> ids;
  for (const auto& t : record->takes) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"again", "zero", "five"}));
  // The record handed back by a put equals the one read from disk afterwards.
  EXPECT_EQ(load_narration_record(book_), *record);
}

TEST_F(NarrationStoreTest, ReplacingFindsTheTakeByIdOrLeavesTheFileAlone) {
  ASSERT_TRUE(put_narration_take(book_, take("a", 0)));
  const std::string before = read_text(file());
  // This take has the stored take's script but another id, so the refusal shows that the id alone
  // decides here, unlike in a put.
  auto missing = replace_narration_take(book_, take("nobody", 0));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "That recording is no longer in this book.");
  EXPECT_EQ(read_text(file()), before);
  auto mastered = take("a", 0);
  mastered.state = model::NarrationTakeState::Mastered;
  mastered.mastered_path = "/m.mp3";
  auto saved = replace_narration_take(book_, mastered);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->takes.at(0), mastered);
}

TEST_F(NarrationStoreTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
  ASSERT_TRUE(put_narration_take(book_, take("a", 0)));
  const std::string before = read_text(file());
  // The marker arrives after a good save, so the file in place is valid and it is the next save
  // that fails.
  write_text(book_ / ".manuscript-import-transaction", "{}");
  auto refused = put_narration_take(book_, take("b", 1));
  ASSERT_FALSE(refused);
  // A result of 0 from rfind with position 0 means the message starts with this text. What follows
  // the prefix is left open.
  EXPECT_EQ(refused.error().rfind("Your narration record could not be saved: IO error: ", 0), 0u)
      << refused.error();
  EXPECT_EQ(read_text(file()), before);
}

}  // namespace
}  // namespace sorvel::persistence
