// What Wiki layouts need from their World: entries, maps, Canvases, timeline tracks and images.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {
namespace {

using json::Value;

// The (dependent, requirement) keys found in a World given as JSON text; the files named in
// `files` (owner-relative to "world") are present.
std::vector<std::string> keys_of(const std::string& world_text, const std::set<std::string>& files = {}) {
  auto world = json::parse(world_text);
  EXPECT_TRUE(world.ok()) << world_text;
  std::vector<std::string> keys;
  if (!world.ok()) return keys;
  auto found = collect_wiki_dependencies(*world, [&](const std::string& owner, const std::string& path) {
    return owner == "world" && files.count(path) > 0;
  });
  for (const auto& [key, message] : found) keys.push_back(key.first + " | " + key.second);
  return keys;
}

TEST(WikiDependencies, WhatEachBlockNeeds) {
  const std::string world = R"({
    "entities":[{"id":"e1","name":"Ana"},{"id":"twin"},{"id":"twin"}],
    "maps":[{"id":"m1","image":"maps/m1.png","layers":[
      {"image":"maps/roads.png"},{"image":"maps/hidden.png","hidden":true},{"image":"maps/clear.png","opacity":0}]}],
    "boards":[{"id":"c1","name":"Canvas","nodes":[{"id":"a","kind":"image","x":0,"y":0,"image":"cards/a.png"},
                                                  {"id":"b","kind":"note","x":0,"y":0,"image":"cards/b.png"}],
               "ground":{"kind":"image","image":"cards/ground.png"}}],
    "tracks":[{"id":"t1","name":"Main"}],
    "wikiPages":[{"entryId":"e1","blocks":[
      {"id":"b1","kind":"map","sourceId":"m1"},
      {"id":"b2","kind":"canvas","sourceId":"c1"},
      {"id":"b3","kind":"lineage","sourceId":"twin"},
      {"id":"b4","kind":"featured","entryIds":["e1","gone",""]},
      {"id":"b5","kind":"timeline","sourceId":"t2"},
      {"id":"b6","kind":"image","sourceId":"pics/p.png"},
      {"id":"b7","kind":"map","sourceId":""},
      {"id":"b8","kind":"quote","sourceId":"anything"}]}]})";
  EXPECT_EQ(keys_of(world, {"world/maps/m1.png", "world/cards/a.png"}),
            (std::vector<std::string>{
                R"(["wiki-entry:e1","b1"] | image:maps/roads.png)",
                R"(["wiki-entry:e1","b2"] | image:cards/ground.png)",
                R"(["wiki-entry:e1","b3"] | entry:twin)",
                R"(["wiki-entry:e1","b4"] | entry:gone)",
                R"(["wiki-entry:e1","b5"] | timeline track:t2)",
                R"(["wiki-entry:e1","b6"] | image:pics/p.png)",
            }));
}

TEST(WikiDependencies, PagesOfMissingEntriesAndTheirMessages) {
  // A page whose entry is gone gives one dependency and none for its blocks; the landing page
  // has no entry to need.
  const std::string world = R"({"entities":[{"id":"e1","name":"Ana"}],"wikiPages":[
    {"entryId":"e9","blocks":[{"id":"b1","kind":"map","sourceId":"nowhere"}]},
    {"entryId":null,"blocks":[{"id":"b2","kind":"canvas","sourceId":"c9"}]}]})";
  EXPECT_EQ(keys_of(world), (std::vector<std::string>{R"(["wiki-landing","b2"] | Canvas:c9)",
                                                      "wiki/wiki-entry:e9 | entry:e9"}));

  auto value = json::parse(R"({"entities":[{"id":"e1","name":"Ana"}],"maps":[],
    "wikiPages":[{"entryId":"e1","blocks":[{"id":"b1","kind":"map","sourceId":"m1"}]}]})");
  ASSERT_TRUE(value.ok());
  auto found = collect_wiki_dependencies(*value, [](const std::string&, const std::string&) { return true; });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second,
            "Select the required Wiki map together with its reference, or remove the reference: m1 (Ana)");

  // Neither a World without pages nor a positional World needs anything.
  EXPECT_TRUE(keys_of(R"({"entities":[]})").empty());
  EXPECT_TRUE(keys_of(R"(["w",1])").empty());
}

}  // namespace
}  // namespace sorvel::domain
