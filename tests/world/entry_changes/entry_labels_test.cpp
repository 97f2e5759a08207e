// How the entry change planners name entries and changed places, and what counts as a blank
// identity: Unicode White_Space (U+0085 blank, U+FEFF not), not the Wiki scanner's text space.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"
#include "src/persistence/world/references/entry_references.hpp"
#include "tests/world/entry_changes/entry_change_fixture.hpp"

namespace sorvel::persistence {
namespace {

// Checks how planned World changes are worded and refused: the names shown for entries and changed
// places, the identities that count as blank, the places found by the reference collector and the
// order and limit of a deletion. Worlds are built as JSON text, turned into values by one parsing
// helper and handed to the planners or the collector. The results come back either as a plan whose
// proposed World, rewrites and retained items are read, or as an error text compared word for
// word. The larger tests start from a shared fixture world and add or replace lists in it, so
// their counts are measured or filtered instead of assumed.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? std::move(*value) : json::Value();
}

// The rows show the fallback from one key to the next. A name that is blank or not a string is
// passed over, so {"name":7,"text":"t"} gives "t" and a blank name beside a title gives the title.
// U+FEFF does not count as blank, so it stays as the name, three bytes long in UTF-8. When no key
// holds visible text the result is the empty string, not an error.
TEST(EntryLabels, ADisplayNameHoldsMoreThanUnicodeWhiteSpace) {
  const struct {
    const char* entry;
    const char* name;
  } cases[] = {
      {R"({"name":"Bob","id":"e1"})", "Bob"},
      {R"({"name":"  ","title":"The Keep"})", "The Keep"},
      {R"({"name":"\u0085","id":"e1"})", "e1"},
      {R"({"name":"\u2003\u3000","caption":"c"})", "c"},
      {R"({"name":"\ufeff","id":"e1"})", "\xEF\xBB\xBF"},
      {R"({"name":7,"text":"t"})", "t"},
      {R"({"name":" "})", ""},
  };
  for (const auto& c : cases) {
    const json::Value entry = parsed(c.entry);
    EXPECT_EQ(entry_display_name(&entry), c.name) << c.entry;
  }
}

// A path below /layout is labelled through its key: e-bob is an entry of the fixture and gives
// "Bob", while nobody matches no entry and leaves the path as it is. Paths with an owner give the
// owner's name, a dash and the place inside it. For the entry's own field the place is shortened
// to "Home", but for the World's lists it keeps the path parts, joined by slashes.
TEST(EntryLabels, TheLayoutIsNamedByItsEntryOrByTheWholePath) {
  const json::Value world = parsed(commands::testing::referencing_world());
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      {"/layout/e-bob", "Bob"},
      {"/layout/nobody", "/layout/nobody"},
      {"/layout", "/layout"},
      {"/entities/0/fields/home", "Bob \u2014 Home"},
      {"/worldBuilding/archivedEntityIds/0", "Saga \u2014 worldBuilding / archivedEntityIds / 0"},
  };
  // The same world is given for both world arguments, so these rows cover labels where nothing
  // differs between the two.
  for (const auto& c : cases) EXPECT_EQ(rewrite_owner_label(c.path, world, world), c.label) << c.path;
}

// Three kinds of bad source share one message: a blank one, one of ASCII white space and one equal
// to the target. The last row is different. The bytes EF BB BF are U+FEFF, which passes the blank
// test, so planning goes on to look the entry up and fails there with the message for a missing
// entry. The two messages therefore tell which check stopped the plan.
TEST(EntryLabels, AMergeRefusesAnIdentityOfOnlyUnicodeWhiteSpace) {
  const json::Value world = parsed(commands::testing::referencing_world());
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"\xC2\x85", "Choose two different entries."},
      {" \t", "Choose two different entries."},
      {"e-robert", "Choose two different entries."},
      {"\xEF\xBB\xBF", "The source entry is missing."},
  };
  for (const auto& c : cases) {
    // The request is built anew for each row, so nothing set for one source carries over to the
    // next.
    model::EntryMergeRequest request;
    request.source_id = c.source;
    request.target_id = "e-robert";
    auto plan = plan_entry_merge(world, request);
    // This must be an ASSERT: the next line reads the error, which exists only when planning was
    // refused.
    ASSERT_FALSE(plan) << c.source;
    EXPECT_EQ(plan.error(), c.error) << c.source;
  }
}

// The same blank rule holds for deletion. C2 85 is U+0085 and E3 80 80 is U+3000, and both are
// refused before any lookup, also when mixed with a space and a tab. U+FEFF counts as an identity,
// so it reaches the lookup and gets the message for an entry that is unavailable.
TEST(EntryLabels, ADeletionRefusesAnIdentityOfOnlyUnicodeWhiteSpace) {
  const json::Value world = parsed(commands::testing::referencing_world());
  const struct {
    const char* id;
    const char* error;
  } cases[] = {
      {"\xC2\x85", "Choose an entry before deleting."},
      {" \t\xE3\x80\x80", "Choose an entry before deleting."},
      {"\xEF\xBB\xBF", "The entry is unavailable. Refresh the deletion review."},
  };
  for (const auto& c : cases) {
    auto plan = plan_entry_delete(world, c.id);
    ASSERT_FALSE(plan) << c.id;
    EXPECT_EQ(plan.error(), c.error) << c.id;
  }
}

// Writes each reported reference as "path=id" on its own line, in the order the collector reports
// them. Comparing the whole text thus checks the paths, the ids, the order and that nothing extra
// was found.
std::string building_places(std::string_view world_text) {
  std::string out;
  // The parsed world is a temporary that lives until this call ends, so the callback copies both
  // views into strings at once instead of keeping them.
  collect_world_building_references(parsed(world_text), [&](std::string_view where, std::string_view id) {
    out += std::string(where) + "=" + std::string(id) + "\n";
  });
  return out;
}

// The three ids sit one snapshot deeper each time: "a" in the data itself, "b" in a snapshot's
// state and "c" in a snapshot inside that state. The expected paths repeat /snapshots/0/state for
// each level, so a walk that stopped after one level would lose the line for "c". The id key also
// varies, since routes use "entity" and the other two use "entityId".
TEST(WorldBuildingReferences, SnapshotsInsideASnapshotStateAreVisitedToo) {
  EXPECT_EQ(building_places(R"({"drawnMaps":[{"terrainV2":{"data":{
      "places":[{"entityId":"a"}],
      "snapshots":[{"state":{"routes":[{"entity":"b"}],
                             "snapshots":[{"state":{"labels":[{"entityId":"c"}]}}]}}]}}}]})"),
            "/drawnMaps/0/terrainV2/data/places/0/entityId=a\n"
            "/drawnMaps/0/terrainV2/data/snapshots/0/state/routes/0/entity=b\n"
            "/drawnMaps/0/terrainV2/data/snapshots/0/state/snapshots/0/state/labels/0/entityId=c\n");
}

TEST(WorldBuildingReferences, AViewFilterNamesAnEntryOnlyThroughATextColumnId) {
  // Both ids are spliced in as raw JSON text, so the caller decides their type: R"("7")" becomes a
  // string and 7 becomes a number. The property is always of type entity, which leaves the ids as
  // the only thing that decides whether the value "e1" is reported.
  const auto view = [](const char* property_id, const char* column_id) {
    return std::string(R"({"worldBuilding":{"entryTable":{"views":[{"version":2,"properties":[{"id":)") +
           property_id + R"(,"type":"entity"}],"settings":{"filters":{"rules":[{"columnId":)" + column_id +
           R"(,"operator":"eq","value":"e1"}]}}}]}}})";
  };
  const std::string found = "/worldBuilding/entryTable/views/0/settings/filters/rules/0/value=e1\n";
  // Equal text ids are the positive case. It shows that the template itself is well formed, so the
  // empty results below come from the ids and not from a world that fails to match at all.
  EXPECT_EQ(building_places(view(R"("who")", R"("who")")), found);
  // Two equal numbers still name no column, because the column id has to be text.
  EXPECT_EQ(building_places(view("7", "7")), "");
  // The property id is the string "7" and the column id the number 7. They are not converted to
  // each other, so no entry column is found.
  EXPECT_EQ(building_places(view(R"("7")", "7")), "");
  // Two nulls are equal as values too, yet they are no text and link nothing.
  EXPECT_EQ(building_places(view("null", "null")), "");
  // Of two properties with the column's id, the later one is the entry column.
  EXPECT_EQ(building_places(R"({"worldBuilding":{"entryTable":{"views":[{"version":1,"properties":[
      {"id":"who","type":"text"},{"id":"who","type":"entity"}],
      "settings":{"filters":{"rules":[{"columnId":"who","operator":"ne","value":"e1"}]}}}]}}})"),
            found);
}

// Removals run highest index first within each list, indexes compared as numbers (10 before 2),
// so a list holding the entry twice loses exactly those two items; a graph layout item (its ids are
// unique) goes whole.
TEST(EntryDeletion, RemovesListItemsFromTheHighestIndexDown) {
  json::Array layout, archived;
  // Twelve items are needed so that indexes have one and two digits. Sorted downward as text, "2"
  // would come before "10". Removing index 2 first would move the second e-bob from 10 to 9, and
  // the removal at 10 would then take n11 instead.
  for (int i = 0; i < 12; ++i) {
    const std::string item = "n" + std::to_string(i);
    // Only the item at index 10 stands for the entry here. Its x holds the index and y is zero, so
    // it is a full layout item and not a bare id.
    layout.emplace_back(json::Object{{"id", json::Value(i == 10 ? std::string("e-bob") : item)},
                                     {"x", json::Value(std::uint64_t(i))},
                                     {"y", json::Value(std::uint64_t(0))}});
    // This list names the entry twice, at 2 and at 10, which makes the order of removal matter
    // within one list.
    archived.emplace_back(i == 2 || i == 10 ? std::string("e-bob") : item);
  }
  json::Value world = parsed(commands::testing::referencing_world());
  // The reference points into world, so the two assignments below change the world that is planned
  // on. They replace whatever lists the fixture had under these keys, which keeps the indexes in
  // the expected paths known.
  json::Value& building = *world.as_object().find("worldBuilding");
  building.as_object().insert_or_assign("graphLayout", json::Value(std::move(layout)));
  building.as_object().insert_or_assign("archivedEntityIds", json::Value(std::move(archived)));
  auto plan = plan_entry_delete(world, "e-bob");
  ASSERT_TRUE(plan) << plan.error();
  std::string kept_layout, kept_archived;
  // The kept ids are joined into one text, so a wrong item removed, a missing one or a changed
  // order all show up in a single comparison.
  for (const json::Value& item : plan->proposed["worldBuilding"]["graphLayout"].as_array())
    kept_layout += item["id"].as_string() + " ";
  for (const json::Value& id : plan->proposed["worldBuilding"]["archivedEntityIds"].as_array())
    kept_archived += id.as_string() + " ";
  // Eleven of twelve items are left, and no item without an id remains where e-bob was: the object
  // went, not just its id.
  EXPECT_EQ(kept_layout, "n0 n1 n2 n3 n4 n5 n6 n7 n8 n9 n11 ");
  EXPECT_EQ(kept_archived, "n0 n1 n3 n4 n5 n6 n7 n8 n9 n11 ");
  // The fixture world links to e-bob in other places as well, so the rewrites are narrowed to the
  // two lists under test before their order is compared.
  std::vector<std::string> paths;
  for (const EntryRewrite& r : plan->rewrites)
    if (r.path.starts_with("/worldBuilding/graphLayout") || r.path.starts_with("/worldBuilding/archived"))
      paths.push_back(r.path);
  // The layout rewrite is listed with the path of the id, /10/id, although the whole item goes. In
  // the archived list 10 stands before 2, which is the order that keeps the second index valid.
  EXPECT_EQ(paths, (std::vector<std::string>{"/worldBuilding/graphLayout/10/id",
                                             "/worldBuilding/archivedEntityIds/10",
                                             "/worldBuilding/archivedEntityIds/2"}));
}

// Retained items and rewrites together may reach 20,000; one more refuses the whole deletion.
TEST(EntryDeletion, TheReviewHoldsAtMostTwentyThousandReferences) {
  // Builds the fixture world with n more relations from e-bob to e-bob and plans the deletion. A
  // relation that names the entry at both ends still adds one to the total, as the exact count of
  // 20,000 below depends on it. The ids are numbered so that no two of the added relations share
  // one.
  const auto with_relations = [](std::size_t n) {
    json::Value world = parsed(commands::testing::referencing_world());
    json::Array& relations = world.as_object().find("relations")->as_array();
    for (std::size_t i = 0; i < n; ++i)
      relations.emplace_back(json::Object{{"id", json::Value("extra-" + std::to_string(i))},
                                          {"from", json::Value("e-bob")},
                                          {"to", json::Value("e-bob")},
                                          {"kind", json::Value("knows")}});
    return plan_entry_delete(world, "e-bob");
  };
  // A plan with nothing added measures how many references the fixture brings by itself, so the
  // test keeps working when the fixture gains or loses links.
  auto base = with_relations(0);
  ASSERT_TRUE(base) << base.error();
  const std::size_t others = base->retained.size() + base->rewrites.size();
  // The subtractions below are unsigned. If the fixture alone passed the limit they would wrap to
  // a huge count, so the test stops here instead.
  ASSERT_LT(others, 20'000u);
  // Fills the plan up to the limit exactly. If the fixture had 12 references, 19,988 relations
  // would be added and the total would be 20,000.
  auto full = with_relations(20'000 - others);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->retained.size() + full->rewrites.size(), 20'000u);
  // One relation more than the full case, so the limit is shown to lie between 20,000 and 20,001.
  auto over = with_relations(20'001 - others);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(),
            "The deletion exceeds the 20,000-reference review limit; no partial deletion can be applied.");
}

}  // namespace
}  // namespace sorvel::persistence
