// The derived-edition records and the library index: both forms, the messages of their key
// tables, and the written layout (null ISBN kept, absent index keys left out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/derived_editions.hpp"
#include "model/feature/library/library_index.hpp"
#include "tests/records/cases.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

using testing::Case;
using testing::run_cases;
using testing::value_error;
using testing::value_read;

// A field that may be null is still a position in the array. The object may leave `isbn` out, but
// the array needs six elements, with null in the fifth place when there is no ISBN; five elements
// are one short because the flag is missing.
TEST(DerivedEditions, ReadersFollowTheirKeyTables) {
  // An error inside a nested record comes up in the inner record's own words, with no path to it:
  // `[1,[["v"]]]` answers for DerivedEditionRecord, not for the file around it. When an object
  // lacks both `originalBook` and `book`, the first of them in record order is named. A flag of 1
  // is not taken as true.
  run_cases({
      {"isbn null", value_error<DerivedEditionRecord>,
       R"({"variantId":"p1:large-print","baseProfileId":"p1","kind":"large-print","name":"Large","isbn":null,"meetsStandard":true})",
       ""},
      {"isbn left out", value_error<DerivedEditionRecord>,
       R"({"variantId":"v","baseProfileId":"p1","kind":"k","name":"n","meetsStandard":false,"note":[1]})",
       ""},
      {"five elements", value_error<DerivedEditionRecord>, R"(["v","p1","k","n",null])",
       "invalid length 5, expected struct DerivedEditionRecord with 6 elements"},
      {"seven elements", value_error<DerivedEditionRecord>, R"(["v","p1","k","n",null,true,1])",
       "invalid length 7, expected fewer elements in array"},
      {"flag as a number", value_error<DerivedEditionRecord>,
       R"({"variantId":"v","baseProfileId":"p1","kind":"k","name":"n","meetsStandard":1})",
       "invalid type: integer `1`, expected a boolean"},
      {"no flag", value_error<DerivedEditionRecord>,
       R"({"variantId":"v","baseProfileId":"p1","kind":"k","name":"n"})", "missing field `meetsStandard`"},
      {"file without editions", value_error<DerivedEditionsFile>, R"({"version":1})",
       "missing field `editions`"},
      {"negative version", value_error<DerivedEditionsFile>, R"({"version":-1,"editions":[]})",
       "invalid value: integer `-1`, expected u32"},
      {"edition of one element", value_error<DerivedEditionsFile>, R"([1,[["v"]]])",
       "invalid length 1, expected struct DerivedEditionRecord with 6 elements"},
      {"transaction without books", value_error<DerivedEditionTransaction>,
       R"({"version":1,"record":["v","p","k","n",null,false],"editions":[1,[]]})",
       "missing field `originalBook`"},
      {"transaction of three", value_error<DerivedEditionTransaction>,
       R"([1,["v","p","k","n",null,false],[1,[]]])",
       "invalid length 3, expected struct DerivedEditionTransaction with 5 elements"},
  });
}

TEST(DerivedEditions, WrittenWithANullIsbnAndReadBackInBothForms) {
  const DerivedEditionRecord large{"p1:large-print", "p1", "large-print", "Large print", std::nullopt, true};
  // Comparing the whole text pins the key order and the null: leaving `isbn` out when it is empty
  // would change the written layout even though the reader would still accept it.
  EXPECT_EQ(json::write_compact(large),
            R"({"variantId":"p1:large-print","baseProfileId":"p1","kind":"large-print","name":"Large print",)"
            R"("isbn":null,"meetsStandard":true})");
  EXPECT_EQ(
      value_read<DerivedEditionRecord>(R"(["p1:large-print","p1","large-print","Large print",null,true])"),
      large);
  const DerivedEditionsFile file{1, {large}};
  EXPECT_EQ(
      json::write_pretty(file),
      "{\n  \"version\": 1,\n  \"editions\": [\n    {\n      \"variantId\": \"p1:large-print\",\n"
      "      \"baseProfileId\": \"p1\",\n      \"kind\": \"large-print\",\n      \"name\": \"Large print\",\n"
      "      \"isbn\": null,\n      \"meetsStandard\": true\n    }\n  ]\n}");
  EXPECT_EQ(value_read<DerivedEditionsFile>(json::write_pretty(file)), file);
}

// The pending save carries two whole books; they come back exactly, in either form.
TEST(DerivedEditions, TransactionCarriesWholeBooks) {
  auto book = json::read_text<Book>(
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/style/combined/book.json"));
  // `*book` is used below, so the test has to stop here if the fixture did not read.
  ASSERT_TRUE(book) << book.error();
  DerivedEditionTransaction t;
  t.record = {"p1:high-contrast", "p1", "high-contrast", "High contrast", "978-0-00-000000-2", false};
  t.editions = {1, {t.record}};
  t.original_book = *book;
  t.book = *book;
  // The two books differ only in their id. With equal books a reader that swapped `book` and
  // `originalBook`, or filled both from one key, would still pass the comparison.
  t.book.id = "changed";
  // An ASSERT inside the helper ends only the helper, so a failed round trip is recorded and the
  // steps below still run.
  testing::expect_round_trip(t);
  auto keyed = json::read_value<DerivedEditionTransaction>(json::to_value(t));
  ASSERT_TRUE(keyed) << keyed.error();
  EXPECT_EQ(keyed->book.id, "changed");
  EXPECT_EQ(keyed->original_book, *book);
}

// Edition ISBNs and store links as a book passed whole as a command argument carries them.
TEST(BookMetadataParts, PositionalAndKeyedFormsFromParsedValues) {
  // The four ISBNs may each be null, yet an array of three is short, since only a key of the
  // object can be left out. A wrong type is answered with "expected a string" although null would
  // read too; for the url of a StoreLink null itself is refused.
  run_cases({
      {"isbns of four nulls", value_error<EditionIsbns>, "[null,null,null,null]", ""},
      {"isbns of three", value_error<EditionIsbns>, R"(["1","2","3"])",
       "invalid length 3, expected struct EditionIsbns with 4 elements"},
      {"isbn as a number", value_error<EditionIsbns>, R"([null,978,null,null])",
       "invalid type: integer `978`, expected a string"},
      {"isbns as text", value_error<EditionIsbns>, R"("978")",
       "invalid type: string \"978\", expected struct EditionIsbns"},
      {"isbns with an extra key", value_error<EditionIsbns>, R"({"ebook":"1","audio":[2]})", ""},
      {"link of two texts", value_error<StoreLink>, R"(["kobo","https://k"])", ""},
      {"link of one text", value_error<StoreLink>, R"(["kobo"])",
       "invalid length 1, expected struct StoreLink with 2 elements"},
      {"link url null", value_error<StoreLink>, R"(["kobo",null])", "invalid type: null, expected a string"},
  });
  const EditionIsbns only_ebook = value_read<EditionIsbns>(R"({"ebook":"1","paperback":null})");
  // The ebook is the first member. A null paperback and the keys left out compare equal, each an
  // empty optional. The parentheses around the braces keep the macro from splitting its argument
  // at the commas.
  EXPECT_EQ(only_ebook, (EditionIsbns{std::string("1"), {}, {}, {}}));
}

TEST(LibraryIndex, ReadersFollowTheirKeyTables) {
  // The eight required texts without their brackets, so that rows can append the optional elements
  // that follow.
  const std::string eight = R"("p","/b.bookproj","Harbour","heading","h1","Chapter 1","The harbour","en")";
  // Eight elements are enough and seventeen are the most. Eight texts, seven nulls and one value
  // make `metadataItemIndex` the sixteenth element, which is why -1, 1.0 and "2" in that place are
  // answered as u64 errors. With both `projectId` and `language` missing, the earlier key is the
  // one named.
  run_cases({
      {"eight texts", value_error<IndexEntry>, "[" + eight + "]", ""},
      {"seven texts", value_error<IndexEntry>, R"(["p","/b","T","k","t","l","x"])",
       "invalid length 7, expected struct IndexEntry with 17 elements"},
      {"eighteen elements", value_error<IndexEntry>,
       "[" + eight + ",null,null,null,null,null,null,null,0,null,1]",
       "invalid length 18, expected fewer elements in array"},
      {"entry as a number", value_error<IndexEntry>, "3",
       "invalid type: integer `3`, expected struct IndexEntry"},
      {"no language", value_error<IndexEntry>,
       R"({"projectId":"p","projectPath":"/b","bookTitle":"T","kind":"k","targetId":"t","targetLabel":"l","text":"x"})",
       "missing field `language`"},
      {"no project id nor language", value_error<IndexEntry>,
       R"({"projectPath":"/b","bookTitle":"T","kind":"k","targetId":"t","targetLabel":"l","text":"x"})",
       "missing field `projectId`"},
      {"kind null", value_error<IndexEntry>, "[" + std::string(R"("p","/b","T",null,"t","l","x","en")") + "]",
       "invalid type: null, expected a string"},
      {"item index negative", value_error<IndexEntry>,
       "[" + eight + ",null,null,null,null,null,null,null,-1]", "invalid value: integer `-1`, expected u64"},
      {"item index with a fraction", value_error<IndexEntry>,
       "[" + eight + ",null,null,null,null,null,null,null,1.0]",
       "invalid type: floating point `1.0`, expected u64"},
      {"item index as text", value_error<IndexEntry>,
       "[" + eight + ",null,null,null,null,null,null,null,\"2\"]",
       "invalid type: string \"2\", expected u64"},
      // Only the whole key names a field; anything else is skipped whatever it holds.
      {"shortened key", value_error<IndexEntry>,
       R"({"projectId":"p","projectPath":"/b","bookTitle":"T","kind":"k","targetId":"t","targetLabel":"l",)"
       R"("text":"x","language":"en","metadataItem":{"a":[1]},"metadataCollection":-4})",
       ""},
      {"index of one element", value_error<LibraryIndex>, "[1]",
       "invalid length 1, expected struct LibraryIndex with 3 elements"},
      {"index version as text", value_error<LibraryIndex>, R"({"version":"1","entries":[]})",
       "invalid type: string \"1\", expected u32"},
  });
}

TEST(LibraryIndex, AbsentKeysAreLeftOutWhenWritten) {
  const std::string eight = R"("p","/b.bookproj","Harbour","heading","h1","Chapter 1","The harbour","en")";
  // The text w1 is the ninth element and the 0 the sixteenth; the seventeenth is not given at all
  // and reads as absent, just as the nulls do.
  IndexEntry e = value_read<IndexEntry>("[" + eight + ",\"w1\",null,null,null,null,null,null,0]");
  EXPECT_EQ(e.world_id, "w1");
  EXPECT_FALSE(e.world_file);
  EXPECT_EQ(e.metadata_item_index, 0u);
  EXPECT_FALSE(e.metadata_collection_text);
  // Presence decides, not the value: an index of 0 is written because it was given, and only the
  // absent keys are dropped.
  EXPECT_EQ(json::write_compact(e),
            R"({"projectId":"p","projectPath":"/b.bookproj","bookTitle":"Harbour","kind":"heading",)"
            R"("targetId":"h1","targetLabel":"Chapter 1","text":"The harbour","language":"en",)"
            R"("worldId":"w1","metadataItemIndex":0})");
  // Two elements are enough for an index; the third, the unavailable projects, starts empty, and
  // an empty list is left out of the text.
  const LibraryIndex index = value_read<LibraryIndex>("[1,[[" + eight + "]]]");
  EXPECT_TRUE(index.unavailable_projects.empty());
  const std::string written = json::write_compact(index);
  EXPECT_EQ(written.find("unavailableProjects"), std::string::npos) << written;
  LibraryIndex listed = index;
  listed.unavailable_projects = {"/gone.bookproj"};
  // A list with something in it must be written, or the record read back would have an empty list
  // and differ.
  EXPECT_EQ(value_read<LibraryIndex>(json::write_pretty(listed)), listed);
}

}  // namespace
}  // namespace sorvel::model
