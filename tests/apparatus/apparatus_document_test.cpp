// The apparatus document as stored: the root record's rules, the exact pretty form, a realistic
// file written back byte for byte, the version upgrade and the guard against saving over a file
// of a newer release.
#include <gtest/gtest.h>

#include <string>

#include "json/field_identifiers.hpp"
#include "json/text.hpp"
#include "model/apparatus/apparatus.hpp"
#include "tests/records/cases.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

using testing::Case;
using testing::run_cases;
using testing::value_error;

// The full text of a default apparatus: ten members in this order, two spaces of indent, empty
// lists on one line and no line break at the end. The tests compare whole strings, so a change to
// a default or to the order has to be made here too.
const std::string kEmptyApparatus = R"({
  "version": 2,
  "style": "chicago-note",
  "sources": [],
  "citations": [],
  "indexMarks": [],
  "indexSettings": {
    "columns": 2,
    "letterHeadings": true,
    "collapseRanges": true,
    "title": "Index"
  },
  "permissions": [],
  "permissionsEnabled": false,
  "claims": [],
  "rights": []
})";

// An empty answer means the text was accepted. Otherwise it is the text path's message, including
// the " at line … column …" that the parsed-value path does not have.
std::string error_of(std::string_view text) {
  auto r = read_apparatus_json(text);
  return r ? std::string() : r.error();
}

TEST(ApparatusDocument, EmptyApparatusHasItsExactText) {
  EXPECT_EQ(write_apparatus_json(default_apparatus()), kEmptyApparatus);
  ApparatusFile enabled;
  enabled.permissions_enabled = true;
  std::string expected = kEmptyApparatus;
  // The 27 is the length of `"permissionsEnabled": false`. The longer key is used for the search
  // because `"permissions"` stands just before it in the document.
  expected.replace(expected.find("\"permissionsEnabled\": false"), 27, "\"permissionsEnabled\": true");
  EXPECT_EQ(write_apparatus_json(enabled), expected);
  EXPECT_EQ(write_apparatus_json_compact(default_apparatus()),
            R"({"version":2,"style":"chicago-note","sources":[],"citations":[],"indexMarks":[],)"
            R"("indexSettings":{"columns":2,"letterHeadings":true,"collapseRanges":true,"title":"Index"},)"
            R"("permissions":[],"permissionsEnabled":false,"claims":[],"rights":[]})");
}

TEST(ApparatusDocument, TheValueFormReadsAndWritesTheSameDocument) {
  ApparatusFile a;
  a.style = CitationStyle::Apa;
  a.permissions_enabled = true;
  // The document can become a parsed value directly or by way of its text. Both roads must give
  // the same, or code that uses the value form would see a different document from the one on
  // disk.
  const json::Value v = write_apparatus_value(a);
  EXPECT_EQ(json::write_compact(v),
            json::write_compact(json::parse(write_apparatus_json_compact(a)).value()));
  // Reading the value back and writing it again closes the circle. The style and the flag were
  // moved off their defaults above, so losing either of them would show.
  auto back = read_apparatus_from_value(v);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(write_apparatus_json_compact(*back), write_apparatus_json_compact(a));
  auto one_key = read_apparatus_from_value(json::parse(R"({"version":2,"style":{"apa":null}})").value());
  ASSERT_TRUE(one_key) << one_key.error();
  EXPECT_EQ(one_key->style, CitationStyle::Apa);
}

TEST(ApparatusDocument, RootReadsAndRefuses) {
  const auto root = value_error<ApparatusFile>;
  // Where the two paths differ by design: each path's own message.
  const auto text_only = [](std::string_view t) {
    // Cuts the position off, leaving a message that can be compared with the value path's. With no
    // " at line " in it, find gives npos and the whole message stays.
    std::string m = error_of(t);
    return m.substr(0, m.find(" at line "));
  };
  const auto value_only = [](std::string_view t) {
    // Parses the text first and reads the record from the resulting value, so the input must be
    // valid JSON in itself.
    auto r = json::read_value<ApparatusFile>(json::parse(t).value());
    return r ? std::string() : r.error();
  };
  // Each row is a name, the function to run, the input and the expected message, where an empty
  // message means accepted. The version rows mark the range: 4294967295 is 2^32 - 1, the largest
  // u32, and one more is refused. 2.0 is refused for being written as a fraction, although its
  // value is whole. The rows for an empty style object come in a pair because each path words that
  // fault in its own way.
  run_cases({
      {"version only", root, R"({"version":2})", ""},
      {"empty object", root, "{}", "missing field `version`"},
      {"empty array", root, "[]", "invalid length 0, expected struct ApparatusFile with 10 elements"},
      {"version and style", root, R"([2,"apa"])", ""},
      {"eleven values", root, R"([2,"apa",[],[],[],[2,true,true,"I"],[],false,[],[],1])",
       "invalid length 11, expected fewer elements in array"},
      {"style capitalised", root, R"({"version":2,"style":"Chicago-Note"})",
       "unknown variant `Chicago-Note`, expected one of `chicago-note`, `chicago-author-date`, `apa`, `mla`, "
       "`harvard`, `vancouver`"},
      // A style or a kind of another kind of value: the same refusal from text and from a value.
      {"style null", root, R"({"version":2,"style":null})", "invalid type: null, expected string or map"},
      {"style a number", root, R"({"version":2,"style":3})", "invalid type: integer `3`, expected string or map"},
      {"style a list", root, R"({"version":2,"style":["apa"]})", "invalid type: sequence, expected string or map"},
      {"kind null", root, R"({"version":2,"sources":[{"id":"a","kind":null,"citekey":"a","title":"A"}]})",
       "invalid type: null, expected string or map"},
      {"kind a boolean", root, R"({"version":2,"sources":[{"id":"a","kind":true,"citekey":"a","title":"A"}]})",
       "invalid type: boolean `true`, expected string or map"},
      {"style empty object", text_only, R"({"version":2,"style":{}})", "expected value"},
      {"style empty object as a value", value_only, R"({"version":2,"style":{}})",
       "invalid value: map, expected map with a single key"},
      {"style as object", root, R"({"version":2,"style":{"mla":null}})", ""},
      {"source kind as object", root,
       R"({"version":2,"sources":[{"id":"a","kind":{"book":null},"citekey":"a","title":"A"}]})", ""},
      {"sources null", root, R"({"version":2,"sources":null})", "invalid type: null, expected a sequence"},
      {"version twice", text_only, R"({"version":2,"version":2})", "duplicate field `version`"},
      {"version max", root, R"({"version":4294967295})", ""},
      {"version zero", root, R"({"version":0})", ""},
      {"version past u32", root, R"({"version":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"version negative", root, R"({"version":-1})", "invalid value: integer `-1`, expected u32"},
      {"version 2.0", root, R"({"version":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {"version text", root, R"({"version":"2"})", "invalid type: string \"2\", expected u32"},
      {"permissionsEnabled null", root, R"({"version":2,"permissionsEnabled":null})",
       "invalid type: null, expected a boolean"},
      {"root a number", root, "7", "invalid type: integer `7`, expected struct ApparatusFile"},
      {"one bad source fails all", root,
       R"({"version":2,"sources":[{"id":"a","kind":"book","citekey":"a","title":"A"},{"id":"b","kind":"book","title":"B"}]})",
       "missing field `citekey`"},
  });
  // Text-only rules: what may stand around the root, and the position of a fault.
  EXPECT_EQ(error_of("\xEF\xBB\xBF{\"version\":2}"), "expected value at line 1 column 1");
  // `{"version":2}` takes 13 columns and the blank is the 14th, so the second object begins at
  // column 15.
  EXPECT_EQ(error_of("{\"version\":2} {}"), "trailing characters at line 1 column 15");
  // The text path stops at the eleventh value as something left over, while the table above
  // expects "invalid length 11" for the same input. The 19 is the length of "trailing characters",
  // so the position is not compared.
  EXPECT_EQ(error_of(R"([2,"apa",[],[],[],[2,true,true,"I"],[],false,[],[],1])").substr(0, 19),
            "trailing characters");
  // The reported place is the end of the faulty value: two spaces, `"style"`, a colon, a space and
  // `"Chicago"` make 20 columns on the third line.
  EXPECT_EQ(error_of("{\n  \"version\": 2,\n  \"style\": \"Chicago\"\n}"),
            "unknown variant `Chicago`, expected one of `chicago-note`, `chicago-author-date`, `apa`, `mla`, "
            "`harvard`, `vancouver` at line 3 column 20");
  EXPECT_EQ(error_of(" \t\r\n{\"version\":2}\n "), "");
}

TEST(ApparatusDocument, UnknownKeysAreSkippedAndNotWrittenBack) {
  auto r = read_apparatus_json(
      R"({"future":{"a":[1,{"b":null}]},"version":2,"citations":[{"id":"c","sourceId":"s","x":1}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  // An unknown key is dropped at the root and inside a citation alike. The quotes in the second
  // search keep it from matching an x inside some other word.
  EXPECT_EQ(write_apparatus_json(*r).find("future"), std::string::npos);
  EXPECT_EQ(write_apparatus_json(*r).find("\"x\""), std::string::npos);
}

// Both readers find the root's keys through the document's own identifier: exact keys only.
TEST(ApparatusDocument, RootKeysAreFoundByTheFieldIdentifier) {
  // The numbers are the places of the members in the written order, counted from 0: version is 0,
  // indexSettings 5 and rights, the last of ten, 9. Inserting a member moves those behind it.
  EXPECT_EQ(apparatus_field_identifier("version"), 0u);
  EXPECT_EQ(apparatus_field_identifier("indexSettings"), 5u);
  EXPECT_EQ(apparatus_field_identifier("rights"), 9u);
  // Near misses of each sort: another case, underscores, a key cut short, nothing at all and a
  // trailing blank. None may match a declared key.
  for (const char* other : {"Version", "index_settings", "versio", "", "rights "})
    EXPECT_EQ(apparatus_field_identifier(other), std::nullopt) << other;
  // Shows that the generic reader has been given an identifier for this record. Without this the
  // lines above would prove only that the function works when called directly.
  EXPECT_NE(json::field_identifier_of(*sorvel_json_record(json::Exact<ApparatusFile>{})), nullptr);
  // "Version" counts as an unknown key, so it is no duplicate of "version". For the same reason
  // the null under "Sources" raises no type error, which it would under the real key.
  EXPECT_EQ(value_error<ApparatusFile>(R"({"Version":1,"version":2,"Sources":null})"), "");
  EXPECT_EQ(value_error<ApparatusFile>(R"({"Version":1})"), "missing field `version`");
}

// The value of an undeclared key is skipped whatever it holds, at the root or in a record, and
// however deeply it nests (a very deep one costs no stack); the document reads as without it.
TEST(ApparatusDocument, UndeclaredValuesAreSkippedHoweverDeep) {
  // Makes balanced empty arrays: a depth of 3 gives `[[[]]]`.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string root = R"({"version":2,"x":)";
  // Three depths close together around 128, where a nesting limit counted from one level more or
  // less would show, and one so deep that a reader calling itself per level would run out of
  // stack.
  for (std::size_t depth : {126u, 127u, 128u, 100000u}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(error_of(root + nested(depth) + "}"), "");
    // Here the skipped value sits inside the root object, the list and a source, two levels deeper
    // than in the first check, so the same depths reach further down.
    const std::string in_source =
        R"({"version":2,"sources":[{"id":"a","kind":"book","citekey":"a","title":"A","x":)";
    auto read = read_apparatus_json(in_source + nested(depth) + "}]}");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->sources.at(0).title, "A");
  }
  // The contrast to the skipping above: `sources` is a declared key, so its content is read. The
  // inner array is taken as a source in positional form, whose first place is the id, and a list
  // is no text.
  EXPECT_EQ(error_of(R"({"version":2,"sources":[[[]]]})"),
            "invalid type: sequence, expected a string at line 1 column 25");
}

TEST(ApparatusDocument, RealisticFileWritesBackByteForByte) {
  const std::string text = test_support::slurp(SORVEL_SOURCE_DIR "/tests/fixtures/apparatus/apparatus.json");
  // Stops here if the fixture could not be found or is empty, before the comparisons below report
  // something less clear.
  ASSERT_FALSE(text.empty());
  auto from_text = read_apparatus_json(text);
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  // Any difference counts, down to blanks and the order of members, so the fixture has to be kept
  // in exactly the form the writer gives.
  EXPECT_EQ(write_apparatus_json(*from_text), text);
  auto value = json::parse(text);
  ASSERT_TRUE(value.ok());
  // Reads the same document by the second path. Comparing the two records makes sure that neither
  // path drops or alters a member the other keeps.
  auto from_value = json::read_value<ApparatusFile>(*value);
  ASSERT_TRUE(from_value.ok()) << from_value.error();
  EXPECT_TRUE(*from_value == *from_text);
  // The value form has the written form's members: parsing the written text gives it too.
  EXPECT_EQ(json::write_compact(json::to_value(*from_text)), json::write_compact(*value));
  testing::expect_round_trip(*from_text);
  // A negative page offset is valid and has to keep its sign.
  EXPECT_EQ(from_text->sources[0].page_offset, -12);
  EXPECT_EQ(from_text->style, CitationStyle::ChicagoAuthorDate);
}

TEST(ApparatusStyle, NamesBothWays) {
  EXPECT_EQ(citation_style_from_name("vancouver").value(), CitationStyle::Vancouver);
  EXPECT_EQ(citation_style_name(CitationStyle::ChicagoAuthorDate), "chicago-author-date");
  EXPECT_EQ(citation_style_from_name("APA").error(),
            "unknown variant `APA`, expected one of `chicago-note`, `chicago-author-date`, `apa`, `mla`, "
            "`harvard`, "
            "`vancouver`");
  EXPECT_EQ(source_kind_name(SourceKind::PersonalCommunication), "personal-communication");
  // One style on its own: its name as JSON text, or an object holding only the name, valued null.
  EXPECT_EQ(read_citation_style_json(R"("harvard")").value(), CitationStyle::Harvard);
  EXPECT_EQ(read_citation_style_json(R"({"mla":null})").value(), CitationStyle::Mla);
  // The object form is a key with the value null. A bare null is something else and names no
  // style, and a name in another case is refused as well.
  EXPECT_FALSE(read_citation_style_json("null"));
  EXPECT_FALSE(read_citation_style_json(R"("Mla")"));
  EXPECT_EQ(citation_style_to_json_value(CitationStyle::ChicagoNote), json::Value("chicago-note"));
  // Every reader of a style matches its name with citation_style_from_name.
  EXPECT_EQ(json::variant_identifier_of(sorvel_json_enum_info_CitationStyle)("harvard").value(),
            static_cast<std::size_t>(CitationStyle::Harvard));
}

TEST(ApparatusUpgrade, PermissionRowsBecomeInboundGrants) {
  // Version 1 kept permissions in a list of their own. The rows cover a full one, one with nothing
  // but an id, a second row with the id p1, and one whose id, g, is already taken by a grant.
  auto r = read_apparatus_json(R"({"version":1,
    "permissions":[{"id":"p1","what":"Poem","rightsHolder":"Estate","expires":"2030","status":"asked"},
                   {"id":"p2"},{"id":"p1","what":"again"},{"id":"g"}],
    "rights":[{"id":"g","what":"kept"}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  ApparatusFile a = *r;
  // A copy, since the upgrade works on the apparatus in place and the old rows are compared
  // afterwards. They must still be there: the grants are made in addition to them.
  const auto rows = a.permissions;
  upgrade_apparatus_file(a);
  EXPECT_EQ(a.version, 2u);
  EXPECT_EQ(a.permissions, rows);
  // The existing grant g stays first and untouched, and the row with its id adds nothing. For p1
  // the rightsHolder becomes the counterparty and expires becomes termEnd. The second p1 is passed
  // over, so "again" appears nowhere, and p2 gets empty texts for what it lacks.
  EXPECT_EQ(
      json::write_compact(a.rights),
      R"([{"id":"g","direction":"","what":"kept","status":""},)"
      R"({"id":"p1","direction":"inbound","what":"Poem","counterparty":"Estate","termEnd":"2030","status":"asked"},)"
      R"({"id":"p2","direction":"inbound","what":"","status":""}])");
}

// A file of a newer release keeps its version through loading, and saving over it is refused, so
// that what that release added is never stripped. Older and current files save as before.
TEST(ApparatusUpgrade, NewerFilesKeepTheirVersionAndAreNotSavedOver) {
  auto r = read_apparatus_json(R"({"version":7,"permissions":[{"id":"p"}],"newerThing":{"k":1}})");
  ASSERT_TRUE(r.ok()) << r.error();
  ApparatusFile a = *r;
  upgrade_apparatus_file(a);
  EXPECT_EQ(a.version, 7u);
  // A permission row is present, so an upgrade that ran on this file would have made a grant from
  // it. An empty list shows that a version above 2 is left alone.
  EXPECT_TRUE(a.rights.empty());
  auto refused = check_apparatus_version_for_save(a.version);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "The apparatus was not saved: apparatus.json was written by a newer release of Sorvel (format "
            "version 7), "
            "and saving it here would drop what that release added. Update Sorvel to edit it.");
  // The current version and anything older may be saved, down to 0, which the reader accepts too.
  EXPECT_TRUE(check_apparatus_version_for_save(2).ok());
  EXPECT_TRUE(check_apparatus_version_for_save(0).ok());
}

}  // namespace
}  // namespace sorvel::model

TEST(ApparatusDocument, AnImportAnswersItsFourKeysAlways) {
  sorvel::model::SourceImportResult r;
  r.warnings = {"w"};
  // The sources and the duplicates are left at their defaults on purpose. They must still be
  // written, as `[]` and 0, so that whoever receives the answer finds all four keys.
  r.added = 1;
  EXPECT_EQ(sorvel::json::write_compact(r), R"({"sources":[],"warnings":["w"],"added":1,"duplicates":0})");
}
