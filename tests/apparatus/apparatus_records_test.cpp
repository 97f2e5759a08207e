// The apparatus records one by one: what each reads, refuses and writes back, by the text path
// and the parsed-value path alike.
#include <gtest/gtest.h>

#include <string>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/apparatus/apparatus.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::Case;
using testing::run_cases;
using testing::value_error;

// The compact text a record is written back as, after reading `text`.
template <class T>
std::string written_back(std::string_view text) {
  // Reads and writes by the text path. A failed read comes back marked with "error: ", so that it
  // shows up in the comparison as itself and cannot pass for a written record.
  auto r = json::read_text<T>(text);
  if (!r) return "error: " + r.error();
  testing::expect_round_trip(*r);
  return json::write_compact(*r);
}

// The text path's message without its position: for what only JSON text can hold (a key twice).
template <class T>
std::string text_message(std::string_view text) {
  // find gives npos when the message has no position, and substr then returns the message whole.
  std::string m = testing::text_error<T>(text);
  return m.substr(0, m.find(" at line "));
}

// The end of the message for an unknown kind, with the names in the order the reader lists them. A
// new kind has to be added here in its place.
const std::string kKinds =
    "expected one of `book`, `chapter`, `article-journal`, `article-newspaper`, `article-magazine`, "
    "`webpage`, "
    "`thesis`, `report`, `manuscript`, `interview`, `motion-picture`, `personal-communication`, `other`";

TEST(ApparatusSource, ReadsAndRefuses) {
  const auto src = value_error<Source>;
  // The four members a source cannot do without, with no braces around them, so that a row can put
  // one more member after them: "{" + base + `,"issuedYear":-44}`.
  const std::string base = R"("id":"s","kind":"book","citekey":"k","title":"T")";
  // Rows pass with an empty message. A month of 13 is kept as it is, because the reader checks the
  // type and not the calendar, while 2147483648 is one past the largest i32 and fails. An optional
  // member such as publisher may be null, but a list such as authors may not, though it can be
  // left out. In the positional form four values are enough and 24 is the limit.
  run_cases({
      {"four required keys", src, "{" + base + "}", ""},
      {"no id nor title", src, R"({"kind":"book","citekey":"k"})", "missing field `id`"},
      {"capitalised key is skipped", src, R"({"id":"s","kind":"book","citekey":"k","Title":"T"})",
       "missing field `title`"},
      {"kind in other case", src, R"({"id":"s","kind":"Book","citekey":"k","title":"T"})",
       "unknown variant `Book`, " + kKinds},
      {"kind as single-key object", src, R"({"id":"s","kind":{"webpage":null},"citekey":"k","title":"T"})",
       ""},
      {"authors null", src, "{" + base + R"(,"authors":null})", "invalid type: null, expected a sequence"},
      {"authors one object", src, "{" + base + R"(,"authors":{}})", "invalid type: map, expected a sequence"},
      {"authors a text", src, "{" + base + R"(,"authors":"Ann"})",
       "invalid type: string \"Ann\", expected a sequence"},
      {"author a text", src, "{" + base + R"(,"authors":["Ann"]})",
       "invalid type: string \"Ann\", expected struct Contributor"},
      {"year -44", src, "{" + base + R"(,"issuedYear":-44})", ""},
      {"year past i32", src, "{" + base + R"(,"issuedYear":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {"year as digits", src, "{" + base + R"(,"issuedYear":"1999"})",
       "invalid type: string \"1999\", expected i32"},
      {"year with fraction", src, "{" + base + R"(,"issuedYear":1999.0})",
       "invalid type: floating point `1999.0`, expected i32"},
      {"month 13 kept", src, "{" + base + R"(,"issuedMonth":13})", ""},
      {"month -1", src, "{" + base + R"(,"issuedMonth":-1})", "invalid value: integer `-1`, expected u32"},
      {"optional null", src, "{" + base + R"(,"publisher":null,"pageOffset":null})", ""},
      {"duplicate equal id", text_message<Source>, R"({"id":"s","id":"s"})", "duplicate field `id`"},
      {"four positional", src, R"(["s","thesis","k","T"])", ""},
      {"three positional", src, R"(["s","thesis","k"])",
       "invalid length 3, expected struct Source with 24 elements"},
      {"25 positional", src,
       R"(["s","book","k","T",[],[],[],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 25, expected fewer elements in array"},
      {"neither object nor array", src, R"("s")", "invalid type: string \"s\", expected struct Source"},
  });
}

TEST(ApparatusSource, WritesOnlyWhatIsPresent) {
  // The members come in another order than they are written in, and the written order wins. An
  // empty list and a null are both left out, so they cannot be told apart from members that were
  // never there.
  EXPECT_EQ(
      written_back<Source>(R"({"title":"T","citekey":"k","kind":"book","id":"s","authors":[],"note":null})"),
      R"({"id":"s","kind":"book","citekey":"k","title":"T"})");
  // Being empty and being absent are different things here. The authors hold one contributor
  // without any names, so the list is written as `[{}]`, and the empty publisher is kept as "".
  // The empty list and the nulls disappear. The contributor given as `["Smith","Ann"]` is written
  // back as an object with its keys.
  EXPECT_EQ(
      written_back<Source>(R"(["s","webpage","k","T",[{}],[],[["Smith","Ann"]],null,"",null,-44,13])"),
      R"({"id":"s","kind":"webpage","citekey":"k","title":"T","authors":[{}],)"
      R"("translators":[{"family":"Smith","given":"Ann"}],"publisher":"","issuedYear":-44,"issuedMonth":13})");
}

TEST(ApparatusContributor, ReadsEveryForm) {
  const auto who = value_error<Contributor>;
  // A contributor has no required part, so `{}` and `[]` both read. Three parts are the most the
  // positional form takes. A part may be null, but a number is not turned into text.
  run_cases({
      {"empty object", who, "{}", ""},
      {"empty array", who, "[]", ""},
      {"three parts", who, R"(["a","b","c"])", ""},
      {"four parts", who, R"(["a","b","c","d"])", "invalid length 4, expected fewer elements in array"},
      {"null part", who, R"({"family":null,"x":[1,{"y":2}]})", ""},
      {"twice", text_message<Contributor>, R"({"given":"a","given":"a"})", "duplicate field `given`"},
      {"a number part", who, R"({"family":1984})", "invalid type: integer `1984`, expected a string"},
      {"null", who, "null", "invalid type: null, expected struct Contributor"},
  });
}

TEST(ApparatusCitationAndClaim, ReadAndWriteBack) {
  const auto cite = value_error<Citation>;
  const auto claim = value_error<Claim>;
  // A citation needs its id and its sourceId, a claim just its id. Members with a default, such as
  // suppressAuthor, locator and sourceIds, may be left out but may not be null: leaving a key out
  // and giving it null are two separate cases.
  run_cases({
      {"citation id only", cite, R"({"id":"c"})", "missing field `sourceId`"},
      {"citation one value", cite, R"(["c"])", "invalid length 1, expected struct Citation with 7 elements"},
      {"citation empty", cite, "[]", "invalid length 0, expected struct Citation with 7 elements"},
      {"citation seven", cite, R"(["c","s","12",null,null,null,true])", ""},
      {"citation eight", cite, R"(["c","s",null,null,null,null,true,1])",
       "invalid length 8, expected fewer elements in array"},
      {"suppressAuthor null", cite, R"({"id":"c","sourceId":"s","suppressAuthor":null})",
       "invalid type: null, expected a boolean"},
      {"suppressAuthor text", cite, R"({"id":"c","sourceId":"s","suppressAuthor":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"claim empty", claim, "[]", "invalid length 0, expected struct Claim with 6 elements"},
      {"claim id only", claim, R"(["c"])", ""},
      {"claim seven", claim, R"(["c","n","t",[],"","",1])",
       "invalid length 7, expected fewer elements in array"},
      {"claim locator null", claim, R"({"id":"c","locator":null})", "invalid type: null, expected a string"},
      {"claim sourceIds null", claim, R"({"id":"c","sourceIds":null})",
       "invalid type: null, expected a sequence"},
  });
  // "locatorlabel" lacks its capital and is skipped as unknown. The null prefix vanishes while the
  // empty suffix stays. suppressAuthor is written even when it is false and was not in the input.
  EXPECT_EQ(
      written_back<Citation>(R"({"id":"c","sourceId":"s","locatorlabel":"p.","prefix":null,"suffix":""})"),
      R"({"id":"c","sourceId":"s","suffix":"","suppressAuthor":false})");
  // A claim follows other rules than a citation: nodeId, text and sourceIds are written even when
  // empty, but an empty locator is left out. "NodeId" is not the declared key, so its x is lost
  // and nodeId stays empty.
  EXPECT_EQ(written_back<Claim>(R"({"id":"c","NodeId":"x","locator":"","note":"n"})"),
            R"({"id":"c","nodeId":"","text":"","sourceIds":[],"note":"n"})");
}

TEST(ApparatusIndex, MarksAndSettings) {
  const auto mark = value_error<IndexMark>;
  const auto settings = value_error<IndexSettings>;
  // A mark needs an id and an entry. The settings have no optional member: all four must be given,
  // by key or by position. Columns are held in a u8, so 255 is the largest and 256 is refused,
  // while 0 is read without complaint.
  run_cases({
      {"mark without entry", mark, R"({"id":"m"})", "missing field `entry`"},
      {"mark one value", mark, R"(["m"])", "invalid length 1, expected struct IndexMark with 7 elements"},
      {"mark eight", mark, R"(["m","e",null,[],null,null,false,1])",
       "invalid length 8, expected fewer elements in array"},
      {"seeAlso null", mark, R"({"id":"m","entry":"e","seeAlso":null})",
       "invalid type: null, expected a sequence"},
      {"entry twice", text_message<IndexMark>, R"({"id":"m","entry":"e","entry":"e"})",
       "duplicate field `entry`"},
      {"settings title only", settings, R"({"title":"Index"})", "missing field `columns`"},
      {"columns 256", settings, R"({"columns":256,"letterHeadings":true,"collapseRanges":true,"title":""})",
       "invalid value: integer `256`, expected u8"},
      {"columns 0", settings, R"({"columns":0,"letterHeadings":true,"collapseRanges":true,"title":""})", ""},
      {"settings two values", settings, "[2,true]",
       "invalid length 2, expected struct IndexSettings with 4 elements"},
      {"settings four values", settings, R"([2,true,true,"Index"])", ""},
  });
  // Null texts and an empty seeAlso leave no trace, but principal is written even when false.
  EXPECT_EQ(written_back<IndexMark>(R"({"id":"m","entry":"e","subentry":null,"see":null,"seeAlso":[]})"),
            R"({"id":"m","entry":"e","principal":false})");
  // An empty subentry counts as given and is kept. The order of seeAlso is the author's: "b" stays
  // before "a" and nothing is sorted.
  EXPECT_EQ(written_back<IndexMark>(R"({"id":"m","entry":"e","subentry":"","seeAlso":["b","a"]})"),
            R"({"id":"m","entry":"e","subentry":"","seeAlso":["b","a"],"principal":false})");
  EXPECT_EQ(written_back<IndexSettings>(
                R"({"title":"Index","collapseRanges":false,"letterHeadings":true,"columns":3})"),
            R"({"columns":3,"letterHeadings":true,"collapseRanges":false,"title":"Index"})");
  // The defaults in the code and this positional form have to agree, so a change to
  // default_index_settings shows up here.
  EXPECT_TRUE(json::read_text<IndexSettings>(R"([2,true,true,"Index"])").value() == default_index_settings());
}

TEST(ApparatusIndex, TheDocumentReadsAndConvertsThroughTheIndexRoutines) {
  // The document's text road reads `indexMarks` and `indexSettings` through their readers.
  const json::RecordInfo& root = sorvel_json_record_info_ApparatusFile;
  for (std::uint32_t i = 0; i < root.count; ++i) {
    const json::Field& f = root.fields[i];
    if (f.key != "indexMarks" && f.key != "indexSettings") continue;
    // indexMarks is a list, so the reader to look for belongs to its element type. indexSettings
    // is a single record and is looked up by its own type.
    const json::NamedReaders* named = json::named_readers_of(f.key == "indexMarks" ? *f.type->elem : *f.type);
    EXPECT_TRUE(named && named->text) << f.key;
  }
  EXPECT_EQ(read_index_mark_json(R"( ["m","e"] )").value(), (IndexMark{"m", "e", {}, {}, {}, {}, false}));
  // The first missing required member is the one named, and the position is that of the closing
  // brace, where it became clear that no id would come.
  EXPECT_EQ(read_index_mark_json("{}").error(), "missing field `id` at line 1 column 2");
  // Column 38 is the last letter of the null: the position is taken after the faulty value has
  // been read.
  EXPECT_EQ(read_index_mark_json(R"({"id":"m","entry":"e","principal":null})").error(),
            "invalid type: null, expected a boolean at line 1 column 38");
  // The record ends at column 22 and a blank follows, so the x that should not be there is at
  // column 24. Blanks around the record are allowed, as the first of these checks shows.
  EXPECT_EQ(read_index_mark_json(R"({"id":"m","entry":"e"} x)").error(), "trailing characters at line 1 column 24");
  EXPECT_EQ(read_index_settings_json(R"([2,true,true,"Index"])").value(), default_index_settings());
  EXPECT_EQ(read_index_settings_json("7").error(), "invalid type: integer `7`, expected struct IndexSettings at line 1 column 1");
  // Compares just the 14 characters of "invalid value:", so the test pins the kind of fault and
  // leaves the rest of the message open.
  EXPECT_EQ(read_index_settings_json(R"({"columns":-1,"letterHeadings":true,"collapseRanges":true,"title":""})")
                .error()
                .substr(0, 14),
            "invalid value:");
  // The parsed-value form holds the members of the written form, and the document's value is
  // built from it.
  const IndexMark mark{"m", "e", std::string(), {"b", "a"}, {}, "m2", true};
  // The subentry was set to an empty string and so appears as "", while the member given as {} is
  // absent and has no key. The expected text holds both cases side by side.
  EXPECT_EQ(index_mark_to_json_value(mark),
            json::parse(R"({"id":"m","entry":"e","subentry":"","seeAlso":["b","a"],"rangeEndId":"m2","principal":true})")
                .value());
  EXPECT_EQ(index_settings_to_json_value(default_index_settings()),
            json::parse(R"({"columns":2,"letterHeadings":true,"collapseRanges":true,"title":"Index"})").value());
  ApparatusFile apparatus;
  apparatus.index_marks = {mark};
  // Building the value directly and parsing the written text must agree for a document that holds
  // a mark, not just for an empty one.
  EXPECT_EQ(write_apparatus_value(apparatus), json::parse(write_apparatus_json_compact(apparatus)).value());
}

TEST(ApparatusPermissionsAndRights, ReadAndWriteBack) {
  const auto row = value_error<PermissionRow>;
  const auto grant = value_error<RightsGrant>;
  // In a row and in a grant only the id is required. Some optional members take null, as a grant's
  // exclusive does, but a row's cost does not. The lead days are a u32: 4294967295 fits and one
  // more does not. A number written with a fraction or an exponent counts as floating point, so
  // 1e2 is refused and shown as 100.0 although it is a whole hundred.
  run_cases({
      {"row empty", row, "[]", "invalid length 0, expected struct PermissionRow with 10 elements"},
      {"row cost number", row, R"({"id":"p","cost":120})", "invalid type: integer `120`, expected a string"},
      {"row cost null", row, R"({"id":"p","cost":null})", "invalid type: null, expected a string"},
      {"row without id", row, R"({"what":"w"})", "missing field `id`"},
      {"row eleven", row, R"(["1","2","3","4","5","6","7","8","9","10","11"])",
       "invalid length 11, expected fewer elements in array"},
      {"grant empty", grant, "[]", "invalid length 0, expected struct RightsGrant with 17 elements"},
      {"grant without id", grant, R"({"direction":"inbound","what":"w","status":"s"})", "missing field `id`"},
      {"grant note twice", text_message<RightsGrant>, R"({"id":"g","note":null,"note":"x"})",
       "duplicate field `note`"},
      {"lead days max", grant, R"({"id":"g","alarmLeadDays":4294967295})", ""},
      {"lead days past u32", grant, R"({"id":"g","alarmLeadDays":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"lead days negative", grant, R"({"id":"g","alarmLeadDays":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"lead days fraction", grant, R"({"id":"g","alarmLeadDays":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {"lead days exponent", grant, R"({"id":"g","alarmLeadDays":1e2})",
       "invalid type: floating point `100.0`, expected u32"},
      {"lead days text", grant, R"({"id":"g","alarmLeadDays":"3"})",
       "invalid type: string \"3\", expected u32"},
      {"exclusive text", grant, R"({"id":"g","exclusive":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"status null", grant, R"({"id":"g","status":null})", "invalid type: null, expected a string"},
  });
  EXPECT_EQ(written_back<PermissionRow>(R"(["p"])"), R"({"id":"p","what":"","status":""})");
  // In a permission row an empty rightsHolder is the same as none and is not written. The unknown
  // z is skipped along with all it holds.
  EXPECT_EQ(written_back<PermissionRow>(R"({"id":"p","rightsHolder":"","cost":"120","z":{"a":[1]}})"),
            R"({"id":"p","what":"","status":"","cost":"120"})");
  EXPECT_EQ(written_back<RightsGrant>(R"(["g"])"), R"({"id":"g","direction":"","what":"","status":""})");
  // A grant, unlike a permission row, keeps an empty counterparty. The lead days of 0 are written
  // because 0 is a given value, and exclusive is left out because it was null. The members come
  // out in the record's own order, whatever the input's.
  EXPECT_EQ(
      written_back<RightsGrant>(
          R"({"note":"n","counterparty":"","exclusive":null,"alarmLeadDays":0,"cost":"5","status":"s","id":"g","x":[{}]})"),
      R"({"id":"g","direction":"","what":"","counterparty":"","alarmLeadDays":0,"cost":"5","status":"s","note":"n"})");
}

// The object readers of a contributor, a permission row and a rights grant, and the document
// read from a parsed value, which reads its sources' names, its permissions and its rights
// through them: the same record or the same refusal either way.
TEST(ApparatusObjectReaders, TheDocumentReadsItsRecordsThroughThem) {
  // Two records have to be searched: the lists of names belong to a source, while permissions and
  // rights belong to the document itself.
  const json::RecordInfo* holders[] = {&sorvel_json_record_info_Source,
                                       &sorvel_json_record_info_ApparatusFile};
  for (const json::RecordInfo* holder : holders)
    for (std::uint32_t i = 0; i < holder->count; ++i) {
      const json::Field& f = holder->fields[i];
      if (f.key != "authors" && f.key != "editors" && f.key != "translators" && f.key != "permissions" &&
          f.key != "rights")
        continue;
      // These members are all lists, so the readers are looked up on the element type. Both the
      // borrowed and the owned reader must be set, or one way of reading a value would pass them
      // by.
      const json::NamedReaders* named = json::named_readers_of(*f.type->elem);
      EXPECT_TRUE(named && named->borrowed && named->owned) << f.key;
    }

  // Tells the loop below which reader to call and under which member of a document to place the
  // record.
  enum Record { kWho, kRow, kGrant };
  struct Row {
    Record record;
    const char* in;
    std::string out;  // the record written compact, or the error
  };
  // Each input is an object, valid or not, and out serves for both results. A null name reads as
  // an absent one and leaves `{}`, but a null cost in a row or a null direction in a grant is an
  // error.
  const std::vector<Row> rows{
      {kWho, R"({"family":"Pop","x":[1]})", R"({"family":"Pop"})"},
      {kWho, R"({"family":1984})", "invalid type: integer `1984`, expected a string"},
      {kWho, R"({"given":null})", "{}"},
      {kRow, R"({"id":"p","z":{"a":1}})", R"({"id":"p","what":"","status":""})"},
      {kRow, R"({"what":"w"})", "missing field `id`"},
      {kRow, R"({"id":"p","cost":null})", "invalid type: null, expected a string"},
      {kGrant, R"({"id":"g","alarmLeadDays":14})",
       R"({"id":"g","direction":"","what":"","alarmLeadDays":14,"status":""})"},
      {kGrant, R"({"id":"g","alarmLeadDays":-1})", "invalid value: integer `-1`, expected u32"},
      {kGrant, R"({"id":"g","alarmLeadDays":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {kGrant, R"({"id":"g","alarmLeadDays":null,"exclusive":null})",
       R"({"id":"g","direction":"","what":"","status":""})"},
      {kGrant, R"({"id":"g","direction":null})", "invalid type: null, expected a string"},
      {kGrant, R"({"status":"s"})", "missing field `id`"},
  };
  // Generic, so one lambda serves the three result types: the record in compact form if the read
  // succeeded, otherwise the error.
  auto answer = [](const auto& r) { return r ? json::write_compact(*r) : r.error(); };
  for (const Row& row : rows) {
    const json::Value in = json::parse(row.in).value();
    std::string alone;
    // Left open on purpose. The branch for the record adds one member and then closes whatever it
    // has opened.
    std::string document = R"({"version":2,)";
    if (row.record == kWho) {
      alone = answer(read_contributor_from_value(in));
      // A contributor cannot stand at the root, so it is wrapped as the one editor of an otherwise
      // valid source. The closing `]}]}` ends the editors, the source, the list of sources and the
      // document, in that order.
      document += R"("sources":[{"id":"s","kind":"book","citekey":"k","title":"T","editors":[)";
      document += row.in + std::string("]}]}");
    } else if (row.record == kRow) {
      alone = answer(read_permission_row_from_value(in));
      document += R"("permissions":[)" + std::string(row.in) + "]}";
    } else {
      alone = answer(read_rights_grant_from_value(in));
      document += R"("rights":[)" + std::string(row.in) + "]}";
    }
    EXPECT_EQ(alone, row.out) << row.in;
    auto apparatus = read_apparatus_from_value(json::parse(document).value());
    std::string through = apparatus ? std::string() : apparatus.error();
    // The record is taken out of the document only after a successful read. On failure `through`
    // already holds the error, which must be the very message the reader gave when it was called
    // alone.
    if (apparatus)
      through = row.record == kWho   ? json::write_compact(apparatus->sources.at(0).editors.at(0))
                : row.record == kRow ? json::write_compact(apparatus->permissions.at(0))
                                     : json::write_compact(apparatus->rights.at(0));
    EXPECT_EQ(through, row.out) << document;
  }
  // Only the object form: the positional one is the table's, as the document reads it.
  const json::Value array = json::parse(R"(["p"])").value();
  // Called directly, the three readers refuse an array, even one like `["p"]` that is a valid
  // permission row in positional form.
  EXPECT_EQ(read_contributor_from_value(array).error(),
            "invalid type: sequence, expected struct Contributor");
  EXPECT_EQ(read_permission_row_from_value(array).error(),
            "invalid type: sequence, expected struct PermissionRow");
  EXPECT_EQ(read_rights_grant_from_value(json::parse("7").value()).error(),
            "invalid type: integer `7`, expected struct RightsGrant");
  // The same array is accepted when it stands inside a document, so the document reader has to
  // choose the way by the shape of the value and not hand over everything.
  auto positional = read_apparatus_from_value(
      json::parse(R"({"version":2,"permissions":[["p"]],"rights":[["g"]]})").value());
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->permissions.at(0).id, "p");
  EXPECT_EQ(positional->rights.at(0).id, "g");

  // The keys of the two records, by number; any other key is none.
  EXPECT_EQ(apparatus_row_field_identifier("rightsHolder").value(), 3u);
  // A key that is not known is no error here: the call succeeds and its value is kNoField. That
  // differs from apparatus_field_identifier, which answers an unknown key with nullopt.
  EXPECT_EQ(apparatus_row_field_identifier("RightsHolder").value(), json::kNoField);
  // The numbers count the members of a grant from 0, so note, the last of 17, is 16. They have to
  // move along if a member is inserted before them.
  EXPECT_EQ(field_visitor_id_h("alarmLeadDays").value(), 13u);
  EXPECT_EQ(field_visitor_id_h("note").value(), 16u);
  EXPECT_EQ(field_visitor_id_h("formats").value(), json::kNoField);
}

}  // namespace
}  // namespace sorvel::model
