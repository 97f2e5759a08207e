// An actor of a studio map's scene, a feature of the map and the character a story view sees
// through, each standing for a World entry, follow the entry through the World's own entry changes: a merge
// moves it to the survivor; a deletion keeps it, listed in the review as a reference kept unresolved, like
// the World's other links to a removed entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"

namespace sorvel::persistence {
namespace {

// Checks that links from a drawn map to a World entry take part in merges and deletions. Two
// builders splice an entry id into a small World in JSON, one as an actor's link and one as the
// link of a map feature and of a character's view. Each test plans a merge of e-ada into e-adela
// or a deletion of e-ada, then reads the proposed World at fixed paths and compares the plan's
// rewrites or retained items with the same paths. The path constants must therefore agree with the
// shape of the builders' JSON: moving a list or an item there means changing them too.
constexpr const char* kActor = "/drawnMaps/0/studio/story/scenes/0/actors/0/entityId";

// Puts the given id into the first actor's entityId without escaping, so it has to be plain text
// with no quotes or backslashes. The second actor has no entityId and stands for nobody, which
// lets a test see that such an actor adds nothing to the review.
json::Value world_with_an_actor_of(std::string_view entry) {
  auto value = json::parse(std::string(R"({"schemaVersion": 37, "id": "w1", "name": "Saga",
  "createdAt": "2026-01-02T03:04:05Z", "updatedAt": "2026-01-02T03:04:05Z",
  "entities": [
    {"id": "e-ada", "kind": "character", "name": "Ada", "updatedAt": "2026-01-02T03:04:05Z"},
    {"id": "e-adela", "kind": "character", "name": "Adela", "updatedAt": "2026-01-02T03:04:05Z"}],
  "drawnMaps": [{"id": "vale", "name": "The Vale", "widthIn": 11, "heightIn": 8.5, "studio": {
    "version": 1, "generatorVersion": 1, "kind": "realm", "theme": "vellum", "width": 1000, "height": 700,
    "recipe": {"seed": "vale", "size": "small", "water": "inland", "density": 0.5}, "features": [],
    "story": {"version": 1, "scenes": [{"id": "s1", "name": "The ambush", "beats": [],
      "actors": [{"id": "a1", "name": "Ada", "entityId": ")") +
                           std::string(entry) + R"("}, {"id": "a2", "name": "A stranger"}]}]}}}]})");
  // An EXPECT, because the ASSERT macros of GoogleTest can be used only in functions that return
  // void. After a failed parse the null value is returned instead of reading an absent result.
  EXPECT_TRUE(value);
  return value ? std::move(*value) : json::Value();
}

// A feature standing for the entry, and a story view seen through the entry's eyes.
constexpr const char* kFeature = "/drawnMaps/0/studio/features/0/entityId";
// Index 0 is the plate seen through a character. The plate beside it has the author's perspective
// and no characterId.
constexpr const char* kView = "/drawnMaps/0/studio/story/plates/0/view/characterId";

// The same id goes into two places, the first feature and the first plate, so one change to the
// entry has to reach both. Each has a neighbour without a link, f2 and p2, which must not show up
// among the references. As the id is spliced in unescaped, it has to be plain text.
json::Value world_with_a_feature_and_a_view_of(std::string_view entry) {
  const std::string id(entry);
  auto value = json::parse(
      R"({"schemaVersion": 37, "id": "w1", "name": "Saga",
  "createdAt": "2026-01-02T03:04:05Z", "updatedAt": "2026-01-02T03:04:05Z",
  "entities": [
    {"id": "e-ada", "kind": "character", "name": "Ada", "updatedAt": "2026-01-02T03:04:05Z"},
    {"id": "e-adela", "kind": "character", "name": "Adela", "updatedAt": "2026-01-02T03:04:05Z"}],
  "drawnMaps": [{"id": "vale", "name": "The Vale", "widthIn": 11, "heightIn": 8.5, "studio": {
    "version": 1, "generatorVersion": 1, "kind": "realm", "theme": "vellum", "width": 1000, "height": 700,
    "recipe": {"seed": "vale", "size": "small", "water": "inland", "density": 0.5},
    "features": [{"id": "f1", "kind": "settlement", "geometry": {"type": "point", "point": [10, 20]},
      "entityId": ")" +
      id + R"("}, {"id": "f2", "kind": "landmark", "geometry": {"type": "point", "point": [5, 5]}}],
    "story": {"version": 1, "scenes": [], "plates": [
      {"id": "p1", "name": "Through Ada's eyes", "view": {"perspective": "character", "characterId": ")" +
      id + R"("}},
      {"id": "p2", "name": "The author's", "view": {"perspective": "author"}}]}}}]})");
  EXPECT_TRUE(value);
  return value ? std::move(*value) : json::Value();
}

// The text at a JSON Pointer of plain keys and indexes, or nullptr.
const json::Value* at_path(const json::Value& world, std::string_view path) {
  const json::Value* at = &world;
  // Starts after the leading slash. For "/a/0" the tokens are "a" from 1 to 2 and "0" from 3 to 4,
  // and then from becomes 5, past the length of 4, which ends the loop.
  std::size_t from = 1;
  while (at && from <= path.size()) {
    // The last token has no slash after it, so find gives npos and min cuts that down to the end
    // of the path.
    const std::size_t to = std::min(path.find('/', from), path.size());
    const std::string token(path.substr(from, to - from));
    // Inside an array the token is read as an index and checked against the size. Elsewhere it is
    // looked up as a key. Either way a missing step gives nullptr, and the loop condition then
    // stops the walk. A token met inside an array has to be a number, as std::stoul throws for
    // other text.
    at = at->is_array()
             ? (std::stoul(token) < at->as_array().size() ? &at->as_array()[std::stoul(token)] : nullptr)
             : at->find(token);
    from = to + 1;
  }
  // A value that exists but is no text, such as an object at a path cut short, also gives nullptr,
  // so callers may call as_string on what they get after one null check.
  return at && at->is_string() ? at : nullptr;
}

// Walks the fixed way to the first actor without checking the steps, so it is meant for worlds
// shaped like the builder's. Only the last lookup may come back as nullptr, which tells the caller
// that the link itself is gone.
const json::Value* actor_link(const json::Value& world) {
  const json::Value* at = &world;
  // The keys are one list of texts, and "0" becomes an index whenever the current value is an
  // array.
  for (const char* key : {"drawnMaps", "0", "studio", "story", "scenes", "0", "actors", "0"})
    at = at->is_array() ? &at->as_array()[std::stoul(key)] : at->find(key);
  return at->find("entityId");
}

TEST(StoryActorLinks, AMergeMovesTheActorToTheSurvivor) {
  model::EntryMergeRequest request;
  request.source_id = "e-ada";
  request.target_id = "e-adela";
  // The world is a temporary that is gone after this line, so what is read from the plan later is
  // what the plan holds itself.
  const auto plan = plan_entry_merge(world_with_an_actor_of("e-ada"), request);
  ASSERT_TRUE(plan) << plan.error();
  const json::Value* link = actor_link(plan->proposed);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->as_string(), "e-adela");
  // The rewrites are joined as "path -> new id" lines. Searching that text leaves room for other
  // rewrites and any order, and the text is printed when the line is not found.
  std::string reviewed;
  for (const auto& r : plan->rewrites) reviewed += r.path + " -> " + r.to + "\n";
  EXPECT_NE(reviewed.find(std::string(kActor) + " -> e-adela"), std::string::npos) << reviewed;
}

// Deleting differs from merging in both results: the proposed World still holds "e-ada" in the
// link, and the place appears among the retained items rather than being rewritten.
TEST(StoryActorLinks, ADeletionKeepsTheActorsLinkAndListsItAsKept) {
  const auto plan = plan_entry_delete(world_with_an_actor_of("e-ada"), "e-ada");
  ASSERT_TRUE(plan) << plan.error();
  const json::Value* link = actor_link(plan->proposed);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->as_string(), "e-ada");
  // Exactly one item: the second actor has no entityId and so is not listed. The ASSERT also
  // protects the reads of element 0 below.
  ASSERT_EQ(plan->retained.size(), 1u);
  EXPECT_EQ(plan->retained[0].path, kActor);
  EXPECT_EQ(plan->retained[0].reason,
            "Kept as an unresolved reference; no replacement identity is inferred.");
}

TEST(StoryActorLinks, AMergeMovesAFeatureAndACharactersViewToTheSurvivor) {
  model::EntryMergeRequest request;
  request.source_id = "e-ada";
  request.target_id = "e-adela";
  const auto plan = plan_entry_merge(world_with_a_feature_and_a_view_of("e-ada"), request);
  ASSERT_TRUE(plan) << plan.error();
  std::string reviewed;
  for (const auto& r : plan->rewrites) reviewed += r.path + " -> " + r.to + "\n";
  // Both places are checked in two ways, by the value in the proposed World and by the line in the
  // review. A link changed without being listed, or listed without being changed, would fail one
  // of them.
  for (const char* path : {kFeature, kView}) {
    const json::Value* link = at_path(plan->proposed, path);
    ASSERT_NE(link, nullptr) << path;
    EXPECT_EQ(link->as_string(), "e-adela") << path;
    EXPECT_NE(reviewed.find(std::string(path) + " -> e-adela"), std::string::npos) << reviewed;
  }
}

TEST(StoryActorLinks, ADeletionKeepsAFeaturesAndAViewsLinksAndListsThemAsKept) {
  const auto plan = plan_entry_delete(world_with_a_feature_and_a_view_of("e-ada"), "e-ada");
  ASSERT_TRUE(plan) << plan.error();
  std::vector<std::string> kept;
  for (const auto& r : plan->retained) kept.push_back(r.path);
  // Sorted so that the test does not depend on the order in which the plan lists the two places.
  // The expected list is in sorted order as well, since "features" comes before "story" at the
  // point where the two paths part.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{kFeature, kView}));
  // The links have to be still there with their old id, which shows that being listed as kept
  // matches what the proposed World holds.
  for (const char* path : {kFeature, kView}) {
    const json::Value* link = at_path(plan->proposed, path);
    ASSERT_NE(link, nullptr) << path;
    EXPECT_EQ(link->as_string(), "e-ada") << path;
  }
}

}  // namespace
}  // namespace sorvel::persistence
