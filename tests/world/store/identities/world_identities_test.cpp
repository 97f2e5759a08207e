// The World's identity namespaces and their audit, the reference locations of entries, and the
// change list of an identity repair, on small Worlds given as JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/identities/identity_repair.hpp"
#include "src/persistence/world/references/entry_references.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"

namespace sorvel::persistence {
namespace {

using Strings = std::vector<std::string>;

// A text that does not parse is recorded as a failure with the text itself, and the caller goes on
// with a default Value. EXPECT is used because gtest's fatal ASSERT macros return without a value
// and so cannot stand in a function that returns one.
json::Value parse(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value();
}

// Positions matter here as well as contents: an entry inserted or moved in the table shifts the
// indexes checked below. The same collection path can lead to different fields, so writingLinks is
// identified by bookId at 35 while its nested rules are identified by id at 31.
TEST(IdentityNamespaces, AreTheThirtyEightCollectionsInTheirOrder) {
  const auto& table = identity_namespaces();
  ASSERT_EQ(table.size(), 38u);
  EXPECT_EQ(table[0].path, Strings{"entities"});
  EXPECT_EQ(table[12].path, (Strings{"maps", "pins"}));
  EXPECT_EQ(table[31].path, (Strings{"writingLinks", "rules"}));
  EXPECT_EQ(table[31].field, "id");
  EXPECT_EQ(table[35].path, Strings{"writingLinks"});
  EXPECT_EQ(table[35].field, "bookId");
  EXPECT_EQ(table[37].path, (Strings{"worldBuilding", "languages", "lexemes"}));
  // Comparing addresses shows that each call hands out the same table, so a reference kept by a
  // caller keeps pointing at it.
  EXPECT_EQ(&table, &identity_namespaces());
  const std::string_view text = identity_namespaces_text();
  // The size counts bytes, and the next check expects \r\n line ends. Rewriting the carried table
  // with plain \n would shorten it and fail both checks, even though the JSON would mean the same.
  EXPECT_EQ(text.size(), 3255u);
  EXPECT_NE(text.find("[\r\n  {\r\n    \"path\": [\r\n      \"entities\"\r\n"), std::string_view::npos);
}

// In the object form an unknown key such as "note" is ignored; in the positional form the path
// comes first and the field second. Neither form has a default for the field, and a key given
// twice is refused rather than letting one of its values win.
TEST(IdentityNamespaces, ReadBothFormsAndRefuseAPathAlone) {
  auto object = json::read_record<Namespace>(R"({"path":["maps","pins"],"field":"id","note":1})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->path, (Strings{"maps", "pins"}));
  auto positional = json::read_record<Namespace>(R"([["writingLinks"],"bookId"])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->field, "bookId");
  EXPECT_FALSE(json::read_record<Namespace>(R"([["entities"]])"));
  EXPECT_FALSE(json::read_record<Namespace>(R"({"path":["a"]})"));
  EXPECT_FALSE(json::read_record<Namespace>(R"({"path":["a"],"field":"id","field":"key"})"));
  EXPECT_FALSE(json::read_record<Namespace>(R"({"path":["a"],"path":["b"],"field":"id"})"));
}

// The expected lists are compared as whole vectors, so order counts. A missing entry is the
// pointer of the identifier, such as /entities/2/id; a duplicate is the pointer of the collection,
// a colon and the repeated identifier, such as "/entities: a".
struct AuditCase {
  const char* what;
  std::string world;
  Strings missing;
  Strings duplicates;
};

// Uniqueness holds inside one collection instance: p1 may stand in the pins of two maps but not
// twice in one map. White space decides only whether an identifier is blank; the comparison does
// not trim, so " a " and "a" are two identifiers. An identifier repeated three times is still
// listed once, and a number or a record that is no object counts as missing.
TEST(IdentityAudit, FindsMissingAndRepeatedIdentifiersPerCollection) {
  // A root identifier for the cases that are not about it; without it "/id" would join their
  // missing list.
  const std::string id = R"("id":"w",)";
  // With a creator object, a drawn map's stamps, strokes and labels also share one namespace,
  // reported as "objects"; with a null creator they do not. In the case with stamps s, s, x and an
  // x in each other list, s is reported under stamps alone and x under objects alone, so a repeat
  // within one list is not named a second time.
  const std::string creator = R"("creator":{"v":1},)";
  const std::vector<AuditCase> cases = {
      {"two a and a blank",
       "{" + id + R"("entities":[{"id":"a"},{"id":"a"},{"id":"  "}]})",
       {"/entities/2/id"},
       {"/entities: a"}},
      {"exact comparison", "{" + id + R"("entities":[{"id":" a "},{"id":"a"}]})", {}, {}},
      {"pins of two maps",
       "{" + id + R"("maps":[{"id":"m","pins":[{"id":"p1"}]},{"id":"n","pins":[{"id":"p1"}]}]})",
       {},
       {}},
      {"pins of one map",
       "{" + id + R"("maps":[{"id":"m"},{"id":"n","pins":[{"id":"p1"},{"id":"p1"}]}]})",
       {},
       {"/maps/1/pins: p1"}},
      {"drawn map objects",
       "{" + id + R"("drawnMaps":[{"id":"0"},{"id":"1"},{"id":"2"},{"id":"3",)" + creator +
           R"("stamps":[{"id":"x"}],"labels":[{"id":"x"}]}]})",
       {},
       {"/drawnMaps/3/objects: x"}},
      {"drawn map without creator",
       "{" + id +
           R"("drawnMaps":[{"id":"3","creator":null,"stamps":[{"id":"x"}],)"
           R"("labels":[{"id":"x"}]}]})",
       {},
       {}},
      {"knowledge not an object",
       "{" + id + R"("knowledge":"notes","changeReviews":[{"id":"c","findings":5}]})",
       {},
       {}},
      {"no root id, a number, not an object",
       R"({"entities":[{"id":7},5],"writingLinks":[{"bookId":"b","rules":[{"id":"r"},{"id":"r"}]},{"bookId":"b"}]})",
       {"/entities/0/id", "/entities/1/id", "/id"},
       {"/writingLinks/0/rules: r", "/writingLinks: b"}},
      {"root id a number", R"({"id":7})", {"/id"}, {}},
      {"three of one, blanks of Unicode space and a word that is not",
       "{" + id +
           "\"relations\":[{\"id\":\"r\"},{\"id\":\"r\"},{\"id\":\"r\"},{\"id\":\"\u3000\\t\"},"
           "{\"id\":\"\u00a0\u57ce\u00a0\"},{\"id\":\"\u2028\"}]}",
       {"/relations/3/id", "/relations/5/id"},
       {"/relations: r"}},
      {"drawn map objects repeated within one list, and across all three",
       "{" + id + R"("drawnMaps":[{"id":"0",)" + creator +
           R"("stamps":[{"id":"s"},{"id":"s"},{"id":"x"}],"strokes":[{"id":"x"}],"labels":[{"id":"x"}]}]})",
       {},
       {"/drawnMaps/0/objects: x", "/drawnMaps/0/stamps: s"}},
      {"lexemes of each language",
       "{" + id +
           R"("worldBuilding":{"languages":[{"id":"l","lexemes":[{"id":"x"},)"
           R"({"id":"x"}]},{"id":"m","lexemes":[{"id":"x"}]}]}})",
       {},
       {"/worldBuilding/languages/0/lexemes: x"}},
  };
  // The checks in the loop are non-fatal, so one failing case does not hide the later ones, and
  // the trace adds the case's name to each failure.
  for (const AuditCase& c : cases) {
    SCOPED_TRACE(c.what);
    const IdentityAudit audit = audit_world_identities(parse(c.world));
    EXPECT_EQ(audit.missing, c.missing);
    EXPECT_EQ(audit.duplicates, c.duplicates);
  }
}

// The location is written into the message as a JSON string, which is why an identifier holding a
// quote, a"b, appears there as a\"b.
TEST(IdentityAudit, TheWriteGateNamesTheFirstMissingLocationElseTheFirstDuplicate) {
  EXPECT_TRUE(check_world_identities(parse(R"({"id":"w","entities":[{"id":"a"}]})")));
  // This World has both problems: a"b stands twice and the third entity has no identifier. Only
  // /entities/2/id is named, although the repeat comes earlier in the list.
  auto missing = check_world_identities(parse(R"({"id":"w","entities":[{"id":"a\"b"},{"id":"a\"b"},{}]})"));
  EXPECT_EQ(missing.error(), "World identities need repair before writing: \"/entities/2/id\"");
  auto duplicate = check_world_identities(parse(R"({"id":"w","entities":[{"id":"a\"b"},{"id":"a\"b"}]})"));
  EXPECT_EQ(duplicate.error(), "World identities need repair before writing: \"/entities: a\\\"b\"");
}

// The write gate judges the World as read: a record given by position holds its identifier at its
// place, so a sound one passes and keeps its form, and a repeat or a blank among such records is
// named as it is. A World given by position has no key to stamp and comes back in its keyed form.
TEST(IdentityAudit, TheValueCheckReadsRecordsGivenByPosition) {
  // The object is left open on purpose: each use below appends its collections and the closing
  // brace.
  const std::string head = R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u",)";
  const std::string placed =
      head + R"("entities":[["ann","person","Ann"]],"wikiPages":[{"entryId":"ann","blocks":[["b","text"]]}]})";
  auto kept = world_from_json_value(parse(placed));
  ASSERT_TRUE(kept) << kept.error();
  // The stamped schemaVersion is the only difference allowed between input and result. The entity
  // and the block must still be arrays, since a rewrite into keyed records would break the
  // equality.
  json::Value expected = parse(placed);
  expected.as_object().insert_or_assign("schemaVersion", json::Value(37ull));
  EXPECT_EQ(*kept, expected);

  // Both rows differ from a sound World only in the first place of the second record: "a" repeats
  // the identifier before it, and two spaces are blank, which gives the pointer with index 1. The
  // error column includes the quotes that the message puts around the location.
  const struct {
    std::string entities;
    std::string error;
  } refused[] = {
      {R"([["a","person","A"],["a","person","B"]])", R"("/entities: a")"},
      {R"([["a","person","A"],["  ","person","B"]])", R"("/entities/1/id")"},
  };
  for (const auto& c : refused) {
    auto checked = world_from_json_value(parse(head + R"("entities":)" + c.entities + "}"));
    ASSERT_FALSE(checked) << c.entities;
    EXPECT_EQ(checked.error(), "World identities need repair before writing: " + c.error);
  }

  // In this form the identifier is at index 10, so "w" must come back under the key "id". The
  // array's length and order are part of what is tested: dropping one of the nulls or empty lists
  // would move every later member to another place.
  auto whole = world_from_json_value(parse(R"([null,null,[],[],null,12,[],[],[],[],"w","N","c","u"])"));
  ASSERT_TRUE(whole) << whole.error();
  ASSERT_TRUE(whole->is_object());
  // Comparing the written text rather than a number also fixes how the version is written: 37,
  // with no fraction and no quotes.
  EXPECT_EQ(json::write_compact((*whole)["schemaVersion"]), "37");
  EXPECT_EQ((*whole)["id"].as_string(), "w");
}

// The save audits the whole World written as JSON, before it reads that value back.
TEST(IdentityAudit, TheSaveAuditsTheWholeWorldItReadsBack) {
  auto world = model::world_from_json_text(R"({"id":" ","name":"N","createdAt":"c","updatedAt":"u",
    "entities":[{"id":"a","kind":"k","name":"A"},{"id":"a","kind":"k","name":"B"},{"id":"","kind":"k","name":"C"}],
    "relations":[{"id":"r","from":"a","to":"a","kind":"custom"},{"id":"r","from":"a","to":"a","kind":"custom"}],
    "tracks":[{"id":"t","name":"T"},{"id":"t","name":"U"}],
    "events":[{"id":"e","title":"E","day":1},{"id":" ","title":"F","day":2}],
    "maps":[{"id":"m","name":"M","image":"m.png","pins":[{"id":"p","x":1,"y":2},{"id":"p","x":3,"y":4}]},
            {"id":"m","name":"N","image":"n.png"}],
    "boards":[{"id":"b","name":"B","nodes":[{"id":"n","kind":"note","x":0,"y":0},{"id":"n","kind":"note","x":1,"y":1}]}]})");
  ASSERT_TRUE(world) << world.error();
  const IdentityAudit whole = audit_world_identities(model::write_world(*world));
  EXPECT_EQ(whole.missing, (Strings{"/entities/2/id", "/events/1/id", "/id"}));
  // One repeat from each of entities (a), relations (r), tracks (t), maps (m), the pins of the
  // first map (p) and the nodes of the board (n). The events add none, as their second identifier
  // is blank and so counts as missing.
  EXPECT_EQ(whole.duplicates.size(), 6u);
  auto saved = check_world_reads_back(*world);
  ASSERT_FALSE(saved);
  // The save's answer is compared with the gate's own for the same written World, so the two must
  // agree whatever the wording of the message is.
  EXPECT_EQ(saved.error(), check_world_identities(model::write_world(*world)).error());
}

// Whether the read back keeps the value it read or takes it over, the value it gives is the World
// written into a parsed value.
TEST(IdentityAudit, TheReadBackGivesTheValueWrittenKeptOrTaken) {
  auto world = model::world_from_json_text(R"({"id":"w","name":"N","createdAt":"c","updatedAt":"u",
    "entities":[{"id":"a","kind":"k","name":"A","fields":{"Eyes":"grey","Age":"40"}}],
    "events":[{"id":"e","title":"E","day":1,"entities":["a"]}]})");
  ASSERT_TRUE(world) << world.error();
  // The flag is the only thing that changes between the two passes, and each pass builds its own
  // WorldReadBack, so nothing taken over in one can affect the other.
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "taken");
    WorldReadBack read_back(*world, kept);
    auto document = read_back.document();
    ASSERT_TRUE(document) << document.error();
    EXPECT_EQ(*document, model::write_world(*world));
  }
}

// Collects the references of a World given as text. Each visit is noted as "path=id" when a list
// is passed; without one the visitor does nothing and only the report is of use. The limit bounds
// the rows of the report, not the visits.
EntryReferenceReport walk(const std::string& world, std::size_t limit = 2000, Strings* visited = nullptr) {
  return collect_entry_references(parse(world), limit, [&](std::string_view where, std::string_view id) {
    if (visited) visited->push_back(std::string(where) + "=" + std::string(id));
  });
}

Strings paths(const EntryReferenceReport& found) {
  Strings out;
  for (const auto& row : found.rows) out.push_back(row.path);
  return out;
}

// Rows are not a list of problems: a reference that resolves to exactly one entry gets a row too.
// Here a is ambiguous and b is sound, yet both relation ends are among the two rows.
TEST(EntryReferences, ResolveEachIdentifierAgainstTheEntries) {
  // Without entries every reference is missing.
  auto none = walk(R"({"relations":[{"from":"a","to":"b"}]})");
  EXPECT_EQ(none.total, 2u);
  EXPECT_EQ(none.missing, 2u);
  EXPECT_TRUE(none.rows[0].targets.empty());

  // Two entries named a: one ambiguous row listing both, the earlier first.
  auto two = walk(R"({"entities":[{"id":"a","name":"First"},{"id":"b"},{"id":"a","name":"Second"}],)"
                  R"("relations":[{"from":"a","to":"b"}]})");
  ASSERT_EQ(two.rows.size(), 2u);
  EXPECT_EQ(two.ambiguous, 1u);
  EXPECT_EQ(two.rows[0].target_count, 2u);
  EXPECT_EQ(two.rows[0].targets[0].path, "/entities/0");
  EXPECT_EQ(two.rows[0].targets[1].name, "Second");

  // Twenty-five entries share one identifier; the name of the first is cut to 240 characters.
  std::string many =
      R"({"entities":[{"id":"x","name":")" + std::string(150, 'n') + std::string(150, 'e') + "\"}";
  // The loop starts at 1 because the named entry is already in the text, which makes 25 in all.
  for (int i = 1; i < 25; ++i) many += R"(,{"id":"x"})";
  auto shared = walk(many + R"(],"relations":[{"from":"x","to":" "}]})");
  // The count covers all 25 entries while the listed targets stop at 20, so code that needs the
  // true number must read target_count and not the length of targets.
  EXPECT_EQ(shared.rows[0].target_count, 25u);
  EXPECT_EQ(shared.rows[0].targets.size(), 20u);
  // The name has 300 letters, 150 n and then 150 e. The cut at 240 keeps all the n and the first
  // 90 e, and no ellipsis is added.
  EXPECT_EQ(shared.rows[0].targets[0].name, std::string(150, 'n') + std::string(90, 'e'));
  EXPECT_EQ(shared.rows[1].target_count, 0u);  // white space names nothing
  EXPECT_EQ(shared.missing, 1u);
}

// An id of Unicode white space only is blank: missing, with no targets, even when an entry
// carries that very id; an entry whose name is not text is shown with an empty name.
TEST(EntryReferences, AnIdOfUnicodeWhiteSpaceIsBlank) {
  auto found = walk(
      "{\"entities\":[{\"id\":\"\u3000\",\"name\":\"Wide\"},{\"id\":\"n\",\"name\":5}],"
      "\"relations\":[{\"from\":\"\u3000\",\"to\":\"n\"}]}");
  EXPECT_EQ(found.total, 2u);
  EXPECT_EQ(found.missing, 1u);
  ASSERT_EQ(found.rows.size(), 2u);
  // The lookup by identifier alone would find /entities/0 here, so the blank test has to come
  // before it or override it.
  EXPECT_EQ(found.rows[0].target_count, 0u);
  EXPECT_TRUE(found.rows[0].targets.empty());
  ASSERT_EQ(found.rows[1].targets.size(), 1u);
  EXPECT_EQ(found.rows[1].targets[0].path, "/entities/1");
  EXPECT_EQ(found.rows[1].targets[0].name, "");
  std::string out;
  json::write_compact(found, out);
  // A prefix is enough to check the counts and the key order at the start; the complete text of a
  // report is compared in the next test.
  EXPECT_TRUE(out.starts_with(R"({"total":2,"missing":1,"ambiguous":0,"rows":[{"path":"/relations/0/from",)"))
      << out;
}

// The report, its rows and their targets are written by their tables in their key order, and
// read back by them to the same report.
TEST(EntryReferences, TheReportIsWrittenAndReadByItsRecords) {
  // The counts are set by hand and do not match the single row, which shows that writing and
  // reading carry them as they are and do not work them out from the rows.
  EntryReferenceReport report;
  report.total = 3;
  report.missing = 1;
  report.ambiguous = 1;
  report.unclassified_fields = 4;
  // The initializer gives the targets before their count, whereas the written JSON puts
  // targetCount before targets. Changing the order of the struct's members or of its table has to
  // keep both in mind.
  report.rows = {{"/relations/0/from", "a", {{"/entities/0", "Ada \"A\""}, {"/entities/2", ""}}, 2}};
  std::string out;
  json::write_compact(report, out);
  EXPECT_EQ(out, R"({"total":3,"missing":1,"ambiguous":1,"rows":[{"path":"/relations/0/from","entryId":"a",)"
                 R"("targetCount":2,"targets":[{"path":"/entities/0","name":"Ada \"A\""},)"
                 R"({"path":"/entities/2","name":""}]}],"unclassifiedFields":4})");
  auto back = json::read_text<EntryReferenceReport>(out);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, report);
}

// The three ways one reference is counted, on a scan of their own: an optional "" is none, a
// required one a missing reference; a member that is not text is no reference; a member name is
// escaped as a pointer token.
TEST(EntryReferences, OneReferenceIsCountedByItsPlaceAndMember) {
  Strings visited;
  const ReferenceVisitor visitor = [&](std::string_view where, std::string_view id) {
    visited.push_back(std::string(where) + "=" + std::string(id));
  };
  // The scan holds only a pointer to the visitor, so the visitor is a named object that outlives
  // it. Targets map an identifier to pairs of an entity's index and its value; the index becomes
  // the path, so 3 gives /entities/3.
  EntryReferenceScan scan;
  scan.limit = 2;
  scan.visitor = &visitor;
  scan.targets["a"] = {{0, parse(R"({"name":"Ada"})")}, {3, parse(R"({"name":"Ann"})")}};
  const json::Value record = parse(R"({"empty":"","n":5,"z":null,"o":{},"a/~b":"a"})");
  // The last argument marks the reference as optional, which matters for an empty text: here it
  // leaves no trace, and the same member passed with false further down is counted and missing.
  record_entry_reference_member(scan, record, "/entities/0/fields", "empty", true);
  // These four are passed as required, so it is their type or absence, and not the optional flag,
  // that keeps them from being counted.
  for (const char* name : {"n", "z", "o", "absent"})
    record_entry_reference_member(scan, record, "/entities/0/fields", name, false);
  EXPECT_EQ(scan.report.total, 0u);
  EXPECT_TRUE(visited.empty());
  record_entry_reference_member(scan, record, "/entities/0/fields", "empty", false);
  // Escaping turns ~ into ~0 and / into ~1, so the member a/~b ends the path as a~1~0b. The tilde
  // has to be replaced first, or the one in each new ~1 would be escaped again.
  record_entry_reference_member(scan, record, "/entities/0/fields", "a/~b", true);
  // This form takes a finished path and the identifier itself, for places where the identifier is
  // a key and not the text of a member.
  record_entry_reference_at(scan, "/layout/a", "a");
  EXPECT_EQ(visited, (Strings{"/entities/0/fields/empty=", "/entities/0/fields/a~1~0b=a", "/layout/a=a"}));
  // Three references: the required empty one is missing, and the two that name a are ambiguous, as
  // a has two targets. The third is past the limit of 2, yet it was visited and counted.
  EXPECT_EQ(scan.report.total, 3u);
  EXPECT_EQ(scan.report.missing, 1u);
  EXPECT_EQ(scan.report.ambiguous, 2u);
  ASSERT_EQ(scan.report.rows.size(), 2u);  // the limit keeps rows, not counts
  EXPECT_EQ(scan.report.rows[0].entry_id, "");
  EXPECT_EQ(scan.report.rows[0].target_count, 0u);
  EXPECT_EQ(scan.report.rows[1].path, "/entities/0/fields/a~1~0b");
  ASSERT_EQ(scan.report.rows[1].targets.size(), 2u);
  EXPECT_EQ(scan.report.rows[1].targets[1].path, "/entities/3");
  EXPECT_EQ(scan.report.rows[1].targets[1].name, "Ann");
}

// One event names the same entry 2,500 times; repeats are separate references because each has its
// own path. With the default limit of 2,000 the last row kept is index 1999.
TEST(EntryReferences, KeepRowsUpToTheLimitAndCountEverything) {
  std::string ids;
  for (int i = 0; i < 2500; ++i) ids += std::string(i ? "," : "") + "\"e\"";
  const std::string world = R"({"entities":[{"id":"e"}],"events":[{"entities":[)" + ids + "]}]}";
  auto limited = walk(world);
  EXPECT_EQ(limited.rows.size(), 2000u);
  EXPECT_EQ(limited.total, 2500u);
  EXPECT_EQ(limited.rows[1999].path, "/events/0/entities/1999");
  Strings visited;
  // A limit of 0 turns the walk into a pure count: no rows are kept, but the visitor still sees
  // each reference.
  auto counted = walk(world, 0, &visited);
  EXPECT_TRUE(counted.rows.empty());
  EXPECT_EQ(counted.total, 2500u);
  EXPECT_EQ(visited.size(), 2500u);
}

// The sample mixes references with look-alikes that must not be visited: an empty parentId or
// region entity, a relation end or list item that is a number, a source of kind "book", and the
// field "home", whose template says text. Keys can be references as well, as in layout and
// accountsByEntry.
TEST(EntryReferences, VisitEveryKindOfLocationInOrder) {
  Strings visited;
  auto found = walk(R"({
    "entities": [
      {"id": "a", "kind": "person", "parentId": "", "fields": {"a/b": "b", "home": "c", "note": "x"}},
      {"id": "b", "kind": "twin", "parentId": "a", "fields": {"k": "a"}}],
    "propertyTemplates": [
      {"kind": "person", "fields": [{"id": "a/b", "type": "entity", "defaultValue": "a"}, {"id": "home", "type": "text"}]},
      {"kind": "twin", "fields": []}, {"kind": "twin", "fields": []}],
    "layout": {"x~y": {}},
    "relations": [{"from": "", "to": 5}],
    "maps": [{"pins": [{"entity": "a"}], "regions": [{"entity": ""}], "routes": [{"entity": "b"}]}],
    "boards": [{"entityId": "a", "nodes": [{"entityId": "b", "binding": {"kind": "entity", "id": ""}}]}],
    "knowledge": {"records": [{"characterId": "a"}], "propositions": [{"subjectId": "b"}]},
    "writingLinks": [{"bookId": "k", "rules": [{"entityId": "a"}]}],
    "wikiPages": [{"entryId": "a", "blocks": [{"kind": "lineage", "sourceId": "b", "entryIds": ["a", 3]}]}],
    "bible": {"composition": {"sources": [{"source": {"kind": "entry", "id": "a"}}, {"source": {"kind": "book", "id": "z"}}]}},
    "worldBuilding": {"accountsByEntry": {"a": [{"sourceIds": ["b"]}]}, "archivedEntityIds": ["b"], "graphLayout": [{"id": "a"}]},
    "drawnMaps": [{"terrainV2": {"data": {"places": [{"entityId": "a", "entity": ""}], "snapshots": [{"state": {"routes": [{"entity": "b"}]}}]}}}]
  })",
                    2000, &visited);
  // The order belongs to the walk, not to the document: propositions come before records, entryIds
  // before sourceId, and drawnMaps before worldBuilding, though the JSON above has each pair the
  // other way round. A field value counts only where a template gives its type as entity, so a/b
  // is listed and the twin's k is not.
  EXPECT_EQ(visited, (Strings{"/entities/0/fields/a~1b=b",
                              "/entities/1/parentId=a",
                              "/propertyTemplates/0/fields/0/defaultValue=a",
                              "/layout/x~0y=x~y",
                              "/relations/0/from=",
                              "/maps/0/pins/0/entity=a",
                              "/maps/0/routes/0/entity=b",
                              "/boards/0/entityId=a",
                              "/boards/0/nodes/0/entityId=b",
                              "/boards/0/nodes/0/binding/id=",
                              "/knowledge/propositions/0/subjectId=b",
                              "/knowledge/records/0/characterId=a",
                              "/writingLinks/0/rules/0/entityId=a",
                              "/wikiPages/0/entryId=a",
                              "/wikiPages/0/blocks/0/entryIds/0=a",
                              "/wikiPages/0/blocks/0/sourceId=b",
                              "/bible/composition/sources/0/source/id=a",
                              "/drawnMaps/0/terrainV2/data/places/0/entityId=a",
                              "/drawnMaps/0/terrainV2/data/snapshots/0/state/routes/0/entity=b",
                              "/worldBuilding/accountsByEntry/a=a",
                              "/worldBuilding/accountsByEntry/a/0/sourceIds/0=b",
                              "/worldBuilding/archivedEntityIds/0=b",
                              "/worldBuilding/graphLayout/0/id=a"}));
  // "note" has no definition, and the twin's kind has two templates.
  EXPECT_EQ(found.unclassified_fields, 2u);
  EXPECT_EQ(found.missing, 3u);  // the empty `from`, the empty binding and the layout key
  // The 23 visits stay far below the limit, so each must have left exactly one row.
  EXPECT_EQ(paths(found).size(), visited.size());
}

// Arrays are compared by index, so going from [1,2,3] to [1,5] gives a change at /a/1 and a
// removal at /a/2, while the equal first element is not listed.
TEST(IdentityRepairChanges, ListEveryChangedLocationWithShortPreviews) {
  const json::Value before =
      parse(R"({"a":[1,2,3],"b":{"x~/y":"old"},"c":1,"long":")" + std::string(300, 'q') + "\"}");
  const json::Value after = parse(R"({"a":[1,5],"b":{"x~/y":"new"},"c":1.0,"d":null,"long":"short"})");
  auto changes = collect_json_changes(&before, &after);
  ASSERT_TRUE(changes) << changes.error();
  ASSERT_EQ(changes->size(), 6u);
  EXPECT_EQ((*changes)[0].path, "/a/1");
  EXPECT_EQ((*changes)[1].path, "/a/2");
  EXPECT_FALSE((*changes)[1].after.has_value());
  EXPECT_EQ((*changes)[2].path, "/b/x~0~1y");
  EXPECT_EQ((*changes)[2].before, "\"old\"");
  EXPECT_EQ((*changes)[3].path, "/c");  // 1 and 1.0 differ
  EXPECT_EQ((*changes)[4].path, "/d");
  EXPECT_FALSE((*changes)[4].before.has_value());
  // The preview is JSON text, so an added null reads "null", while a side that does not exist
  // holds no value. Mixing the two up would make adding a null look like no addition at all.
  EXPECT_EQ((*changes)[4].after, "null");
  EXPECT_TRUE((*changes)[5].truncated);
  // The cut counts the written JSON, whose opening quote takes the first of 240 characters. That
  // leaves room for 239 of the 300 q, then the ellipsis, and the closing quote is lost.
  EXPECT_EQ(*(*changes)[5].before, "\"" + std::string(239, 'q') + "\u2026");

  // Builds the array 0 to n-1. Against an empty array each element is one added location, so n is
  // also the number of changes, and 2,000 and 2,001 stand on either side of the limit.
  auto many = [](int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + std::to_string(i);
    return parse("[" + list + "]");
  };
  const json::Value empty = parse("[]");
  const json::Value two_thousand = many(2000), one_more = many(2001);
  EXPECT_TRUE(collect_json_changes(&empty, &two_thousand));
  EXPECT_EQ(collect_json_changes(&empty, &one_more).error(),
            "This repair changes more than 2,000 locations. Make a smaller repair so every change can be "
            "reviewed.");
  // A null pointer stands for a side that does not exist. The value is then one change as a whole,
  // at the empty path, which is the JSON pointer of the root.
  auto whole = collect_json_changes(nullptr, &empty);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->front().path, "");

  // The review writes each change by its record: an absent side is null, never left out.
  IdentityRepairReview review;
  review.revision = "r";
  // The change at /d is chosen because it has no value before and a JSON null after, so the
  // written form must show null on one side and the text "null" on the other.
  review.changes = {(*changes)[4]};
  const model::IdentityRepairChange& written = review.changes[0];
  EXPECT_FALSE(written.before.has_value());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the answer begins with this text.
  EXPECT_EQ(
      identity_repair_review_json(review).rfind(
          R"({"revision":"r","changes":[{"path":"/d","before":null,"after":"null","truncated":false}],)", 0),
      0u)
      << identity_repair_review_json(review);

  // Both answers are their records' tables: each reads back as the record it was written from.
  review.references.total = 3;
  // The path, entry and single target are filled in so that the round trip also covers nested
  // rows; with an empty report, a key lost inside a row would go unnoticed.
  review.references.rows = {{"/relations/0/to", "b", {{"/entities/1", "Bay"}}, 1}};
  auto review_again = json::read_text<IdentityRepairReview>(identity_repair_review_json(review));
  ASSERT_TRUE(review_again) << review_again.error();
  EXPECT_EQ(*review_again, review);
  // The World text contains quotes and a final line break, which have to be escaped when it is
  // written as a JSON string and come back unchanged, because the repair hands out the saved text
  // exactly.
  const IdentityRepairSource source{"{\"id\":\"w\"}\n", "abc", review.references};
  auto source_again = json::read_text<IdentityRepairSource>(identity_repair_source_json(source));
  ASSERT_TRUE(source_again) << source_again.error();
  EXPECT_EQ(*source_again, source);
}

}  // namespace
}  // namespace sorvel::persistence
