// What Wiki layouts need from their World (entries, maps, Canvases, timeline tracks and images),
// and the ids the layouts take while a World is compared.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {
namespace {

using json::Value;

// A complete World value: the members given as JSON object text, plus the identity and times
// every World carries.
Value world_value(const std::string& members) {
  auto value = json::parse(members);
  EXPECT_TRUE(value.ok()) << members;
  if (!value.ok() || !value->is_object()) return Value(json::Object{});
  auto& object = value->as_object();
  object.insert_or_assign("id", Value("w1"));
  object.insert_or_assign("name", Value("Atlas"));
  object.insert_or_assign("createdAt", Value("2026-01-01T00:00:00Z"));
  object.insert_or_assign("updatedAt", Value("2026-01-01T00:00:00Z"));
  return std::move(value).value();
}

model::World typed_world(const std::string& members) {
  auto world = model::deserialize_world_value_ref(world_value(members));
  EXPECT_TRUE(world.ok()) << (world.ok() ? "" : world.error());
  return world.ok() ? std::move(world).value() : model::World{};
}

// The (dependent, requirement) keys found in a World; the files named in `files`
// (owner-relative to "world") are present.
std::vector<std::string> keys_of(const std::string& members, const std::set<std::string>& files = {}) {
  WikiFileKeys present;
  for (const auto& path : files) present.emplace("world", path);
  auto found = collect_wiki_dependencies(typed_world(members), present);
  std::vector<std::string> keys;
  for (const auto& [key, message] : found) keys.push_back(key.first + " | " + key.second);
  return keys;
}

TEST(WikiDependencies, WhatEachBlockNeeds) {
  const std::string world = R"({
    "entities":[{"id":"e1","kind":"person","name":"Ana"},{"id":"twin","kind":"person","name":"T"},
                {"id":"twin","kind":"person","name":"T"}],
    "maps":[{"id":"m1","name":"Coast","image":"maps/m1.png","layers":[
      {"id":"l1","name":"Roads","image":"maps/roads.png"},
      {"id":"l2","name":"Hidden","image":"maps/hidden.png","hidden":true},
      {"id":"l3","name":"Clear","image":"maps/clear.png","opacity":0},
      {"id":"l4","name":"Bare"}]}],
    "boards":[{"id":"c1","name":"Canvas","nodes":[{"id":"a","kind":"image","x":0,"y":0,"image":"cards/a.png"},
                                                  {"id":"b","kind":"note","x":0,"y":0,"text":"b"}],
               "ground":{"kind":"image","image":"cards/ground.png"}}],
    "tracks":[{"id":"t1","name":"Main"}],
    "wikiPages":[{"entryId":"e1","blocks":[
      {"id":"b1","kind":"map","sourceId":"m1"},
      {"id":"b2","kind":"canvas","sourceId":"c1"},
      {"id":"b3","kind":"lineage","sourceId":"twin"},
      {"id":"b4","kind":"featured","entryIds":["e1","gone"]},
      {"id":"b5","kind":"timeline","sourceId":"t2"},
      {"id":"b6","kind":"image","sourceId":"p.png"},
      {"id":"b7","kind":"map","sourceId":""},
      {"id":"b8","kind":"text","sourceId":"anything"}]}]})";
  EXPECT_EQ(keys_of(world, {"world/maps/m1.png", "world/cards/a.png"}),
            (std::vector<std::string>{
                R"(["wiki-entry:e1","b1"] | image:maps/roads.png)",
                R"(["wiki-entry:e1","b2"] | image:cards/ground.png)",
                R"(["wiki-entry:e1","b3"] | entry:twin)",
                R"(["wiki-entry:e1","b4"] | entry:gone)",
                R"(["wiki-entry:e1","b5"] | timeline track:t2)",
                R"(["wiki-entry:e1","b6"] | image:p.png)",
            }));
}

TEST(WikiDependencies, PagesOfMissingEntriesAndTheirMessages) {
  // A page whose entry is gone gives one dependency and none for its blocks; the landing page
  // has no entry to need.
  const std::string world = R"({"entities":[{"id":"e1","kind":"person","name":"Ana"}],"wikiPages":[
    {"entryId":"e9","blocks":[{"id":"b1","kind":"map","sourceId":"nowhere"}]},
    {"entryId":null,"blocks":[{"id":"b2","kind":"canvas","sourceId":"c9"}]}]})";
  EXPECT_EQ(keys_of(world), (std::vector<std::string>{R"(["wiki-landing","b2"] | Canvas:c9)",
                                                      "wiki/wiki-entry:e9 | entry:e9"}));

  auto found = collect_wiki_dependencies(
      typed_world(R"({"entities":[{"id":"e1","kind":"person","name":"Ana"}],"maps":[],
        "wikiPages":[{"entryId":"e1","blocks":[{"id":"b1","kind":"map","sourceId":"m1"}]}]})"),
      WikiFileKeys{{"world", "world/maps/m1.png"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second,
            "Select the required Wiki map together with its reference, or remove the reference: m1 (Ana)");

  EXPECT_TRUE(keys_of(R"({"entities":[]})").empty());
}

TEST(WikiPageIds, AreGivenToTheLayoutsTheWorldReaderReads) {
  struct Case {
    const char* members;
    const char* pages;  // the compact `wikiPages` after the ids are given
  };
  const Case cases[] = {
      // The landing page loses its null entryId; an entry's page is named by its entry.
      {R"({"entities":[{"id":"e1","kind":"person","name":"Ana"}],
          "wikiPages":[{"entryId":null,"blocks":[]},{"entryId":"e1","blocks":[]}]})",
       R"([{"blocks":[],"id":"wiki-landing"},{"blocks":[],"entryId":"e1","id":"wiki-entry:e1"}])"},
      // A World without layouts is compared as one with none.
      {R"({})", R"([])"},
  };
  for (const Case& c : cases) {
    Value world = world_value(c.members);
    ASSERT_TRUE(assign_wiki_page_ids(world).ok()) << c.members;
    EXPECT_EQ(json::write_compact(*world.find("wikiPages")), c.pages) << c.members;
    strip_wiki_page_ids(world);
    if (std::string(c.pages) == "[]") {
      EXPECT_EQ(world.find("wikiPages"), nullptr);
    }
  }
}

TEST(WikiPageIds, AnInvalidWorldIsRefusedAndLeftAsItWas) {
  // Two pages of one entry, a World without its times, and a value that is no World at all.
  const std::vector<Value> worlds = {
      world_value(R"({"wikiPages":[{"entryId":"e1","blocks":[]},{"entryId":"e1","blocks":[]}]})"),
      *json::parse(R"({"id":"w1","name":"Atlas","wikiPages":[{"entryId":"e1","blocks":[]}]})"),
      Value("world"),
  };
  for (const Value& original : worlds) {
    Value world = original;
    auto assigned = assign_wiki_page_ids(world);
    ASSERT_FALSE(assigned.ok()) << json::write_compact(original);
    EXPECT_EQ(assigned.error().rfind("Cannot compare Wiki layouts in an invalid World: ", 0), 0u)
        << assigned.error();
    EXPECT_GT(assigned.error().size(),
              std::string("Cannot compare Wiki layouts in an invalid World: ").size());
    EXPECT_EQ(world, original);
  }
}

}  // namespace
}  // namespace sorvel::domain
