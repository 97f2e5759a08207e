// Series records: rename-plan updates carrying whole books and Worlds, the series-transfer
// request and registry entries.
#include "model/series/series.hpp"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "model/feature/writing/suggestion_patch.hpp"
#include "model/series/document_copies.hpp"
#include "model/series/member.hpp"
#include "model/series/origin_receipt.hpp"
#include "model/series/outcomes.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;

// The realistic fixture book (kept readable by the book family), whole.
const Book& fixture_book() {
  // The static local runs the lambda once, on the first call, and every later caller shares the
  // same constant book. If the file cannot be read the text is empty and parsing fails; that
  // failure is recorded in whichever test called first, and later tests go on with a default Book.
  static const Book book = [] {
    // Binary mode keeps the bytes as stored, without line-end translation.
    std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto r = json::read_text<Book>(text);
    EXPECT_TRUE(r.ok()) << r.error();
    return r ? std::move(r).value() : Book{};
  }();
  return book;
}

// A whole book in its object form and in its 23-value array form.
std::string book_object() { return json::write_compact(json::to_value(fixture_book())); }

// Lays out the book's values by position. It starts from the book as the model writes it, not from
// the fixture's raw text, so both forms passed to the tests come from the same value.
std::string book_array() {
  // The order is the contract here: index i must be the key that the positional reader expects at
  // i. Swapping two keys would either fail on a type or put a value in the wrong member, which the
  // comparison of both forms would then show. A new Book key needs its place here and a larger
  // array size.
  static constexpr std::array<const char*, 23> kKeys = {"outlineLayoutId",
                                                        "proStyles",
                                                        "writingCompanion",
                                                        "chapterDesigns",
                                                        "chapterDesignPovs",
                                                        "blockIdentities",
                                                        "id",
                                                        "metadata",
                                                        "goals",
                                                        "hyphenationExceptions",
                                                        "sections",
                                                        "activeStyleProfileId",
                                                        "styleProfiles",
                                                        "exportSettings",
                                                        "assets",
                                                        "terminology",
                                                        "boxSetBooks",
                                                        "alsoBy",
                                                        "tocSettings",
                                                        "restartChapterNumbersEachPart",
                                                        "boxSetNumbering",
                                                        "createdAt",
                                                        "updatedAt"};
  const json::Value book = json::to_value(fixture_book());
  json::Array out;
  for (const char* key : kKeys) out.push_back(book[key]);
  return json::write_compact(json::Value(std::move(out)));
}

// Adds the braces only; callers write the members and the commas between them.
std::string update(const std::string& members) { return "{" + members + "}"; }

// Covers the strictness of each record in both its keyed and positional forms. The records differ
// on unknown keys: a World update skips them, while the transfer request refuses them and lists
// the keys it knows. A null where a whole book or World is required is a type error, not an absent
// value.
TEST(SeriesRecords, FollowTheirKeyTables) {
  // Written out once and reused, since the whole book goes into many rows.
  const std::string b = book_object();
  // With several keys missing, the first in the record's own order is named: an update holding
  // only a book complains of projectPath, and one holding only a path complains of expectedBook.
  // Array elements are checked as they are read, so [5] fails on the type of its first element
  // before its length matters. In the row that keeps positions, column 16 is the 7 itself. The
  // transfer request may omit sourceProject as a key, but its array form needs all three places,
  // so two elements are refused.
  testing::run_cases({
      {"update with books as objects", value_error<SeriesBookUpdate>,
       update(R"("projectPath":"/p","expectedBook":)" + b + R"(,"book":)" + b), ""},
      {"update with books as arrays", value_error<SeriesBookUpdate>,
       update(R"("projectPath":"/p","expectedBook":)" + book_array() + R"(,"book":)" + book_array()), ""},
      {"update without both books", value_error<SeriesBookUpdate>, update(R"("projectPath":"/p")"),
       "missing field `expectedBook`"},
      {"update without a path", value_error<SeriesBookUpdate>, update(R"("book":)" + b),
       "missing field `projectPath`"},
      {"null book", value_error<SeriesBookUpdate>,
       update(R"("projectPath":"/p","expectedBook":)" + b + R"(,"book":null)"),
       "invalid type: null, expected struct Book"},
      {"update array of two", value_error<SeriesBookUpdate>, "[\"/p\"," + b + "]",
       "invalid length 2, expected struct SeriesBookUpdate with 3 elements"},
      {"update array of four", value_error<SeriesBookUpdate>, "[\"/p\"," + b + "," + b + ",1]",
       "invalid length 4, expected fewer elements in array"},
      {"update array with a number first", value_error<SeriesBookUpdate>, "[5]",
       "invalid type: integer `5`, expected a string"},
      {"update given as text", value_error<SeriesBookUpdate>, R"("u")",
       "invalid type: string \"u\", expected struct SeriesBookUpdate"},
      {"update from text keeps positions", text_error<SeriesBookUpdate>, update(R"("projectPath":7)"),
       "invalid type: integer `7`, expected a string at line 1 column 16"},
      // World updates.
      {"world update array", value_error<SeriesWorldUpdate>,
       R"(["/w/world.json",{"id":"w","name":"n","createdAt":"c","updatedAt":"u"},{"id":"w","name":"n","createdAt":"c","updatedAt":"u"}])",
       ""},
      {"world update with a World missing its times", value_error<SeriesWorldUpdate>,
       R"(["/w/world.json",{"id":"w","name":"n"},{"id":"w","name":"n","createdAt":"c","updatedAt":"u"}])",
       "missing field `createdAt`"},
      {"world update array of two", value_error<SeriesWorldUpdate>,
       R"(["/w/world.json",{"id":"w","name":"n","createdAt":"c","updatedAt":"u"}])",
       "invalid length 2, expected struct SeriesWorldUpdate with 3 elements"},
      {"null world", value_error<SeriesWorldUpdate>,
       R"({"worldFile":"f","expectedWorld":{"id":"w","name":"n","createdAt":"c","updatedAt":"u"},"world":null})",
       "invalid type: null, expected struct World"},
      {"world update skips other keys", value_error<SeriesWorldUpdate>,
       R"({"worldFile":"f","expectedWorld":[null,null,[],[],null,37,[],[],[],[],"i","n","c","u"],"world":{"id":"w","name":"n","createdAt":"c","updatedAt":"u"},"note":1})",
       ""},
      // The series-transfer request refuses unknown keys.
      {"request without promote", value_error<series_transfer::Request>, R"({"seriesId":"s"})",
       "missing field `promote`"},
      {"request without source project", value_error<series_transfer::Request>,
       R"({"seriesId":"s","promote":true})", ""},
      {"request with a World id", value_error<series_transfer::Request>,
       R"({"seriesId":"s","promote":true,"worldId":"w"})",
       "unknown field `worldId`, expected one of `seriesId`, `sourceProject`, `promote`"},
      {"promote given as text", value_error<series_transfer::Request>, R"({"seriesId":"s","promote":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"request array of two", value_error<series_transfer::Request>, R"(["s",null])",
       "invalid length 2, expected struct Request with 3 elements"},
      // Registry entries.
      {"book reference without keys", value_error<SeriesBookRef>, "{}", "missing field `projectPath`"},
      {"series without a World", value_error<Series>, R"({"id":"s","name":"N","books":[["/a",1,null,null]]})",
       ""},
      {"bible given as a number", value_error<SeriesBible>, "3",
       "invalid type: integer `3`, expected struct SeriesBible"},
      {"bible origin word", value_error<BibleSectionOrigin>, R"("Author")",
       "unknown variant `Author`, expected `generated` or `author`"},
  });
}

// Reading the same book from an object and from an array must give equal updates. This also guards
// the key order in book_array, as a value in the wrong place would break the equality or the read.
TEST(SeriesRecords, BooksReadAlikeFromBothForms) {
  const auto a = testing::value_read<SeriesBookUpdate>(
      update(R"("projectPath":"/p","expectedBook":)" + book_object() + R"(,"book":)" + book_object()));
  const auto b = testing::value_read<SeriesBookUpdate>("[\"/p\"," + book_array() + "," + book_array() + "]");
  EXPECT_TRUE(a == b);
  testing::expect_round_trip(a);
  // The two Worlds differ in name, so a round trip that swapped the expected and the new World
  // would not go unnoticed.
  testing::expect_round_trip(
      SeriesWorldUpdate{"/w/world.json", new_world("w", "W", "t"), new_world("w", "W2", "t")});
  testing::expect_round_trip(series_transfer::Request{"s", std::nullopt, true});
  // A false promote is still written: the key is required on reading, so leaving it out would make
  // the output unreadable.
  EXPECT_EQ(json::write_compact(series_transfer::Request{"s", std::string("/p"), false}),
            R"({"seriesId":"s","sourceProject":"/p","promote":false})");
  // The absent blurb and the absent last member of the series are left out of the written text,
  // while the present link is kept.
  Series s{"s", "Name", {SeriesBookRef{"/b", 2, std::nullopt, std::string("l")}}, std::nullopt};
  testing::expect_round_trip(s);
  EXPECT_EQ(json::write_compact(s),
            R"({"id":"s","name":"Name","books":[{"projectPath":"/b","position":2,"link":"l"}]})");
}

// Shows how far each array form may be cut short. A series may drop its last element and a book
// reference its last two, because those are optional; a member file must have all five, although
// its keyed form may leave out blurb and link.
TEST(SeriesRecords, RegistryPositionalFormsMemberAndApparatusUpdates) {
  // Too few and too many elements give different messages: a short array names the expected count,
  // a long one says that fewer were expected. A position of 1.5 is refused, not rounded. In an
  // apparatus update, [1] is an apparatus file in array form holding just its version, so it is
  // accepted beside the keyed one. An error inside a list of updates is the element's own message,
  // with no index added.
  testing::run_cases({
      {"series of three elements", value_error<Series>, R"(["s","N",[]])", ""},
      {"series of two elements", value_error<Series>, R"(["s","N"])",
       "invalid length 2, expected struct Series with 4 elements"},
      {"series of five elements", value_error<Series>, R"(["s","N",[],null,1])",
       "invalid length 5, expected fewer elements in array"},
      {"member of two elements", value_error<SeriesBookRef>, R"(["/a",1])", ""},
      {"member of one element", value_error<SeriesBookRef>, R"(["/a"])",
       "invalid length 1, expected struct SeriesBookRef with 4 elements"},
      {"member position with a fraction", value_error<SeriesBookRef>, R"(["/a",1.5])",
       "invalid type: floating point `1.5`, expected u32"},
      {"apparatus update without its expected file", value_error<SeriesApparatusUpdate>,
       R"({"projectPath":"/p","apparatus":{"version":1}})", "missing field `expectedApparatus`"},
      {"apparatus update of two elements", value_error<SeriesApparatusUpdate>, R"(["/p",{"version":1}])",
       "invalid length 2, expected struct SeriesApparatusUpdate with 3 elements"},
      {"apparatus as text", value_error<SeriesApparatusUpdate>, R"(["/p",{"version":1},"a"])",
       "invalid type: string \"a\", expected struct ApparatusFile"},
      {"update list holding text", value_error<std::vector<SeriesBookUpdate>>, R"(["u"])",
       "invalid type: string \"u\", expected struct SeriesBookUpdate"},
      {"empty update list", value_error<std::vector<SeriesBookUpdate>>, "[]", ""},
      {"apparatus update of three elements", value_error<SeriesApparatusUpdate>,
       R"(["/p",[1],{"version":1}])", ""},
      {"member file with its five keys", value_error<Member>,
       R"({"id":"i","name":"n","position":2,"blurb":null,"link":"l"})", ""},
      {"member file with a sixth key", value_error<Member>,
       R"({"id":"i","name":"n","position":2,"blurb":null,"link":null,"extra":1})",
       "unknown field `extra`, expected one of `id`, `name`, `position`, `blurb`, `link`"},
      {"member file without a position", value_error<Member>, R"({"id":"i","name":"n"})",
       "missing field `position`"},
      {"member file of four elements", value_error<Member>, R"(["i","n",2,null])",
       "invalid length 4, expected struct Member with 5 elements"},
      {"member file of six elements", value_error<Member>, R"(["i","n",2,null,null,1])",
       "invalid length 6, expected fewer elements in array"},
  });
  // A member without blurb and link writes both as null and reads back equal, with or without
  // the two keys.
  const Member member{"0b6a5c1e-9f4e-4c43-8e3a-2f1d8f1b7c55", "Saga", 3, std::nullopt, std::nullopt};
  // Unlike the registry's book reference, which leaves out absent members, this record writes them
  // as null.
  EXPECT_EQ(
      json::write_compact(member),
      R"({"id":"0b6a5c1e-9f4e-4c43-8e3a-2f1d8f1b7c55","name":"Saga","position":3,"blurb":null,"link":null})");
  testing::expect_round_trip(member);
  EXPECT_TRUE(testing::value_read<Member>(
                  R"({"id":"0b6a5c1e-9f4e-4c43-8e3a-2f1d8f1b7c55","name":"Saga","position":3})") == member);
}

// An entry's series presence keeps its facts as given; an empty record is written as {}.
TEST(SeriesRecords, SeriesPresenceWritesOnlyItsFacts) {
  // An empty list of absent books counts as no fact, so its key disappears on writing and the
  // record becomes {}.
  const auto empty = testing::value_read<WorldSeriesPresence>(R"({"absentBooks":[]})");
  EXPECT_EQ(json::write_compact(empty), "{}");
  // The positions are firstBook, deceasedFrom and absentBooks. The list is neither sorted nor rid
  // of duplicates, and 0 is kept: 4, 2, 4, 0 comes back in that order.
  const auto listed = testing::value_read<WorldSeriesPresence>(R"([null,7,[4,2,4,0]])");
  EXPECT_EQ(json::write_compact(listed), R"({"deceasedFrom":7,"absentBooks":[4,2,4,0]})");
  // A deceasedFrom of 1 before a firstBook of 3 is accepted as given; the reader does not compare
  // the two. The unknown key is dropped and so is not written back.
  const auto reversed =
      testing::value_read<WorldSeriesPresence>(R"({"firstBook":3,"deceasedFrom":1,"extra":{"a":1}})");
  EXPECT_EQ(json::write_compact(reversed), R"({"firstBook":3,"deceasedFrom":1})");
  testing::run_cases({
      {"four elements", value_error<WorldSeriesPresence>, "[1,2,[],3]",
       "invalid length 4, expected fewer elements in array"},
      {"first book as text", value_error<WorldSeriesPresence>, R"({"firstBook":"1"})",
       "invalid type: string \"1\", expected u32"},
      {"first book with a fraction", value_error<WorldSeriesPresence>, R"({"firstBook":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
  });
  // Only the wording is looked for, because the text reader adds a position to its message.
  EXPECT_NE(
      text_error<WorldSeriesPresence>(R"({"firstBook":1,"firstBook":2})").find("duplicate field `firstBook`"),
      std::string::npos);
}

// The parsed-value road alone (its messages are the ones its readers give).
template <class T>
std::string value_only(std::string_view text) {
  // The text must be valid JSON, since the parse result is used without a check. An empty return
  // means that the value was accepted, which matches the empty expected error in the rows.
  auto r = json::read_value<T>(json::parse(text).value());
  return r ? std::string() : r.error();
}

// A writing-companion pickup from a parsed value, keyed and positional, in a list.
TEST(SeriesRecords, CompanionPickupsFromParsedValues) {
  // Kept without braces so that a row can append a character key before closing the object.
  const std::string keyed =
      R"("chapterId":"c","nodeId":"n","offset":2,"before":"b","after":"a","runs":[],"widthEm":3)";
  // The positions are character, chapterId, nodeId, item, offset, before, after, runs and widthEm.
  // The null at index 3 is the absent item.
  const std::string nine = R"(["cat","c","n",null,2,"b","a",[],1.5])";
  // The number in a length error is the index that could not be filled, not the size of the array.
  // For [] the character falls back to its default, so index 1 is the first one missing and the
  // message says 1. With three elements the item at index 3 may be absent, so the message says 4.
  // The character may be a word or an object with exactly one key; leaving it out is allowed, but
  // giving it as null is not.
  testing::run_cases({
      {"keyed without animal or item", value_error<CompanionPickup>, "{" + keyed + "}", ""},
      {"animal given as null", value_only<CompanionPickup>, "{" + keyed + R"(,"character":null})",
       "invalid type: null, expected string or map"},
      {"negative offset", value_error<CompanionPickup>, R"({"chapterId":"c","nodeId":"n","offset":-1})",
       "invalid value: integer `-1`, expected usize"},
      {"offset with a fraction", value_error<CompanionPickup>,
       R"({"chapterId":"c","nodeId":"n","offset":2.5})",
       "invalid type: floating point `2.5`, expected usize"},
      {"nine elements", value_error<CompanionPickup>, nine, ""},
      {"eight elements", value_error<CompanionPickup>, R"(["cat","c","n",null,2,"b","a",[]])",
       "invalid length 8, expected struct CompanionPickup with 9 elements"},
      {"empty array", value_error<CompanionPickup>, "[]",
       "invalid length 1, expected struct CompanionPickup with 9 elements"},
      {"three elements", value_error<CompanionPickup>, R"(["cat","c","n"])",
       "invalid length 4, expected struct CompanionPickup with 9 elements"},
      {"animal as a one-key object", value_error<CompanionPickup>,
       "{" + keyed + R"(,"character":{"cat":null}})", ""},
      {"animal as a two-key object", value_only<CompanionPickup>,
       "{" + keyed + R"(,"character":{"cat":null,"dragon":null}})",
       "invalid value: map, expected map with a single key"},
      {"list holding a number", value_error<std::vector<CompanionPickup>>, "[{" + keyed + "},3]",
       "invalid type: integer `3`, expected struct CompanionPickup"},
  });
  // No character key is given, so the default must be goose. The item has no default and stays
  // empty, and the integer width 3 becomes 3.0.
  const auto pickup = testing::value_read<CompanionPickup>("{" + keyed + "}");
  EXPECT_EQ(pickup.character, CompanionCharacter::goose);
  EXPECT_FALSE(pickup.item);
  EXPECT_EQ(pickup.width_em, 3.0);
  // The one-key object form must mean the same as the plain word "cat".
  EXPECT_EQ(testing::value_read<CompanionPickup>("{" + keyed + R"(,"character":{"cat":null}})").character,
            CompanionCharacter::cat);
}

// The blocks before and after a suggestion are held as free JSON, so a number, a string and an
// object may stand side by side without being checked as manuscript blocks. The record around them
// is strict: it refuses unknown keys, and both lists must be present as arrays.
TEST(SeriesRecords, SuggestionPatchKeepsItsBlocksAsGiven) {
  const std::string five =
      R"("sectionId":"s","before":[1,"two",{"b":[3],"a":null}],"after":[],"precedingId":null,"followingId":"f")";
  testing::run_cases({
      {"five keys", value_error<SuggestionPatch>, "{" + five + "}", ""},
      {"an extra key", value_error<SuggestionPatch>, "{" + five + R"(,"note":"n"})",
       "unknown field `note`, expected one of `sectionId`, `before`, `after`, `precedingId`, `followingId`"},
      {"without after", value_error<SuggestionPatch>, R"({"sectionId":"s","before":[]})",
       "missing field `after`"},
      {"before as an object", value_error<SuggestionPatch>, R"({"sectionId":"s","before":{},"after":[]})",
       "invalid type: map, expected a sequence"},
  });
  const auto patch = testing::value_read<SuggestionPatch>("{" + five + "}");
  // The elements keep their order, but the keys inside an object are written sorted: the input has
  // b before a and the output a before b. A byte comparison with the input would therefore fail
  // even though nothing was lost.
  EXPECT_EQ(json::write_compact(patch.before), R"([1,"two",{"a":null,"b":[3]}])");
  // A null id and a missing id both read as absent.
  EXPECT_FALSE(patch.preceding_id);
  EXPECT_EQ(testing::value_read<SuggestionPatch>(R"({"sectionId":"s","before":[],"after":[]})").following_id,
            std::nullopt);
}

// The first six members are required and the last three optional, so arrays of six to nine
// elements can be read. An unknown key is skipped here, which lets a receipt with added keys still
// be read.
TEST(SeriesRecords, OriginReceiptForms) {
  // Holds the required members only, without braces, so that rows can append a key.
  const std::string six =
      R"("version":1,"sourceFile":"world/world.json","sourceSha256":"ab","createdAt":"t","seriesId":"s","worldId":"w")";
  // The version must be a plain integer: 1.0 is refused although it has no fractional part, and -1
  // is refused as out of range and not as a wrong type. Hash values are checked one by one, so a
  // number inside the map fails with the string error.
  testing::run_cases({
      {"six keys", value_error<OriginReceipt>, "{" + six + "}", ""},
      {"a future key", value_error<OriginReceipt>, "{" + six + R"(,"future":{"x":1}})", ""},
      {"without a World", value_error<OriginReceipt>,
       R"({"version":1,"sourceFile":"f","sourceSha256":"ab","createdAt":"t","seriesId":"s"})",
       "missing field `worldId`"},
      {"six elements", value_error<OriginReceipt>, R"([2,"f","h","t","s","w"])", ""},
      {"five elements", value_error<OriginReceipt>, R"([2,"f","h","t","s"])",
       "invalid length 5, expected struct OriginReceipt with 9 elements"},
      {"empty array", value_error<OriginReceipt>, "[]",
       "invalid length 0, expected struct OriginReceipt with 9 elements"},
      {"ten elements", value_error<OriginReceipt>, R"([2,"f","h","t","s","w",null,null,null,1])",
       "invalid length 10, expected fewer elements in array"},
      {"version with a fraction", value_error<OriginReceipt>, R"([1.0,"f","h","t","s","w"])",
       "invalid type: floating point `1.0`, expected u32"},
      {"negative version", value_error<OriginReceipt>, R"([-1,"f","h","t","s","w"])",
       "invalid value: integer `-1`, expected u32"},
      {"null source file", value_error<OriginReceipt>, R"([1,null,"h","t","s","w"])",
       "invalid type: null, expected a string"},
      {"asset hash that is a number", value_error<OriginReceipt>, R"([2,"f","h","t","s","w","b",{"a":1},[]])",
       "invalid type: integer `1`, expected a string"},
      {"receipt given as text", value_error<OriginReceipt>, R"("r")",
       "invalid type: string \"r\", expected struct OriginReceipt"},
  });
  const auto v1 = testing::value_read<OriginReceipt>("{" + six + "}");
  // All three optional members must be absent; a single present one would make the expression
  // true.
  EXPECT_FALSE(v1.source_book_id || v1.asset_hashes || v1.asset_directories);
  // Absent members are written as null instead of being left out, so a receipt always lists its
  // nine keys. The exact layout is pinned too, with two spaces of indent and no newline at the
  // end.
  EXPECT_EQ(json::write_pretty(v1),
            "{\n  \"version\": 1,\n  \"sourceFile\": \"world/world.json\",\n"
            "  \"sourceSha256\": \"ab\",\n  \"createdAt\": \"t\",\n  \"seriesId\": \"s\",\n"
            "  \"worldId\": \"w\",\n  \"sourceBookId\": null,\n  \"assetHashes\": null,\n"
            "  \"assetDirectories\": null\n}");
  // An empty hash map is present, which a version 2 receipt needs; hashes are written by key.
  const auto v2 =
      testing::value_read<OriginReceipt>(R"([2,"f","h","t","s","w","b",{"z":"1","a":"2"},["assets"]])");
  // Stops here when the map is missing, since the checks after it rely on a full receipt.
  ASSERT_TRUE(v2.asset_hashes);
  EXPECT_EQ(
      json::write_compact(v2),
      R"({"version":2,"sourceFile":"f","sourceSha256":"h","createdAt":"t","seriesId":"s",)"
      R"("worldId":"w","sourceBookId":"b","assetHashes":{"a":"2","z":"1"},"assetDirectories":["assets"]})");
  // Null would mean no map at all, whereas {} gives a map without entries. The reader must keep
  // the two apart.
  EXPECT_TRUE(testing::value_read<OriginReceipt>(R"([2,"f","h","t","s","w",null,{},null])").asset_hashes);
  testing::expect_round_trip(v2);
}

// These rows are only written here, not read back. An absent error leaves its key out, so the
// presence of the key itself tells of an error; when it is set, it comes last.
TEST(SeriesRecords, OutcomesLeaveOutAnAbsentError) {
  EXPECT_EQ(json::write_compact(SeriesListEntry{"s", "N", 2}), R"({"id":"s","name":"N","bookCount":2})");
  EXPECT_EQ(json::write_compact(SeriesBookOutcome{"/a", true, std::nullopt}),
            R"({"projectPath":"/a","ok":true})");
  // The error may stand beside useful results: this row still lists its stale block and its flag.
  EXPECT_EQ(json::write_compact(SeriesStaleRow{"/a", {"b1"}, true, std::string("e")}),
            R"({"projectPath":"/a","staleSharedBlocks":["b1"],"alsoByStale":true,"error":"e"})");
  // A failed artifact reports through its own pathOrError text, while the row's separate error
  // stays absent.
  EXPECT_EQ(
      json::write_compact(SeriesExportRow{"/a", false, {ReleaseArtifact{"epub", false, "x"}}, std::nullopt}),
      R"({"projectPath":"/a","ok":false,"artifacts":[{"artifact":"epub","ok":false,"pathOrError":"x"}]})");
}

// A failed read is recorded together with its input, and an empty World is returned so that the
// calling test can go on. A follow-up mismatch after such a failure is then only a consequence of
// it.
World world_from(const std::string& text) {
  auto r = json::read_text<World>(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? std::string() : r.error());
  return r ? std::move(r).value() : World{};
}

// The four members given here are enough for a World to be read. Unlike the update helper, this
// one needs extra members to begin with a comma, because they are pasted straight after the last
// value.
std::string world_text(const std::string& extra) {
  return R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u")" + extra + "}";
}

// Equality covers the whole World, down to its timestamps, and is used on Worlds that came from
// different texts. What counts is the value after reading, not the spelling in the file.
TEST(SeriesRecords, WorldEqualityIsExact) {
  // Fills typed lists, the layout numbers and nested free JSON together, so that the clone is
  // compared on each of these kinds of content.
  const World base =
      world_from(world_text(R"(,"schemaVersion":37,"entities":[{"id":"a","kind":"k","name":"A"},)"
                            R"({"id":"b","kind":"k","name":"B"}],"layout":{"a":[0.0,1.5]},)"
                            R"("worldBuilding":{"version":1,"entryTable":{"p":1,"q":[1,"t"]}})"));
  // The clone must be equal at first and independent afterwards, which the rename of the copy
  // tests.
  World copy = clone_world(base);
  EXPECT_TRUE(world_eq(base, copy));
  copy.name = "Changed";  // the copy owns its texts
  EXPECT_EQ(base.name, "W");

  struct Row {
    const char* name;
    std::string a, b;
    // The verdict expected from world_eq for a against b.
    bool equal;
  };
  // Absence is treated by member. A missing description reads as empty text, so it equals an empty
  // one; the schema version and the bible remember whether they were given, so absent differs from
  // 37 and from {}. Entries are ordered, while keys in free JSON are not. Free JSON also keeps
  // integers apart from floating point, so 1 differs from 1.0, whereas the layout compares as
  // numbers and 0.0 equals -0.0.
  const std::vector<Row> rows = {
      {"only updatedAt differs", world_text(""), R"({"id":"w","name":"W","createdAt":"c","updatedAt":"v"})",
       false},
      {"absent description against an empty one", world_text(""), world_text(R"(,"description":"")"), true},
      {"absent schema version against 37", world_text(""), world_text(R"(,"schemaVersion":37)"), false},
      {"entries in another order",
       world_text(R"(,"entities":[{"id":"a","kind":"k","name":"A"},{"id":"b","kind":"k","name":"B"}])"),
       world_text(R"(,"entities":[{"id":"b","kind":"k","name":"B"},{"id":"a","kind":"k","name":"A"}])"),
       false},
      {"free JSON with keys in another order",
       world_text(R"(,"worldBuilding":{"version":1,"entryTable":{"x":1,"y":2}})"),
       world_text(R"(,"worldBuilding":{"version":1,"entryTable":{"y":2,"x":1}})"), true},
      {"1 against 1.0 in free JSON", world_text(R"(,"worldBuilding":{"version":1,"entryTable":{"x":1}})"),
       world_text(R"(,"worldBuilding":{"version":1,"entryTable":{"x":1.0}})"), false},
      {"0.0 against -0.0", world_text(R"(,"layout":{"a":[0.0,1]})"),
       world_text(R"(,"layout":{"a":[-0.0,1]})"), true},
      {"absent bible against an empty one", world_text(""), world_text(R"(,"bible":{})"), false},
      {"bible updatedAt differs", world_text(R"(,"bible":{"updatedAt":"1"})"),
       world_text(R"(,"bible":{"updatedAt":"2"})"), false},
  };
  for (const Row& row : rows) {
    const World a = world_from(row.a), b = world_from(row.b);
    EXPECT_EQ(world_eq(a, b), row.equal) << row.name;
  }
  // Raised to 37 on both sides, absent and 37 agree; 38 stays apart from 37.
  World absent = world_from(world_text("")), current = world_from(world_text(R"(,"schemaVersion":37)"));
  // Raising fills in the absent version, so both sides must be raised before they are compared;
  // otherwise absent against 37 would count as a difference.
  raise_schema_version(absent);
  raise_schema_version(current);
  EXPECT_TRUE(world_eq(absent, current));
  World newer = current;
  newer.schema_version = 38;
  // A version above the current one is left alone. Lowering 38 to 37 here would make two different
  // Worlds look equal.
  raise_schema_version(newer);
  EXPECT_FALSE(world_eq(newer, current));
  // Compares the bibles directly, apart from the World around them. The temporary Worlds live
  // until the end of the full expression, so the dereferenced bibles stay valid during the call.
  EXPECT_FALSE(series_bible_eq(*world_from(world_text(R"(,"bible":{"updatedAt":"1"})")).bible,
                               *world_from(world_text(R"(,"bible":{"updatedAt":"2"})")).bible));
}

// No reader lets a number into a World that would never equal itself.
TEST(SeriesRecords, NoReaderMakesANumberThatIsNotItself) {
  // The words are not JSON numbers at all, while 1e400 and -1e400 are well formed but too large
  // for a double and would turn into infinity. Both groups must be refused.
  for (const char* number : {"NaN", "Infinity", "-Infinity", "1e400", "-1e400", "nan"}) {
    const std::string text = world_text(std::string(R"(,"layout":{"a":[)") + number + ",1]}");
    EXPECT_FALSE(json::read_text<World>(text).ok()) << number;
    // The general parser has to refuse the text as well, or the number could still come in by way
    // of a parsed value.
    EXPECT_FALSE(json::parse(text).ok()) << number;
    // The layout is read into typed numbers and entryTable is kept as free JSON, so the same
    // number is tried in both places.
    const std::string building =
        world_text(std::string(R"(,"worldBuilding":{"version":1,"entryTable":{"a":)") + number + "}}");
    EXPECT_FALSE(json::read_text<World>(building).ok()) << number;
  }
  // A parsed value built by a program may hold NaN; the readers refuse it on both roads.
  json::Value value =
      json::parse(world_text(R"(,"layout":{"a":[0,1]},"worldBuilding":{"version":1,"entryTable":{"a":0}})"))
          .value();
  // The untouched value has to be accepted first. Without this, the two refusals below could come
  // from some other flaw in the input and not from NaN.
  EXPECT_TRUE(json::read_value<World>(value).ok());
  json::Value nan_layout = value;
  // Replaces the first layout number only; the free JSON stays valid, so the refusal must come
  // from the typed numbers.
  nan_layout.as_object()["layout"].as_object()["a"].as_array()[0] = json::Value(std::nan(""));
  EXPECT_FALSE(json::read_value<World>(nan_layout).ok());
  json::Value nan_free = value;
  // The reverse case: the layout keeps its zeros and NaN stands only in the free JSON, which has
  // to be searched although its content is otherwise kept as given.
  nan_free.as_object()["worldBuilding"].as_object()["entryTable"].as_object()["a"] =
      json::Value(std::nan(""));
  EXPECT_FALSE(json::read_value<World>(nan_free).ok());
  // Every World a reader gives equals itself.
  const World read = world_from(world_text(
      R"(,"layout":{"a":[1e308,-0.0]},"worldBuilding":{"version":1,"entryTable":{"a":1.5e-320}})"));
  // NaN never equals itself, so a single one in a World would make it differ from its own copy.
  // The inputs are extreme but finite: 1e308 is near the top of the double range, 1.5e-320 is
  // below the smallest normal number, and -0.0 keeps its sign, yet each of them equals itself.
  EXPECT_TRUE(world_eq(read, read));
}

}  // namespace
}  // namespace sorvel::model
