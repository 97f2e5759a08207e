// Small application and feature records: whole-record command arguments that refuse unknown
// keys, tagged owners and ambient changes, list entries, contributors and collaboration bodies.
#include "model/feature/feature.hpp"

#include <fstream>
#include <iterator>

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/feature/system_uses.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "model/ledger/ledger.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;

// The book JSON as raw text, for callers that parse it as a generic value and for one that reads
// it straight into a Book. SORVEL_SOURCE_DIR comes from the build, so the path doesn't depend on
// the directory the test runs in.
std::string fixture_book() {
  // Binary mode keeps the bytes as they stand on disk, with no newline translation. A file that
  // can't be opened gives an empty string here, not an error, so the trouble first shows where the
  // text is parsed.
  std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A companion request: members given replace or add to the complete request.
std::string request(const std::string& extra, const std::string& drop = "") {
  // Eight of the nine members; only `branchLabel` is left out, so the base request also stands for
  // the form without it. Any other member left out makes the read fail, as the row dropping
  // `worldId` shows.
  json::Object o{{"worldFile", json::Value("/w/world.json")},
                 {"worldId", json::Value("w")},
                 {"expected", json::Value(json::Object{{"sections", json::Value(json::Array{})}})},
                 {"destination", json::Value("/books/c")},
                 {"rebuild", json::Value(false)},
                 {"template", json::parse(fixture_book()).value()},
                 {"horizonHeading", json::Value("H")},
                 {"horizonLine", json::Value("L")}};
  if (!drop.empty()) {
    // `drop` is a comma-separated list of exact key names, without spaces. For "worldId,template"
    // the first comma is at 7, so [0,7) is erased and start becomes 8; no further comma is found,
    // so the end is 16, "template" is erased, and start 17 ends the loop.
    for (std::size_t start = 0; start < drop.size();) {
      std::size_t comma = drop.find(',', start);
      // The last name has no comma after it, so the end of the string closes it.
      if (comma == std::string::npos) comma = drop.size();
      o.erase(drop.substr(start, comma - start));
      start = comma + 1;
    }
  }
  // Extras go in after the drops, so a key named in both ends up present with the extra's value.
  if (!extra.empty()) {
    // `extra` is a run of members without the outer braces, such as "title":"x", and must be valid
    // JSON once wrapped. The parsed value gets a name so that it stays alive while the loop walks
    // its object.
    const json::Value members = json::parse("{" + extra + "}").value();
    // Assigning over existing keys lets a case replace a good member with a bad one:
    // "rebuild":"true" turns the boolean false into text, while "title" is simply added.
    for (const auto& [k, v] : members.as_object()) o.insert_or_assign(k, v);
  }
  return json::write_compact(json::Value(std::move(o)));
}

// The request in array form, with n of its nine values.
std::string request_array(std::size_t n) {
  // Starts from the complete object form so that both forms carry the same values.
  const json::Value o = json::parse(request("")).value();
  // Array items are matched by position, so this must follow the record's field order, the one
  // listed in its unknown-field message. `branchLabel` is fourth here, though the base object has
  // no such member.
  const char* keys[] = {"worldFile", "worldId",  "expected",       "branchLabel", "destination",
                        "rebuild",   "template", "horizonHeading", "horizonLine"};
  json::Array a;
  // `o` has no `branchLabel`, so looking it up puts a null in the fourth slot, which reads back as
  // no label. With n = 8 the array lacks `horizonLine`; with n = 10 the test on i stops the lookup
  // at the end of `keys` and adds a plain 1 as the surplus item.
  for (std::size_t i = 0; i < n; ++i) a.push_back(i < 9 ? o[keys[i]] : json::Value(1));
  return json::write_compact(json::Value(std::move(a)));
}

// Tail of the unknown-field message for an asset; the row puts the offending key in front. The
// names stand in field order, which is also the item order of the array form: ["a","s",0,1] is
// path, state, originalBytes, currentBytes.
const char* kAssetKeys = "expected one of `path`, `state`, `originalBytes`, `currentBytes`";

// Each row has a name, a reader instantiated for one type, the JSON and the exact error text, so
// rewording a message or reordering fields breaks rows here. Readers of parsed values give the
// bare message, while `text_error` rows add a position. An arc log entry without `exportedAt` is
// reported at column 35, its closing brace; the owner's stray `x` starts at column 35 but is
// reported at 40, the end of the object.
TEST(FeatureRecords, FollowTheirKeyTables) {
  // When several fields are missing, the first in field order is named: dropping `worldId` and
  // `template` reports `worldId`. Lengths of tagged arrays leave out the tag, so
  // ["book-local","/p","x"] has length 2 and ["select"] length 0. An item of the wrong type is
  // reported before a short length, as [1] for a re-import review shows. Byte counts run from 0 to
  // 18446744073709551615; -1 is an invalid value, while 12.0 is an invalid type although it is
  // whole.
  testing::run_cases({
      // CompanionRequest.
      {"request without a branch label", value_error<CompanionRequest>, request(""), ""},
      {"request with a null branch label", value_error<CompanionRequest>, request(R"("branchLabel":null)"),
       ""},
      {"request with a title", value_error<CompanionRequest>, request(R"("title":"x")"),
       "unknown field `title`, expected one of `worldFile`, `worldId`, `expected`, `branchLabel`, "
       "`destination`, "
       "`rebuild`, `template`, `horizonHeading`, `horizonLine`"},
      {"request without world id and template", value_error<CompanionRequest>,
       request("", "worldId,template"), "missing field `worldId`"},
      {"rebuild given as text", value_error<CompanionRequest>, request(R"("rebuild":"true")"),
       "invalid type: string \"true\", expected a boolean"},
      {"expected given as text", value_error<CompanionRequest>, request(R"("expected":"bible")"),
       "invalid type: string \"bible\", expected struct SeriesBible"},
      {"template given as null", value_error<CompanionRequest>, request(R"("template":null)"),
       "invalid type: null, expected struct Book"},
      {"request array of nine", value_error<CompanionRequest>, request_array(9), ""},
      {"request array of eight", value_error<CompanionRequest>, request_array(8),
       "invalid length 8, expected struct CompanionRequest with 9 elements"},
      {"request array of ten", value_error<CompanionRequest>, request_array(10),
       "invalid length 10, expected fewer elements in array"},
      // ReimportReview and WorldRestoreReview.
      {"re-import format md", value_error<ReimportReview>, R"(["/p","/s","md","b","m","s","i"])",
       "unknown variant `md`, expected one of `docx`, `markdown`, `rtf`, `odt`, `txt`"},
      {"re-import with chapters", value_error<ReimportReview>,
       R"({"projectPath":"/p","sourcePath":"/s","format":"markdown","bookSha256":"b","manifestSha256":"m",)"
       R"("sourceSha256":"s","imagesSha256":"i","chapters":[]})",
       "unknown field `chapters`, expected one of `projectPath`, `sourcePath`, `format`, `bookSha256`, "
       "`manifestSha256`, `sourceSha256`, `imagesSha256`"},
      {"re-import path as a number", value_error<ReimportReview>, R"([1])",
       "invalid type: integer `1`, expected path string"},
      {"restore review of two keys", value_error<WorldRestoreReview>, R"({"worldFile":"w","file":"f"})",
       "missing field `worldSha256`"},
      // RecentBook skips unknown keys.
      {"recent book with a third key", value_error<RecentBook>, R"({"name":"N","path":"/p","pinned":[1]})",
       ""},
      {"recent book without keys", value_error<RecentBook>, "{}", "missing field `name`"},
      {"recent book array of two", value_error<RecentBook>, R"(["N","relative"])", ""},
      {"recent book array of one", value_error<RecentBook>, R"(["N"])",
       "invalid length 1, expected struct RecentBook with 2 elements"},
      {"recent book array of three", value_error<RecentBook>, R"(["N","/p",1])",
       "invalid length 3, expected fewer elements in array"},
      {"recent book with a null path", value_error<RecentBook>, R"({"name":"N","path":null})",
       "invalid type: null, expected a string"},
      // Promotion-restore assets refuse unknown keys.
      {"asset object", value_error<promotion_restore::Asset>,
       R"({"path":"a","state":"kept","originalBytes":1,"currentBytes":2})", ""},
      {"asset with a fifth key", value_error<promotion_restore::Asset>,
       R"({"path":"a","state":"kept","originalBytes":1,"currentBytes":2,"hash":"h"})",
       std::string("unknown field `hash`, ") + kAssetKeys},
      {"asset without state and current bytes", value_error<promotion_restore::Asset>,
       R"({"path":"a","originalBytes":1})", "missing field `state`"},
      {"asset byte counts at their ends", value_error<promotion_restore::Asset>,
       R"(["a","s",0,18446744073709551615])", ""},
      {"negative byte count", value_error<promotion_restore::Asset>, R"(["a","s",-1,0])",
       "invalid value: integer `-1`, expected u64"},
      {"fractional byte count", value_error<promotion_restore::Asset>, R"(["a","s",12.0,0])",
       "invalid type: floating point `12.0`, expected u64"},
      {"byte count as text", value_error<promotion_restore::Asset>, R"(["a","s","12",0])",
       "invalid type: string \"12\", expected u64"},
      {"assets mixing forms", value_error<std::vector<promotion_restore::Asset>>,
       R"([["a","s",0,1],{"path":"b","state":"s","originalBytes":2,"currentBytes":3}])", ""},
      // Side records.
      {"arc log entry without digest", value_error<ArcLogEntry>,
       R"({"name":"N","email":"e","file":"f","exportedAt":"t"})", ""},
      {"arc log entry without export time", text_error<ArcLogEntry>, R"({"name":"N","email":"e","file":"f"})",
       "missing field `exportedAt` at line 1 column 35"},
      {"arc log entry as four items", value_error<ArcLogEntry>, R"(["N","e","f","t"])", ""},
      {"arc log entry as five items", value_error<ArcLogEntry>, R"(["N","e","f","t","d"])", ""},
      {"arc log entry as three items", value_error<ArcLogEntry>, R"(["N","e","f"])",
       "invalid length 3, expected struct ArcLogEntry with 5 elements"},
      {"ambient source with a volume", value_error<AmbientSource>,
       R"({"id":"i","path":"/a","name":"N","volume":3})", ""},
      {"ambient source with Name", value_error<AmbientSource>, R"({"id":"i","path":"/a","Name":"N"})",
       "missing field `name`"},
      // Owner: tagged by kind, one key per variant, nothing else.
      {"series owner", value_error<Owner>, R"({"kind":"series","seriesId":"s"})", ""},
      {"series owner with a name", value_error<Owner>, R"({"kind":"series","seriesId":"s","name":"n"})",
       "unknown field `name`, expected `seriesId`"},
      {"book owner with a series id", value_error<Owner>,
       R"({"kind":"book","projectPath":"/p","seriesId":"s"})",
       "unknown field `seriesId`, expected `projectPath`"},
      {"snake-case tag", value_error<Owner>, R"({"kind":"book_local","projectPath":"/p"})",
       "unknown variant `book_local`, expected one of `series`, `book-local`, `book`"},
      {"capitalised tag", value_error<Owner>, R"({"kind":"Book","projectPath":"/p"})",
       "unknown variant `Book`, expected one of `series`, `book-local`, `book`"},
      {"book owner without a path", value_error<Owner>, R"({"kind":"book"})", "missing field `projectPath`"},
      {"owner array", value_error<Owner>, R"(["book-local","/p"])", ""},
      {"owner array of three", value_error<Owner>, R"(["book-local","/p","x"])",
       "invalid length 2, expected 1 element in sequence"},
      // A tagged body is buffered whole, so its errors stand at the end of the value.
      {"owner from text", text_error<Owner>, R"({"projectPath":"/p","kind":"book","x":1})",
       "unknown field `x`, expected `projectPath` at line 1 column 40"},
      // Ambient changes.
      {"select without id", value_error<AmbientChange>, R"({"kind":"select"})", ""},
      {"select array without id", value_error<AmbientChange>, R"(["select"])",
       "invalid length 0, expected struct variant AmbientChange::Select with 1 element"},
      {"select array with null", value_error<AmbientChange>, R"(["select",null])", ""},
      {"capitalised select", value_error<AmbientChange>, R"({"kind":"Select"})",
       "unknown variant `Select`, expected one of `add`, `addToGenre`, `preset`, `bundled`, `locate`, "
       "`edit`, "
       "`categorize`, `select`, `remove`"},
      {"tag as a number", value_error<AmbientChange>, R"({"kind":7,"id":"a"})",
       "invalid type: integer `7`, expected variant identifier"},
      {"request as a string", value_error<AmbientChange>, R"("remove")",
       "invalid type: string \"remove\", expected internally tagged enum AmbientChange"},
      {"request as null", value_error<AmbientChange>, "null",
       "invalid type: null, expected internally tagged enum AmbientChange"},
      {"request without a kind", value_error<AmbientChange>, R"({"id":"a"})", "missing field `kind`"},
      {"remove with an extra member", value_error<AmbientChange>, R"({"kind":"remove","id":"a","why":"x"})",
       ""},
      {"categorize without genres", value_error<AmbientChange>, R"({"kind":"categorize","id":"a"})",
       "missing field `genres`"},
      {"locate array", value_error<AmbientChange>, R"(["locate","a","/b"])", ""},
      {"locate array of too many", value_error<AmbientChange>, R"(["locate","a","/b","c"])",
       "invalid length 3, expected 2 elements in sequence"},
      // Collaboration.
      {"hello error with extra keys", value_error<wire_body::HelloErr>,
       R"({"reason":"r","t":"helloErr","x":1})", ""},
      {"hello error with a number", value_error<wire_body::HelloErr>, R"({"reason":1})",
       "invalid type: integer `1`, expected a string"},
      {"op without op", value_error<wire_body::Op>, R"({"t":"op"})", "missing field `op`"},
      {"participant with a fourth key", value_error<Participant>, R"({"id":"i","name":"n","role":"r","x":1})",
       ""},
      {"participant without role", value_error<Participant>, R"({"id":"i","name":"n"})",
       "missing field `role`"},
      {"participant with a null name", value_error<Participant>, R"({"id":"i","name":null,"role":"r"})",
       "invalid type: null, expected a string"},
      {"participant array of two", value_error<Participant>, R"(["i","n"])",
       "invalid length 2, expected struct Participant with 3 elements"},
      {"participant array of four", value_error<Participant>, R"(["i","n","r","x"])",
       "invalid length 4, expected fewer elements in array"},
  });
}

// The key tables look at errors; these cases look at what the accepted forms turn into.
TEST(FeatureRecords, ReadValues) {
  const auto select = testing::value_read<AmbientChange>(R"({"kind":"select","id":null})");
  // Alternatives are numbered in the order of the tags in the unknown-variant message, from add =
  // 0 to select = 7. The check is an ASSERT because `std::get` on the next line throws if another
  // alternative is held.
  ASSERT_EQ(select.index(), 7u);
  EXPECT_FALSE(std::get<ambient_change::Select>(select).id.has_value());
  // Array form: the tag, then the members by position, so the id is "i" and the name is the third
  // item.
  const auto edit = testing::value_read<AmbientChange>(R"(["edit","i"," Name ","",""])");
  EXPECT_EQ(std::get<ambient_change::Edit>(edit).name, " Name ");  // taken as sent
  // An empty genre list is a valid value and differs from a missing `genres` key, which is an
  // error.
  const auto cat = testing::value_read<AmbientChange>(R"({"kind":"categorize","id":"i","genres":[]})");
  EXPECT_TRUE(std::get<ambient_change::Categorize>(cat).genres.empty());

  // Book-local and book owners both carry just `projectPath`, so the tag alone decides which
  // alternative is built. `std::get` by type proves the choice as well as the path.
  EXPECT_EQ(std::get<Owner::BookLocal>(testing::value_read<Owner>(R"({"kind":"book-local","projectPath":"/p"})"))
                .project_path,
            "/p");
  EXPECT_TRUE(std::holds_alternative<Owner::Book>(testing::value_read<Owner>(R"({"kind":"book","projectPath":"/p"})")));

  // `op` takes any JSON value, so each kind is tried. A null counts as present and is kept,
  // whereas leaving the key out is an error. The samples must already be in compact form, since
  // they are compared with the compact output character for character.
  for (const char* op : {R"({"a":1})", "[1]", R"("s")", "3", "true", "null"}) {
    const auto body = testing::value_read<wire_body::Op>(std::string(R"({"op":)") + op + "}");
    EXPECT_EQ(json::write_compact(body.op), op);
  }

  // From here on this local hides the `request()` helper within the test.
  const auto request = testing::value_read<CompanionRequest>(request_array(9));
  EXPECT_FALSE(request.branch_label.has_value());
  // The title is compared with the one read directly from the fixture text, so the fixture can
  // change without touching this test. It also shows that the nested book came through the array
  // form.
  EXPECT_EQ(request.template_.metadata.title, json::read_text<Book>(fixture_book()).value().metadata.title);

  // A source needs only id, path and name; the other members fall back to empty.
  const auto source = testing::value_read<AmbientSource>(R"({"id":"i","path":"/a","name":"N"})");
  EXPECT_EQ(source.attribution, "");
  EXPECT_TRUE(source.genres.empty());
}

// Exact output is compared where key order or left-out members matter; the other values only have
// to survive a round trip.
TEST(FeatureRecords, WriteAndReadBack) {
  // Unset contributor members are left out, not written as null, so a contributor with nothing set
  // is an empty object and still keeps its place in a list.
  EXPECT_EQ(json::write_compact(json::to_value(Contributor{std::nullopt, std::nullopt, std::string("Anon")})),
            R"({"literal":"Anon"})");
  EXPECT_EQ(json::write_compact(json::to_value(Contributor{})), "{}");
  EXPECT_EQ(json::write_compact(json::to_value(
                std::vector<Contributor>{{std::string("Le Guin"), std::string("U."), std::nullopt}, {}})),
            R"([{"family":"Le Guin","given":"U."},{}])");

  // An empty attribution is written as an empty string, but an empty genre list is left out
  // altogether.
  EXPECT_EQ(
      json::write_compact(AmbientSource{"preset:rain", "/a.wav", "Soft rainfall", "", "ambient", {}}),
      R"({"id":"preset:rain","path":"/a.wav","name":"Soft rainfall","attribution":"","mood":"ambient"})");
  // The opposite mix: filled genres with an empty mood.
  testing::expect_round_trip(AmbientSource{"u", "/b.mp3", "B", "c", "", {"rain", "noir-jazz"}});

  // The tag comes first, then the members of the variant at the same level, not nested under it.
  EXPECT_EQ(json::write_compact(Owner{Owner::BookLocal{"/p"}}),
            R"({"kind":"book-local","projectPath":"/p"})");
  testing::expect_round_trip(Owner{Owner::Series{"s"}});
  testing::expect_round_trip(AmbientChange{ambient_change::Select{}});
  testing::expect_round_trip(AmbientChange{ambient_change::AddToGenre{"/a", "rain"}});
  EXPECT_EQ(json::write_compact(AmbientChange{ambient_change::Locate{"i", "/p"}}),
            R"({"kind":"locate","id":"i","path":"/p"})");

  testing::expect_round_trip(Participant{"i", "Ana", "editor"});
  EXPECT_EQ(json::write_compact(Participant{"i", "Ana", "editor"}),
            R"({"id":"i","name":"Ana","role":"editor"})");
  testing::expect_round_trip(ReimportReview{"/p", "/s", ReimportFormat::markdown, "b", "m", "s", "i"});
  testing::expect_round_trip(WorldRestoreReview{"/w", "/s", "a", "b"});
  testing::expect_round_trip(ArcLogEntry{"N", "e", "f", "t", std::string("d")});
  // An absent digest drops its key, and the result matches the form written before it was set in
  // the line above.
  EXPECT_EQ(json::write_compact(ArcLogEntry{"N", "e", "f", "t", std::nullopt}),
            R"({"name":"N","email":"e","file":"f","exportedAt":"t"})");
  // The largest count fits neither a signed 64-bit integer nor a double, which would round it to
  // 18446744073709551616, so this fails if the number passes through either.
  testing::expect_round_trip(promotion_restore::Asset{"a", "s", 0, UINT64_MAX});
  // The label is given here because the array case in ReadValues covers a request without one.
  testing::expect_round_trip(testing::value_read<CompanionRequest>(request(R"("branchLabel":"b")")));
}

// The assistance kind of a writing event, through its named readers: exact names only, a one-key
// object with a null payload, and nothing else.
TEST(FeatureRecords, AiKindReadsByItsOwnRules) {
  // Flattens three outcomes into one string for the table: the error text, "none" for an empty
  // optional, or the enumerator's number. In `**kind` the first star opens the result and the
  // second the optional, hence the two checks before it.
  const auto read = [](std::string_view text) -> std::string {
    auto kind = read_optional_ai_kind_value(json::parse(text).value());
    if (!kind) return kind.error();
    return *kind ? std::to_string(static_cast<int>(**kind)) : "none";
  };
  // Begins with the backtick that closes the quoted name, so each row supplies only the opening
  // part and the bad name.
  const std::string unknown = "`, expected one of `editorial`, `autopilot`, `alt_text`, `launch_kit`";
  // The numbers are enumerator values, so autopilot must stay 1 and alt_text 2. Names are not
  // normalised: neither a hyphen nor a capital is forgiven. The object form needs exactly one key,
  // and zero or two keys give the same error.
  const std::pair<std::string, std::string> rows[] = {
      {"null", "none"},
      {R"("alt_text")", "2"},
      {R"("alt-text")", "unknown variant `alt-text" + unknown},
      {R"("Editorial")", "unknown variant `Editorial" + unknown},
      {R"({"autopilot":null})", "1"},
      {R"({"autopilot":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"autopilot":null,"editorial":null})", "invalid value: map, expected map with a single key"},
      {"true", "invalid type: boolean `true`, expected string or map"},
  };
  for (const auto& [text, want] : rows) EXPECT_EQ(read(text), want) << text;

  // Without a second argument the name stands alone, as in the string form; a pointer passes the
  // payload of the object form, where 1 is refused because only null counts as unit.
  EXPECT_EQ(read_ai_kind_variant("launch_kit").value(), AiKind::launch_kit);
  const json::Value one(std::int64_t{1});
  EXPECT_EQ(read_ai_kind_variant("editorial", &one).error(), "invalid type: integer `1`, expected unit");
  // A system use needs both ids: the same text without `systemId` fails.
  EXPECT_TRUE(read_system_use_text(R"({"sectionId":"s","systemId":"y"})").ok());
  EXPECT_FALSE(read_system_use_text(R"({"sectionId":"s"})").ok());
}

// An event's kind and assistance kind, from a parsed value, are the pending value of their
// members; the ledger's and the front end's events read them through those readers.
TEST(FeatureRecords, EventKindsReadAsTheNextValue) {
  const json::Value word("ai_assist");
  // A pending value can be read once. The first read takes the word, and the second finds nothing
  // and reports a missing value, so each case below gets a pending value of its own.
  json::PendingValue pending(word);
  EXPECT_EQ(next_event_kind_value(pending).value(), EventKind::ai_assist);
  EXPECT_EQ(next_event_kind_value(pending).error(), "value is missing");
  // Event kinds are matched as exactly as assistance kinds, so the hyphenated spelling is unknown.
  const json::Value hyphen("ai-assist");
  json::PendingValue other(hyphen);
  EXPECT_EQ(
      next_event_kind_value(other).error(),
      "unknown variant `ai-assist`, expected one of `genesis`, `session_start`, `session_end`, `delta`, "
      "`paste`, `import`, `ai_assist`, `export`");
  const json::Value number(std::int64_t{3});
  json::PendingValue third(number);
  EXPECT_EQ(next_event_kind_value(third).error(), "invalid type: integer `3`, expected string or map");

  // Both records must point at the very same field operations, compared by address; a look-alike
  // set would escape the checks on the shared readers. The empty `Exact` argument only selects the
  // record by type, and the record's name in the message tells which one failed.
  for (const json::RecordInfo* record :
       {sorvel_json_record(json::Exact<LedgerEvent>{}), sorvel_json_record(json::Exact<IncomingEvent>{})}) {
    for (std::uint32_t i = 0; i < record->count; ++i) {
      const json::Field& field = record->fields[i];
      if (field.key == "kind") {
        EXPECT_EQ(field.type, &event_kind_field_ops) << record->name;
      }
      if (field.key == "aiKind") {
        EXPECT_EQ(field.type, &optional_ai_kind_field_ops) << record->name;
      }
    }
  }
  ASSERT_NE(json::named_readers_of(event_kind_field_ops), nullptr);
  // Must be an ASSERT, since the next line dereferences this pointer.
  ASSERT_NE(json::named_readers_of(ai_kind_field_ops), nullptr);
  EXPECT_NE(json::named_readers_of(ai_kind_field_ops)->borrowed, nullptr);
  // The same readers reached through a whole event, with the kind in object form and the
  // assistance kind as a string. The event's other members are absent and the read must still
  // succeed.
  const auto event =
      json::read_value<IncomingEvent>(json::parse(R"({"kind":{"paste":null},"aiKind":"alt_text"})").value());
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ(event->kind, EventKind::paste);
  EXPECT_EQ(event->ai_kind, AiKind::alt_text);
  // The payload error comes out of the event unchanged, with no field name added.
  EXPECT_EQ(
      json::read_value<IncomingEvent>(json::parse(R"({"kind":"delta","aiKind":{"autopilot":1}})").value())
          .error(),
      "invalid type: integer `1`, expected unit");
}

}  // namespace
}  // namespace sorvel::model
