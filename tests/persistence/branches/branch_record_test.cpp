// branch.json read and written: its object and positional forms, the binding view, and the
// identity record it carries.
#include <gtest/gtest.h>

#include <string>

#include "json/text.hpp"
#include "model/world/history.hpp"
#include "src/persistence/projects/project_files.hpp"

namespace sorvel::persistence {
namespace {

// Shared by the object and positional records below. It is 57 characters long, and the expected
// error columns count through it, so a longer or shorter identity shifts most of them.
const std::string kIdentity = R"({"id":"b","name":"N","baseBookId":"bk","baseWorldId":"w"})";

// A whole record with `extra` spliced in before the closing brace (it may begin with a comma).
std::string record(const std::string& files = "[]", const std::string& extra = "",
                   const std::string& series = R"("seriesId":null,)") {
  // The column numbers expected below are counted along this text. With `[]` for the files and the
  // default series, the record without its brace is 297 characters, so the comma of `extra` falls
  // on column 298 and a key `"note"` ends on column 304, where its error is reported. Rewording
  // any value before that point moves the columns.
  return R"({"version":1,"identity":)" + kIdentity +
         R"(,"createdAt":"t","baseProjectPath":"/p","baseWorldFile":"/p/world.json",)" + series +
         R"("branchBookId":"bb","branchWorldId":"bw","bookFile":"book.json","bookSha256":"s1",)"
         R"("worldSha256":"s2","files":)" +
         files + R"(,"directories":[])" + extra + "}";
}

// Folds success and failure into one string so the table can compare both outcomes the same way.
std::string text_error(const std::string& text) {
  auto read = model::read_branch_snapshot_text(text);
  return read.ok() ? "ok" : read.error();
}

// Takes the same text through a generic JSON value first, so the record reader no longer sees text
// positions.
std::string value_error(const std::string& text) {
  auto value = json::parse(text);
  // The prefix keeps a syntax failure apart from a refusal by the record reader, which a table row
  // could otherwise mistake for its expected message.
  if (!value) return "unparsed: " + value.error();
  auto read = model::read_branch_snapshot_value(*value);
  return read.ok() ? "ok" : read.error();
}

TEST(BranchRecord, ReadingRefusesWhatTheRecordDoesNotHold) {
  // The array form carries the 13 fields by position, with null standing for an absent series.
  const std::string positional = R"([1,)" + kIdentity +
                                 R"(,"t","/p","/p/w",null,"bb","bw","book.json","s1","s2",[],[]])";
  // One element short: the directories array is left out.
  const std::string twelve = R"([1,)" + kIdentity + R"(,"t","/p","/p/w",null,"bb","bw","book.json","s1","s2",[]])";
  // Drops the closing bracket and appends a fourteenth element, so the text is still well-formed
  // JSON.
  const std::string fourteen = positional.substr(0, positional.size() - 1) + ",[]]";
  const struct {
    std::string text;
    // Answer of the text reader, whose errors end with a line and column.
    std::string from_text;
    // Answer for the parsed value: mostly the same message without the position. It differs in
    // substance for a repeated key, which the text reader refuses but which no longer shows once
    // the text is a value, and for a fourteenth element, which the text reader calls trailing
    // characters.
    std::string from_value;
  } cases[] = {
      {record(), "ok", "ok"},
      {record("[]", "", ""), "ok", "ok"},
      {positional, "ok", "ok"},
      {record(R"([["book","a","00",18446744073709551615]])"), "ok", "ok"},
      {record(R"([{"owner":"book","path":"a","sha256":"00","bytes":-1}])"),
       "invalid value: integer `-1`, expected u64 at line 1 column 330", "invalid value: integer `-1`, expected u64"},
      {R"({"version":2})" , "missing field `identity` at line 1 column 13", "missing field `identity`"},
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 21",
       "invalid value: integer `4294967296`, expected u32"},
      {record("[]", R"(,"note":1)"),
       "unknown field `note`, expected one of `version`, `identity`, `createdAt`, `baseProjectPath`, "
       "`baseWorldFile`, `seriesId`, `branchBookId`, `branchWorldId`, `bookFile`, `bookSha256`, "
       "`worldSha256`, `files`, `directories` at line 1 column 304",
       "unknown field `note`, expected one of `version`, `identity`, `createdAt`, `baseProjectPath`, "
       "`baseWorldFile`, `seriesId`, `branchBookId`, `branchWorldId`, `bookFile`, `bookSha256`, "
       "`worldSha256`, `files`, `directories`"},
      {record(R"([{"owner":"book","path":"a","sha256":"00","bytes":1,"mode":1}])"),
       "unknown field `mode`, expected one of `owner`, `path`, `sha256`, `bytes` at line 1 column 336",
       "unknown field `mode`, expected one of `owner`, `path`, `sha256`, `bytes`"},
      {record("[]", R"(,"version":1)"), "duplicate field `version` at line 1 column 307", "ok"},
      {twelve, "invalid length 12, expected struct BranchSnapshot with 13 elements at line 1 column 117",
       "invalid length 12, expected struct BranchSnapshot with 13 elements"},
      {fourteen, "trailing characters at line 1 column 121", "invalid length 14, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct BranchSnapshot at line 1 column 3",
       "invalid type: string \"x\", expected struct BranchSnapshot"},
      {record("[[\"book\",\"a\"]]"), "invalid length 2, expected struct SnapshotFile with 4 elements at line 1 column 291",
       "invalid length 2, expected struct SnapshotFile with 4 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_error(c.text), c.from_text);
    EXPECT_EQ(value_error(c.text), c.from_value);
  }
}

TEST(BranchRecord, WritingRestoresDeclarationOrderAndANullSeries) {
  // The series key is missing here altogether, which reads the same as an explicit null.
  auto read = model::read_branch_snapshot_text(record("[]", "", ""));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_FALSE(read->series_id);
  const std::string written = model::write_branch_snapshot_json(*read);
  EXPECT_NE(written.find("\n  \"seriesId\": null,\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\n  \"files\": [],\n  \"directories\": []\n}"), std::string::npos) << written;
  // The indented form ends at the closing brace, with no final newline.
  EXPECT_NE(written.back(), '\n');
  auto again = model::read_branch_snapshot_text(written);
  ASSERT_TRUE(again.ok()) << again.error();
  // Reading back what was written gives an equal record, and writing that again gives identical
  // text, so repeated saves do not drift.
  EXPECT_EQ(*again, *read);
  EXPECT_EQ(model::write_branch_snapshot_json(*again), written);
  std::string compact;
  model::write_branch_snapshot_compact(*again, compact);
  // The compact form matches the default `record()`, which has `"seriesId":null`, although the
  // input had no such key.
  EXPECT_EQ(compact, record());
  // Only the quotation mark, the backslash and control characters are escaped.
  again->identity.name = "a\x01\t\"\\\u00e9/";
  compact.clear();
  model::write_branch_snapshot_compact(*again, compact);
  EXPECT_NE(compact.find(R"("name":"a\u0001\t\"\\)" "\u00e9/\""), std::string::npos) << compact;
}

TEST(BranchRecord, TheBindingViewSkipsOtherKeysButNotRepeatsOrPositionalSnapshots) {
  // The unknown key holds a nested object, so skipping has to pass over a whole value. The full
  // snapshot reader refuses such a key.
  auto binding = read_branch_binding_text(record("[]", R"(,"note":{"deep":[1]})"));
  ASSERT_TRUE(binding.ok()) << binding.error();
  EXPECT_EQ(binding->branch_book_id, "bb");
  EXPECT_EQ(binding->identity.id, "b");
  EXPECT_EQ(read_branch_binding_text(record("[]", R"(,"bookFile":"b")")).error(),
            "duplicate field `bookFile` at line 1 column 308");
  // The view has its own array form of 4 elements, so its positions are not those of the
  // 13-element snapshot.
  EXPECT_EQ(read_branch_binding_text(R"([1,"book.json"])").error(),
            "invalid length 2, expected struct BranchBinding with 4 elements at line 1 column 15");
}

TEST(BranchRecord, TheIdentityIsFourExactStrings) {
  const struct {
    std::string text;
    std::string answer;
  } cases[] = {
      {R"(["b","N","bk","w"])", "ok"},
      {R"(["b","N","bk"])", "invalid length 3, expected struct ExperimentalBranch with 4 elements at line 1 column 14"},
      {R"(["b","N","bk","w","x"])", "trailing characters at line 1 column 19"},
      {R"({"id":"b","name":"N","baseBookId":"bk","baseWorldId":"w","kind":"x"})",
       "unknown field `kind`, expected one of `id`, `name`, `baseBookId`, `baseWorldId` at line 1 column 63"},
      {R"({"id":"b","name":"N","baseBookId":"bk"})", "missing field `baseWorldId` at line 1 column 39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = json::read_text<model::ExperimentalBranch>(c.text);
    EXPECT_EQ(read.ok() ? "ok" : read.error(), c.answer);
  }
  // As a parsed value the surplus element is counted, giving length 5, where the text reader stops
  // after the fourth and reports trailing characters.
  auto value = json::parse(R"(["b","N","bk","w","x"])");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(json::read_record<model::ExperimentalBranch>(*value).error(),
            "invalid length 5, expected fewer elements in array");
  auto a = json::read_text<model::ExperimentalBranch>(R"(["b","N","bk","w"])");
  // Differs from the first identity in the case of the name alone, which is enough to make the two
  // unequal.
  auto b = json::read_text<model::ExperimentalBranch>(R"(["b","n","bk","w"])");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(*a == *b);
}

// The discard record: compact on writing, read in either form, nothing beyond its three keys.
TEST(BranchRecord, TheDiscardRecordIsAMarkerOfThreeKeys) {
  const model::Marker marker{1, "b", "2026-01-01T00:00:00Z"};
  EXPECT_EQ(json::write_compact(marker), R"({"version":1,"branchId":"b","discardedAt":"2026-01-01T00:00:00Z"})");
  // The keys come in reverse order and with whitespace, neither of which affects reading.
  auto indented = json::read_text<model::Marker>("{\n  \"discardedAt\": \"2026-01-01T00:00:00Z\",\n  \"branchId\": \"b\",\n  \"version\": 1\n}");
  ASSERT_TRUE(indented.ok()) << indented.error();
  EXPECT_EQ(*indented, marker);
  auto positional = json::read_text<model::Marker>(R"([1,"b","2026-01-01T00:00:00Z"])");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(*positional, marker);
  auto short_array = json::read_text<model::Marker>(R"([1,"b"])");
  // Stops the test here if the short array was accepted, since the next check reads the error.
  ASSERT_FALSE(short_array.ok());
  EXPECT_NE(short_array.error().find("expected struct Marker with 3 elements"), std::string::npos)
      << short_array.error();
  EXPECT_FALSE(json::read_text<model::Marker>(R"({"version":1,"branchId":"b","discardedAt":"t","x":1})").ok());
}

}  // namespace
}  // namespace sorvel::persistence
