// The positional forms of the records World operations keep on disk: element counts, the two
// defaults of an entry-change receipt, null only where a value may be none, and the messages of
// the nested records passed through unchanged.
#include <gtest/gtest.h>

#include <string>

#include "json/text.hpp"
#include "src/persistence/world/entry_changes/world_merge_store.hpp"
#include "src/persistence/world/markdown/import/markdown_import.hpp"
#include "src/persistence/world/promotion/promotion_restore_apply.hpp"
#include "src/persistence/world/series_transfer/series_transfer_plan.hpp"

namespace sorvel::persistence {
namespace {

// Runs one positional reader on a JSON text and gives back its error, or an empty string when the
// text reads, so a row that expects "" expects success. Text that does not parse at all comes back
// with "parse: " in front, which keeps a mistyped row from passing as a reader's refusal.
template <class T>
std::string message(Result<T> (*reader)(json::Value&&), std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return "parse: " + parsed.error();
  auto r = reader(std::move(*parsed));
  return r ? std::string() : r.error();
}

TEST(OperationRecordArrays, ElementCountsAndValueKindsAreChecked) {
  // The last nine of a receipt's twelve elements, without the closing bracket. The rows put three
  // elements in front and close the array: 3 + 9 = 12 reads, while cutting the tail at its last
  // comma drops the false and leaves 11, which is refused.
  const std::string receipt_tail = R"("r","a","v","src","Name","dst","2026-01-01T00:00:00Z",[],false)";
  struct Row {
    const char* name;
    std::string got;
    std::string expected;
  };
  // In the rows about a nested record the outer array has its full length, so the message must
  // come from the inner record: a receipt of twelve with a saved file of three reports SavedFile,
  // not Receipt. Null may fill the last two places of a delta, yet leaving them out is a wrong
  // length. Too many elements give a message of their own, without the struct's name, as the
  // identity of four shows.
  const Row rows[] = {
      {"empty receipt", message(read_entry_change_receipt_array, "[]"),
       "invalid length 1, expected struct Receipt with 12 elements"},
      {"receipt of eleven",
       message(read_entry_change_receipt_array,
               R"([".world-entry-merges",1,"id",)" + receipt_tail.substr(0, receipt_tail.rfind(',')) + "]"),
       "invalid length 11, expected struct Receipt with 12 elements"},
      {"receipt of twelve",
       message(read_entry_change_receipt_array, R"([".world-entry-merges",1,"id",)" + receipt_tail + "]"),
       ""},
      {"receipt whose file has three elements",
       message(read_entry_change_receipt_array,
               R"([".world-entry-merges",1,"id","r","a","v","src","","dst","t",[["world","p","b"]],false])"),
       "invalid length 3, expected struct SavedFile with 4 elements"},
      {"restore record whose book is null",
       message(read_promotion_restore_record_array, R"([1,"s","id","h",null,"/s","o"])"),
       "invalid type: null, expected struct Identity"},
      {"saved file of three", message(read_saved_file_array, R"(["world","p","b"])"),
       "invalid length 3, expected struct SavedFile with 4 elements"},
      {"import receipt undone null",
       message(read_markdown_import_receipt_array, R"([1,"b","w","t",[],[],null])"),
       "invalid type: null, expected a boolean"},
      {"delta of one", message(read_import_delta_array, R"(["e"])"),
       "invalid length 1, expected struct Delta with 3 elements"},
      {"delta with nulls", message(read_import_delta_array, R"(["e",null,null])"), ""},
      {"record destination a number",
       message(read_series_transfer_record_array, R"([1,["s",null,true],"a","b",[],5])"),
       "invalid type: integer `5`, expected path string"},
      {"record request null", message(read_series_transfer_record_array, R"([1,null,"a","b",[],"/d"])"),
       "invalid type: null, expected struct Request"},
      {"request of two", message(read_series_transfer_request_array, R"(["s",null])"),
       "invalid length 2, expected struct Request with 3 elements"},
      {"request of three", message(read_series_transfer_request_array, R"(["s",null,false])"), ""},
      {"identity of four", message(read_book_identity_array, R"(["/b","m","h","x"])"),
       "invalid length 4, expected fewer elements in array"},
      {"restore record of six",
       message(read_promotion_restore_record_array, R"([1,"s","id","h",["/b","m","h"],"/s"])"),
       "invalid length 6, expected struct Record with 7 elements"},
  };
  // The readers have all run by now, while the array was built. A mismatch is reported under its
  // row's name and the remaining rows are still compared.
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.name;
}

TEST(OperationRecordArrays, RecordsReadWithTheirDefaultsAndNestedForms) {
  auto receipt = read_entry_change_receipt_array(
      json::parse(
          R"([".world-entry-deletions",1,"id","r","a","v","src","","dst","t",[["world","p","b","a"]],true])")
          .value());
  // A failed result has no record to look into, so the test stops here with the reader's message.
  ASSERT_TRUE(receipt.ok()) << receipt.error();
  EXPECT_EQ(receipt->history, ".world-entry-deletions");
  ASSERT_EQ(receipt->files.size(), 1u);
  EXPECT_EQ(receipt->files[0].after, "a");
  EXPECT_TRUE(receipt->undone);
  // A request may be an object inside a positional record, and the reverse.
  auto record = read_series_transfer_record_array(
      json::parse(R"([1,{"seriesId":"s","sourceProject":null,"promote":true},"a","b",[["/b","m","h"]],"/d"])")
          .value());
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_FALSE(record->request.source_project.has_value());
  // at(0) throws on an empty list, so a lost identity fails the test instead of reading past the
  // end.
  EXPECT_EQ(record->identities.at(0).book_hash, "h");
  EXPECT_EQ(record->destination, "/d");
}

}  // namespace
}  // namespace sorvel::persistence
