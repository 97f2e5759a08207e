// The release records read from the value the shell parsed: both forms, every refusal's words,
// and the differences from the file readers (a repeated key counts once; entries are met in key
// order, so the first wrong key by its bytes is the one named).
#include "src/commands/editions/release_arguments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "json/text.hpp"
#include "src/commands/writing/pages/writing_page_item.hpp"

namespace sorvel::commands {
namespace {

// Turns a reader's result into one string, so a table row can pair a JSON text with its outcome. T
// is deduced from the function pointer passed in, which lets readers of different record types
// share this helper. A successful read gives only "read"; the values are dropped, so tests that
// care about them call the reader directly.
template <class T>
std::string refusal(Result<T> (*read)(const json::Value&), std::string_view text) {
  auto value = json::parse(text);
  // The prefix keeps malformed JSON apart from a reader's refusal: a typo in a row shows up as a
  // parse failure and cannot match an expected refusal.
  if (!value) return "parse: " + value.error();
  auto record = read(*value);
  return record ? "read" : record.error();
}

// The seven required members without their braces, so a row can wrap them and append further keys.
// "exportId" must stay first with a one-letter value: `"exportId":"e",` is 15 characters, and the
// repeated-key case below cuts exactly that many to put its own in front.
const std::string kRecord =
    R"("exportId":"e","at":"a","contentHash":"h","styleProfileId":"s","styleProfileName":"n",)"
    R"("target":"t","engineVersion":"v")";

TEST(ReleaseArguments, TheLedgerAndItsRecords) {
  const auto ledger = &read_edition_ledger_from_value;
  // The rows pin some edges. History may be left out in either form, and version 2 is read like 1.
  // 4294967296 is 2^32, one past the largest u32, and 1.0 is refused though its value is whole. A
  // positional record is read with seven elements, yet the refusal for six speaks of 9, as the
  // optional trailing ones are counted there.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":1})", "read"},
      {"[1]", "read"},
      {"[]", "invalid length 0, expected struct EditionLedger with 2 elements"},
      {"[1, [], 3]", "invalid length 3, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct EditionLedger"},
      {R"({"version":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"version":2})", "read"},
      {R"({"version":1,"history":[["e","a","h","s","n","t","v"]]})", "read"},
      {R"({"version":1,"history":[["e","a","h","s","n","t"]]})",
       "invalid length 6, expected struct EditionRecord with 9 elements"},
      {R"({"version":1,"history":[{"exportId":"e","at":5,"contentHash":"h","styleProfileId":"s",)"
       R"("styleProfileName":"n","target":5,"engineVersion":"v"}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"version":1,"history":[{"at":"a","contentHash":"h","styleProfileId":"s","styleProfileName":"n",)"
       R"("engineVersion":"v"}]})",
       "missing field `exportId`"},
      {R"({"version":1,"history":[{)" + kRecord + R"(,"note":{"x":[1]}}]})", "read"},
      {R"({"version":1,"history":[{)" + kRecord + R"(,"liveAt":null}]})",
       "invalid type: null, expected a sequence"},
      {R"({"version":1,"history":[{)" + kRecord + R"(,"sections":[7]}]})",
       "invalid type: integer `7`, expected struct SectionFingerprint"},
      {R"({"version":1,"history":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"version":1,"history":[true]})", "invalid type: boolean `true`, expected struct EditionRecord"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(refusal(ledger, text), expected) << text;
  // A key named twice keeps its later value.
  auto twice = json::parse(R"({"version":1,"history":[{"exportId":"first",)" + kRecord.substr(15) +
                           R"(,"exportId":"second"}]})");
  ASSERT_TRUE(twice);
  auto read = read_edition_ledger_from_value(*twice);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->history[0].export_id, "second");
  // An absent "liveAt" leaves the list empty, whereas an explicit null is refused in the table
  // above.
  EXPECT_TRUE(read->history[0].live_at.empty());
}

TEST(ReleaseArguments, ADerivedEditionRecord) {
  const auto record = &read_derived_edition_record_from_value;
  // Left without braces so that each row can add its own ending.
  const std::string fields =
      R"("variantId":"p1:large-print","baseProfileId":"p1","kind":"large-print","name":"L")";
  // "isbn" may be null or absent in the keyed form, but the array form needs its null as a
  // placeholder: five elements are refused, six are read. The kind is not checked against a list
  // or for case, since "x" and "LARGE-PRINT" are both read.
  const std::pair<std::string, std::string> cases[] = {
      {"{" + fields + R"(,"isbn":null,"meetsStandard":true})", "read"},
      {"{" + fields + R"(,"meetsStandard":true})", "read"},
      {R"(["p1:x","p1","x","L",null])",
       "invalid length 5, expected struct DerivedEditionRecord with 6 elements"},
      {R"(["p1:x","p1","x","L",null,false])", "read"},
      {"{" + fields + R"(,"meetsStandard":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"variantId":"p1:LARGE-PRINT","baseProfileId":"p1","kind":"LARGE-PRINT","name":"L","meetsStandard":false})",
       "read"},
      {"{" + fields + R"(,"meetsStandard":true,"meetsStandard":false})", "read"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(refusal(record, text), expected) << text;
}

// The `entry` of `editions_record`: an object goes to the keyed reader, an array to the positional
// one, and anything else is refused naming the record.
TEST(ReleaseArguments, AnEditionEntryByItsForm) {
  const auto entry = &read_edition_entry_argument;
  // Where several fields are missing, the one named does not follow key order: the row without
  // "exportId" and "at" names "exportId", though "at" sorts first.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"exportId":"e","at":"a","styleProfileId":"s","styleProfileName":"n","target":"t","engineVersion":"v"})",
       "read"},
      {R"(["e","a","s","n","t","v"])", "read"},
      {R"(["e","a","s","n","t"])", "invalid length 5, expected struct EditionRecordInput with 6 elements"},
      {R"({"styleProfileId":"s","styleProfileName":"n","target":"t","engineVersion":"v"})",
       "missing field `exportId`"},
      {"null", "invalid type: null, expected struct EditionRecordInput"},
      {R"("e")", "invalid type: string \"e\", expected struct EditionRecordInput"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(refusal(entry, text), expected) << text;
  // The two forms are read here by their own readers, past the dispatching one, so their records
  // can be compared.
  auto keyed = model::read_edition_record_input_from_value(
      json::parse(R"({"exportId":"e","at":"a","styleProfileId":"s","styleProfileName":"n","target":"t",)"
                  R"("engineVersion":"v"})")
          .value());
  auto positional = model::visit_edition_record_input(json::parse(R"(["e","a","s","n","t","v"])").value());
  ASSERT_TRUE(keyed) << keyed.error();
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(*keyed, *positional);
  // Equality alone would still hold if both readers dropped the same field, so one value is
  // checked outright.
  EXPECT_EQ(keyed->engine_version, "v");
}

// Not a release record, but written by this layer for the typeset writing page.
TEST(WritingPageItem, IsWrittenCompactWithItsNumbersInShortForm) {
  std::string out;
  // Whole numbers gain ".0" (12 becomes 12.0), others take their short form, and the quote in the
  // id is escaped.
  write_writing_page_item_json({"a\"b", 12, 0.1, 210, -3.5}, out);
  EXPECT_EQ(out, R"({"id":"a\"b","x":12.0,"y":0.1,"width":210.0,"height":-3.5})");
  // The writer appends, so the buffer has to be emptied before the next exact comparison.
  out.clear();
  // JSON has no infinity or NaN, so both become null. 1e21 is written with an exponent and gets no
  // ".0".
  write_writing_page_item_json({"i", std::numeric_limits<double>::infinity(), std::nan(""), 1e21, 0}, out);
  EXPECT_EQ(out, R"({"id":"i","x":null,"y":null,"width":1e+21,"height":0.0})");
  EXPECT_TRUE(json::parse(out));
}

// The page's "items" as its answer carries them: the items in order, comma-separated, no space.
TEST(WritingPageItem, ListIsWrittenAsACompactArrayInOrder) {
  // The text already in the buffer must survive, which shows that the list writer appends too.
  std::string out = "x:";
  write_writing_page_items_json({}, out);
  EXPECT_EQ(out, "x:[]");
  out.clear();
  // An empty id is still written, negative zero keeps its sign, and 1e-7 keeps its exponent
  // without padding.
  write_writing_page_items_json({{"p2", 0.5, 0.25, 0.125, 1}, {"", -0.0, 1e-7, 2, 0.3}}, out);
  EXPECT_EQ(out, R"([{"id":"p2","x":0.5,"y":0.25,"width":0.125,"height":1.0},)"
                 R"({"id":"","x":-0.0,"y":1e-7,"width":2.0,"height":0.3}])");
}

}  // namespace
}  // namespace sorvel::commands
