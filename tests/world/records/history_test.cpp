// Entry-change receipts, branch snapshot inventories and identity, writing-link preferences,
// the promotion restore marker and World systems with their ignored keys.
#include "model/world/history.hpp"

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/world/records/record_keys.hpp"
#include "model/world/world.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// One complete saved file with its four keys. It gives each receipt built below exactly one file,
// which the undo check needs, since a receipt without files can't be undone.
const char* kFile = R"({"owner":"world","path":"w.json","before":"a","after":"b"})";

// Builds a receipt from the ten members that must be present and leaves out `history` and
// `sourceName`, so a test can watch their defaults. `members` is pasted straight after
// `"undone":false`, so it has to start with a comma, as in `,"note":null`, or be empty.
std::string receipt(const std::string& members) {
  return R"({"version":1,"id":"r1","sourceRevision":"s","afterRevision":"a","reviewRevision":"v",)"
         R"("sourceId":"e1","targetId":"e2","preparedAt":"2026-01-01T00:00:00Z","files":[)" +
         std::string(kFile) + R"(],"undone":false)" + members + "}";
}

// The keys stand in the order of the receipt's fields, with `history` first. The same order gives
// the positions in the array form, so moving a field changes both this text and what `[...]`
// receipts mean.
const char* kReceiptKeys =
    "expected one of `history`, `version`, `id`, `sourceRevision`, `afterRevision`, `reviewRevision`, "
    "`sourceId`, `sourceName`, `targetId`, `preparedAt`, `files`, `undone`";

// These lookups count positions from 0: `branchWorldId` is the eighth of thirteen keys and answers
// 7, `directories` the last and answers 12. A key they don't know, or one in another case, is an
// error that lists the known keys.
TEST(HistoryRecords, SnapshotKeysAreFoundThroughTheirIdentifiers) {
  EXPECT_EQ(snapshot_file_field_from_key("sha256").value(), 2u);
  EXPECT_EQ(snapshot_file_field_from_key("bytes").value(), 3u);
  EXPECT_EQ(branch_snapshot_field_from_key("version").value(), 0u);
  EXPECT_EQ(branch_snapshot_field_from_key("branchWorldId").value(), 7u);
  EXPECT_EQ(branch_snapshot_field_from_key("directories").value(), 12u);
  EXPECT_EQ(snapshot_file_field_from_key("Path").error(),
            "unknown field `Path`, expected one of `owner`, `path`, `sha256`, `bytes`");
  // An empty key is refused like an unknown one and does not fall back to some field.
  EXPECT_FALSE(branch_snapshot_field_from_key("").ok());
  const auto file = json::read_record<SnapshotFile>(std::string_view(R"({"owner":"book","Path":"b.json"})"));
  ASSERT_FALSE(file);
  // A search from position 0 backwards can only match at the very start, so this compares the
  // beginning of the message and leaves open what the text reader adds after it.
  EXPECT_EQ(file.error().rfind("unknown field `Path`, expected one of `owner`, `path`, `sha256`, `bytes`", 0),
            0u)
      << file.error();
  // The keys come in reverse order, so the record reads correctly only when each member is placed
  // by its key and not by its position.
  const auto read = json::read_record<SnapshotFile>(
      *json::parse(R"({"bytes":3,"sha256":"s","path":"b.json","owner":"book"})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->path, "b.json");
  EXPECT_EQ(read->bytes, 3u);
}

// `value_error` rows read an already parsed value and expect no place in the message; `text_error`
// rows read the text itself and expect one. Column 24 in the duplicate row is the closing quote of
// the second `"undone"`, so the repeat is refused before its value is read. A wrong member is
// reported ahead of missing ones: `{"version":1.0}` also lacks `id`. In the array form `[]`
// reports length 1, because the absent `history` takes its default in slot 0 and `version` is the
// first slot that can't be filled. 4294967296 is one more than 32 bits hold.
TEST(HistoryRecords, ReceiptFollowsItsKeyTable) {
  testing::run_cases({
      {"full receipt", value_error<Receipt>,
       receipt(R"(,"history":".world-entry-deletions","sourceName":"A")"), ""},
      {"null source name", value_error<Receipt>, receipt(R"(,"sourceName":null)"),
       "invalid type: null, expected a string"},
      {"extra member, even null", value_error<Receipt>, receipt(R"(,"note":null)"),
       std::string("unknown field `note`, ") + kReceiptKeys},
      {"fractional version", value_error<Receipt>, R"({"version":1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"version beyond 32 bits", value_error<Receipt>, R"({"version":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"negative version", value_error<Receipt>, R"({"version":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"undone met twice", testing::text_error<Receipt>, R"({"undone":false,"undone":false})",
       "duplicate field `undone` at line 1 column 24"},
      {"null files", value_error<Receipt>, R"({"files":null})", "invalid type: null, expected a sequence"},
      {"empty array: history defaulted first", value_error<Receipt>, "[]",
       "invalid length 1, expected struct Receipt with 12 elements"},
      {"file without after", value_error<Receipt>, R"({"files":[{"owner":"o","path":"p","before":"b"}]})",
       "missing field `after`"},
      {"file with an extra key", value_error<Receipt>,
       R"({"files":[{"owner":"o","path":"p","before":"b","after":"a","size":1}]})",
       "unknown field `size`, expected one of `owner`, `path`, `before`, `after`"},
      {"file as a number", value_error<Receipt>, R"({"files":[1]})",
       "invalid type: integer `1`, expected struct SavedFile"},
      {"receipt as text", value_error<Receipt>, R"("r")",
       "invalid type: string \"r\", expected struct Receipt"},
      {"missing id after the members", value_error<Receipt>, R"({"version":1})", "missing field `id`"},
      {"twelve values", value_error<Receipt>,
       R"([".world-entry-merges",1,"r","s","a","v","e1","","e2","t",[],false])", ""},
      {"thirteen values", value_error<Receipt>,
       R"([".world-entry-merges",1,"r","s","a","v","e1","","e2","t",[],false,1])",
       "invalid length 13, expected fewer elements in array"},
  });
  // `undone` given as a text, on its own.
  EXPECT_EQ(value_error<Receipt>(R"({"undone":"true"})"),
            "invalid type: string \"true\", expected a boolean");
}

// The undo check needs several things at once: version 1, not yet undone, the asked id, the folder
// named by `history`, and between 1 and 2048 files. The test starts from a receipt that meets them
// all and changes one thing per copy, so each refusal has a single cause.
TEST(HistoryRecords, ReceiptDefaultsAndTheUndoCondition) {
  // Nothing is added to the base receipt, so `history` and `sourceName` are absent and the next
  // two checks see their defaults.
  const Receipt r = value_read<Receipt>(receipt(""));
  EXPECT_EQ(r.history, ".world-entry-merges");
  EXPECT_EQ(r.source_name, "");
  // The base case that must pass: the id in the text is `r1`, the defaulted folder is the merges
  // folder, and there is one file. If this fails, the refusals below prove nothing.
  EXPECT_TRUE(receipt_can_be_undone(r, kEntryMergesFolder, "r1"));
  // A receipt lying among the deletions without `history` is still a merge receipt.
  EXPECT_FALSE(receipt_can_be_undone(r, kEntryDeletionsFolder, "r1"));
  // The id is compared with the one asked for, so a receipt whose content names another id is
  // refused even in the right folder.
  EXPECT_FALSE(receipt_can_be_undone(r, kEntryMergesFolder, "r2"));
  Receipt no_files = r;
  no_files.files.clear();
  EXPECT_FALSE(receipt_can_be_undone(no_files, kEntryMergesFolder, "r1"));
  Receipt many = r;
  // The copied element belongs to `r`, not to `many`, so it stays valid while the vector of `many`
  // is refilled. 2049 is the first count above the limit.
  many.files.assign(2049, r.files[0]);
  EXPECT_FALSE(receipt_can_be_undone(many, kEntryMergesFolder, "r1"));
  // Shrinking by one keeps the same files, so the changed answer comes from the count alone and
  // shows that 2048 itself is allowed.
  many.files.resize(2048);
  EXPECT_TRUE(receipt_can_be_undone(many, kEntryMergesFolder, "r1"));
  Receipt v2 = r;
  // Reading accepts any version that fits 32 bits; it is the undo check that turns down a version
  // other than 1.
  v2.version = 2;
  EXPECT_FALSE(receipt_can_be_undone(v2, kEntryMergesFolder, "r1"));
  Receipt undone = r;
  undone.undone = true;
  EXPECT_FALSE(receipt_can_be_undone(undone, kEntryMergesFolder, "r1"));
  // The changes above were made on copies, so `r` still holds its defaulted `history` and empty
  // source name on this round trip.
  testing::expect_round_trip(r);
}

// Branch and snapshot records refuse extra members, while link preferences and their rules accept
// them. The columns show where reading stops: the value after `"mode":` starts at column 22, so
// `5` is reported at 22, `true` and `null` at their last letter, 25, and an array at 21, just
// before its bracket. A two-key object is refused at the end of its first value, 32 for
// `{"off":null`, while a single unknown key is refused at its closing quote, 29.
// 18446744073709551615 is the largest 64-bit count. A rule may be an array of three, since only
// `sectionId` can be left off the end.
TEST(HistoryRecords, BranchAndLinkRecords) {
  testing::run_cases({
      {"branch with a fifth member", value_error<ExperimentalBranch>,
       R"({"id":"b","name":"n","baseBookId":"k","baseWorldId":"w","x":1})",
       "unknown field `x`, expected one of `id`, `name`, `baseBookId`, `baseWorldId`"},
      {"file of 0 bytes", value_error<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"h","bytes":0})",
       ""},
      {"largest file", value_error<SnapshotFile>,
       R"({"owner":"o","path":"p","sha256":"h","bytes":18446744073709551615})", ""},
      {"bytes as digits", value_error<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"h","bytes":"1"})",
       "invalid type: string \"1\", expected u64"},
      {"fractional bytes", value_error<SnapshotFile>, R"({"bytes":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"negative bytes", value_error<SnapshotFile>, R"({"bytes":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"file with an extra member", value_error<SnapshotFile>, R"({"mtime":1})",
       "unknown field `mtime`, expected one of `owner`, `path`, `sha256`, `bytes`"},
      {"directory without owner or path", value_error<SnapshotDirectory>, "{}", "missing field `owner`"},
      {"directory with an extra member", value_error<SnapshotDirectory>, R"({"owner":"o","path":"p","x":0})",
       "unknown field `x`, expected `owner` or `path`"},
      {"links with empty rules and a note", value_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":"off","rules":[],"note":"n"})", ""},
      {"capitalised mode", value_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":"Automatic","rules":[]})",
       "unknown variant `Automatic`, expected one of `automatic`, `suggest`, `off`"},
      {"mode as a number", value_error<WorldLinkPreferences>, R"({"bookId":"b","mode":5,"rules":[]})",
       "invalid type: integer `5`, expected string or map"},
      {"mode as a number in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":5,"rules":[]})",
       "invalid type: integer `5`, expected string or map at line 1 column 22"},
      {"mode as a boolean in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":true,"rules":[]})",
       "invalid type: boolean `true`, expected string or map at line 1 column 25"},
      {"mode as an array in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":["off"],"rules":[]})",
       "invalid type: sequence, expected string or map at line 1 column 21"},
      {"mode null in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":null,"rules":[]})",
       "invalid type: null, expected string or map at line 1 column 25"},
      {"mode as an empty object", value_error<WorldLinkPreferences>, R"({"bookId":"b","mode":{},"rules":[]})",
       "invalid type: map, expected map with a single key"},
      {"mode as a two-key object in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":{"off":null,"suggest":null},"rules":[]})",
       "invalid type: map, expected map with a single key at line 1 column 32"},
      // Several keys are the wrong type also when the first is no word; one such key is unknown.
      {"mode as a two-key object led by no word in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":{"bogus":null,"off":null},"rules":[]})",
       "invalid type: map, expected map with a single key at line 1 column 34"},
      {"mode as a one-key object of no word in text", testing::text_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":{"bogus":{"a":[1]}},"rules":[]})",
       "unknown variant `bogus`, expected one of `automatic`, `suggest`, `off` at line 1 column 29"},
      {"mode as a one-member object", value_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":{"suggest":null},"rules":[]})", ""},
      {"null rules", value_error<WorldLinkPreferences>, R"({"bookId":"b","mode":"off","rules":null})",
       "invalid type: null, expected a sequence"},
      {"rule as a number", value_error<WorldLinkPreferences>, R"({"bookId":"b","mode":"off","rules":[3]})",
       "invalid type: integer `3`, expected struct WorldLinkRule"},
      {"links without rules", value_error<WorldLinkPreferences>, R"({"bookId":"b","mode":"off"})",
       "missing field `rules`"},
      {"rule with an extra key", value_error<WorldLinkRule>,
       R"({"id":"r","phrase":"p","entityId":"e","x":1})", ""},
      {"rule without phrase", value_error<WorldLinkRule>, R"({"id":"r","entityId":"e"})",
       "missing field `phrase`"},
      {"rule phrase null", value_error<WorldLinkRule>, R"({"phrase":null})",
       "invalid type: null, expected a string"},
      {"rule of three texts", value_error<WorldLinkRule>, R"(["r","p","e"])", ""},
      {"rule of two texts", value_error<WorldLinkRule>, R"(["r","p"])",
       "invalid length 2, expected struct WorldLinkRule with 4 elements"},
      {"rule of five", value_error<WorldLinkRule>, R"(["r","p","e",null,1])",
       "invalid length 5, expected fewer elements in array"},
      {"rule inside links", value_error<WorldLinkPreferences>,
       R"({"bookId":"b","mode":"off","rules":[{"id":"r","entityId":"e"}]})", "missing field `phrase`"},
  });
  // A null `sectionId` reads the same as an absent one.
  const WorldLinkRule unscoped =
      value_read<WorldLinkRule>(R"({"id":"r","phrase":"p","entityId":"e","sectionId":null})");
  EXPECT_FALSE(unscoped.section_id);
  // An unset scope is left out when writing, not written as null, so a null in the input does not
  // come back. The series of a branch snapshot behaves the other way and is written as null.
  EXPECT_EQ(json::write_compact(unscoped), R"({"id":"r","phrase":"p","entityId":"e"})");
  // An empty scope is a value, kept and written.
  EXPECT_EQ(json::write_compact(value_read<WorldLinkRule>(R"(["r","","e",""])")),
            R"({"id":"r","phrase":"","entityId":"e","sectionId":""})");
  // Going through a generic value changes the key order: the members come out sorted by name,
  // `entityId` first, while direct writing keeps the declaration order. Text that is compared byte
  // for byte must therefore always take the same route.
  EXPECT_EQ(json::write_compact(json::to_value(value_read<WorldLinkRule>(R"(["r","p","e","s"])"))),
            R"({"entityId":"e","id":"r","phrase":"p","sectionId":"s"})");
  // One rule comes as a three-element array without a scope and the other as an object with one,
  // so both input forms and both states of the scope take part in the same trip.
  testing::expect_round_trip(value_read<WorldLinkPreferences>(
      R"({"bookId":"b","mode":"suggest","rules":[["r","p","e"],{"id":"q","phrase":"x","entityId":"f","sectionId":"s"}]})"));
}

// Builds a complete snapshot without `seriesId`, the one member that may be absent. `extra` lands
// after `directories` and must bring its own leading comma; giving it a key already present here
// makes a duplicate, which the text test below relies on.
std::string snapshot(const std::string& extra = "") {
  return R"({"version":1,"identity":{"id":"b","name":"Try","baseBookId":"k","baseWorldId":"w"},)"
         R"("createdAt":"2026-01-02T03:04:05+00:00","baseProjectPath":"/p/A.bookproj","baseWorldFile":"/w/world.json",)"
         R"("branchBookId":"bb","branchWorldId":"bw","bookFile":"book.json","bookSha256":"h1","worldSha256":"h2",)"
         R"("files":[{"owner":"book","path":"book.json","sha256":"h1","bytes":3}],)"
         R"("directories":[{"owner":"world","path":"world"}])" +
         extra + "}";
}

// The version's value is not judged while reading: `{"version":2}` gets past it and fails on the
// missing `identity`. Missing members are named in declaration order, so an object holding just a
// series reports `version` first. In the array form the series must keep its place as null, as
// `directories` comes after it and is required: twelve elements are refused and thirteen accepted.
// Records nested inside report their own keys and their own length.
TEST(HistoryRecords, BranchSnapshot) {
  testing::run_cases({
      {"without a series", value_error<BranchSnapshot>, snapshot(), ""},
      {"series null", value_error<BranchSnapshot>, snapshot(R"(,"seriesId":null)"), ""},
      {"an extra key", value_error<BranchSnapshot>, snapshot(R"(,"note":1)"),
       "unknown field `note`, expected one of `version`, `identity`, `createdAt`, `baseProjectPath`, "
       "`baseWorldFile`, `seriesId`, `branchBookId`, `branchWorldId`, `bookFile`, `bookSha256`, "
       "`worldSha256`, `files`, `directories`"},
      {"without a version or anything", value_error<BranchSnapshot>, R"({"seriesId":"s"})",
       "missing field `version`"},
      {"version 2", value_error<BranchSnapshot>, R"({"version":2})", "missing field `identity`"},
      {"negative version", value_error<BranchSnapshot>, R"({"version":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"identity with an extra key", value_error<BranchSnapshot>,
       R"({"identity":{"id":"b","name":"n","baseBookId":"k","baseWorldId":"w","x":1}})",
       "unknown field `x`, expected one of `id`, `name`, `baseBookId`, `baseWorldId`"},
      {"a file without bytes", value_error<BranchSnapshot>, R"({"files":[["book","p","h"]]})",
       "invalid length 3, expected struct SnapshotFile with 4 elements"},
      {"twelve elements", value_error<BranchSnapshot>,
       R"([1,["b","n","k","w"],"t","p","w",null,"bb","bw","f","h1","h2",[]])",
       "invalid length 12, expected struct BranchSnapshot with 13 elements"},
      {"thirteen elements", value_error<BranchSnapshot>,
       R"([1,["b","n","k","w"],"t","p","w",null,"bb","bw","f","h1","h2",[],[]])", ""},
      {"not a record", value_error<BranchSnapshot>, "3",
       "invalid type: integer `3`, expected struct BranchSnapshot"},
  });
  const BranchSnapshot read = value_read<BranchSnapshot>(snapshot());
  EXPECT_FALSE(read.series_id);
  EXPECT_EQ(read.files.at(0).bytes, 3u);
  // Written in declaration order, with no series as null.
  EXPECT_EQ(
      json::write_compact(read).find(R"("baseWorldFile":"/w/world.json","seriesId":null,"branchBookId")"),
      json::write_compact(read).find(R"("baseWorldFile")"));
  testing::expect_round_trip(read);
  // The series is given as a text this time, so both states of the optional member have been read.
  BranchSnapshot reordered = value_read<BranchSnapshot>(snapshot(R"(,"seriesId":"s")"));
  EXPECT_EQ(reordered.series_id, "s");
  // A second directory is needed before the order of the list can differ.
  reordered.directories.push_back({"book", "assets"});
  BranchSnapshot swapped = reordered;
  std::swap(swapped.directories[0], swapped.directories[1]);
  // The two snapshots hold the same directories and differ only in their order, which is enough to
  // make them unequal. Code that sorts or regroups the lists therefore changes a snapshot's
  // identity.
  EXPECT_NE(swapped, reordered);
}

// The stored form and its readers: the text reader takes only white space after the value and
// refuses a key written twice; the stored form is two-space indented and reads back equal.
TEST(HistoryRecords, BranchSnapshotTextAndStoredForm) {
  // This is the value the other readers are measured against, so each form has to give back an
  // equal record.
  const BranchSnapshot read = value_read<BranchSnapshot>(snapshot());
  const std::string stored = write_branch_snapshot_json(read);
  // The message shows the whole stored text on failure, since the check itself looks just at the
  // opening brace, the line break and the indented first key.
  EXPECT_EQ(stored.rfind("{\n  \"version\": ", 0), 0u) << stored;
  EXPECT_EQ(read_branch_snapshot_text(stored + " \n").value(), read);
  EXPECT_FALSE(read_branch_snapshot_text(stored + " x"));
  // The base text already holds `createdAt`, so the added member is its second appearance.
  const std::string twice = snapshot(R"(,"createdAt":"again")");
  auto refused = read_branch_snapshot_text(twice);
  ASSERT_FALSE(refused);
  // The key is looked for inside the message instead of comparing it whole, so the place in the
  // text may follow it.
  EXPECT_NE(refused.error().find("duplicate field `createdAt`"), std::string::npos) << refused.error();
  EXPECT_EQ(read_branch_snapshot_value(*json::parse(snapshot())).value(), read);
  // The writer appends to the string it is given. The bracket put there first must survive, so a
  // caller can build a larger text around the snapshot and has to clear the string itself when it
  // wants a fresh one.
  std::string out = "[";
  write_branch_snapshot_compact(read, out);
  EXPECT_EQ(out, "[" + json::write_compact(read));
}

const char* kIdentity = R"({"root":"/books/a","manifestHash":"m","bookHash":"b"})";

// `book` is pasted as raw JSON, so a case can give the identity as an object or as an array. The
// text begins with `{"version":1`, which puts the version digit at offset 11; the case for version
// 0 overwrites that one character and breaks if anything is placed before it.
std::string marker(const std::string& book, const std::string& extra = "") {
  return R"({"version":1,"seriesId":"s","id":"r","registryHash":"h","book":)" + book +
         R"(,"sharedRoot":"/series/w","originHash":"o")" + extra + "}";
}

// The marker and its identity each refuse unknown keys with their own key list, and do so before
// missing members are noticed: `{"root":"/b","note":1}` complains about `note`, not about
// `manifestHash`. Version 0 is read, so the reader checks the number's type and range and leaves
// its meaning to the caller. Paths have their own wording, `expected path string`, where other
// texts say `a string`.
TEST(HistoryRecords, PromotionRestoreMarker) {
  using world_promotion::Identity;
  using world_promotion::Record;
  testing::run_cases({
      {"marker", value_error<Record>, marker(kIdentity), ""},
      {"book as three texts", value_error<Record>, marker(R"(["/books/a","m","b"])"), ""},
      {"book without bookHash", value_error<Record>, marker(R"({"root":"/b","manifestHash":"m"})"),
       "missing field `bookHash`"},
      {"note beside originHash", value_error<Record>, marker(kIdentity, R"(,"note":"x")"),
       "unknown field `note`, expected one of `version`, `seriesId`, `id`, `registryHash`, `book`, "
       "`sharedRoot`, "
       "`originHash`"},
      {"note beside root", value_error<Record>, marker(R"({"root":"/b","note":1})"),
       "unknown field `note`, expected one of `root`, `manifestHash`, `bookHash`"},
      {"fractional version", value_error<Record>, R"({"version":1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {"version 0 is read", value_error<Record>, marker(kIdentity).replace(11, 1, "0"), ""},
      {"null shared root", value_error<Record>, R"({"sharedRoot":null})",
       "invalid type: null, expected path string"},
      {"numeric shared root", value_error<Record>, R"({"sharedRoot":3})",
       "invalid type: integer `3`, expected path string"},
      {"six values", value_error<Record>, R"([1,"s","r","h",["/b","m","b"],"/w"])",
       "invalid length 6, expected struct Record with 7 elements"},
      {"identity of two values", value_error<Identity>, R"(["/b","m"])",
       "invalid length 2, expected struct Identity with 3 elements"},
      {"identity as null", value_error<Identity>, "null", "invalid type: null, expected struct Identity"},
  });
  testing::expect_round_trip(value_read<Record>(marker(kIdentity)));
}

// Collects the keys a reading ignored, spelt as the World reading spells them.
struct IgnoredPaths : json::UnknownKeySink {
  std::vector<std::string> paths;
  // The span does not own its segments, so the path is turned into text during the call and no
  // reference to it is kept.
  void unknown_key(std::span<const json::PathSegment> path) override {
    // The formatted path has no slash at its start, so one is added here to get
    // `/systems/0/colour`.
    paths.push_back("/" + json::format_path(path));
  }
};

// A small holder with the one member `systems`, so systems can be read under their path without
// filling in a whole World.
struct SystemsHolder {
  std::vector<WorldSystem> systems;
  bool operator==(const SystemsHolder&) const = default;
};
SORVEL_JSON_RECORD(SystemsHolder);
// The table ties the key `systems` to the member; the record is entered under the name `World`,
// not under its C++ name.
SORVEL_JSON_RECORD_TABLE(SystemsHolder, "World", json::RecordOptions{},
                         json::field<&SystemsHolder::systems>("systems"));

// Absent `rules` are fine but null ones are not, and a rule without its statement fails the whole
// system.
TEST(HistoryRecords, WorldSystemHandsUnknownKeysToTheIgnoredPaths) {
  testing::run_cases({
      {"only id and name", value_error<WorldSystem>, R"({"id":"s","name":"Magic"})", ""},
      {"neither id nor name", value_error<WorldSystem>, R"({"rules":[]})", "missing field `id`"},
      {"null rules", value_error<WorldSystem>, R"({"id":"s","name":"n","rules":null})",
       "invalid type: null, expected a sequence"},
      {"rule without statement", value_error<WorldSystem>,
       R"({"id":"s","name":"n","rules":[{"id":"r","name":"r"}]})", "missing field `statement`"},
  });
  EXPECT_TRUE(value_read<WorldSystem>(R"({"id":"s","name":"n"})").rules.empty());

  IgnoredPaths ignored;
  // Two unknown keys at different depths: `colour` in the system, with an object as its value, and
  // `tag` inside a rule.
  auto world = json::parse(
      R"({"systems":[{"id":"s","name":"n","colour":{"deep":1},"rules":[{"id":"r","name":"r","statement":"x","tag":1}]}]})");
  ASSERT_TRUE(world.ok());
  json::ReadOptions options;
  // The options hold just a pointer to the sink, so `ignored` has to live until the reading is
  // done.
  options.unknown_keys = &ignored;
  auto read = json::read_value<SystemsHolder>(world.value(), options);
  ASSERT_TRUE(read.ok()) << read.error();
  // An unknown key is reported once, at its outermost level: `colour` is listed but `deep` inside
  // it is not. List positions in the paths count from 0.
  EXPECT_EQ(ignored.paths, (std::vector<std::string>{"/systems/0/colour", "/systems/0/rules/0/tag"}));
}

}  // namespace
}  // namespace sorvel::model
