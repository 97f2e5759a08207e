// An actor of a studio map's scene that stands for a World entry follows the entry through the
// World's own entry changes: a merge moves it to the survivor; a deletion keeps it, listed in the
// review as a reference kept unresolved, like the World's other links to a removed entry.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kActor = "/drawnMaps/0/studio/story/scenes/0/actors/0/entityId";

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
  EXPECT_TRUE(value);
  return value ? std::move(*value) : json::Value();
}

const json::Value* actor_link(const json::Value& world) {
  const json::Value* at = &world;
  for (const char* key : {"drawnMaps", "0", "studio", "story", "scenes", "0", "actors", "0"})
    at = at->is_array() ? &at->as_array()[std::stoul(key)] : at->find(key);
  return at->find("entityId");
}

TEST(StoryActorLinks, AMergeMovesTheActorToTheSurvivor) {
  model::EntryMergeRequest request;
  request.source_id = "e-ada";
  request.target_id = "e-adela";
  const auto plan = plan_entry_merge(world_with_an_actor_of("e-ada"), request);
  ASSERT_TRUE(plan) << plan.error();
  const json::Value* link = actor_link(plan->proposed);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->as_string(), "e-adela");
  std::string reviewed;
  for (const auto& r : plan->rewrites) reviewed += r.path + " -> " + r.to + "\n";
  EXPECT_NE(reviewed.find(std::string(kActor) + " -> e-adela"), std::string::npos) << reviewed;
}

TEST(StoryActorLinks, ADeletionKeepsTheActorsLinkAndListsItAsKept) {
  const auto plan = plan_entry_delete(world_with_an_actor_of("e-ada"), "e-ada");
  ASSERT_TRUE(plan) << plan.error();
  const json::Value* link = actor_link(plan->proposed);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->as_string(), "e-ada");
  ASSERT_EQ(plan->retained.size(), 1u);
  EXPECT_EQ(plan->retained[0].path, kActor);
  EXPECT_EQ(plan->retained[0].reason,
            "Kept as an unresolved reference; no replacement identity is inferred.");
}

}  // namespace
}  // namespace sorvel::persistence
