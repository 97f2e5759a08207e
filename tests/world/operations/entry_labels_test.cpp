// Entry labels, the relation filter of the Markdown export and the newest-first order of the
// entry-change history, over small World values.
#include "src/domain/world/operations/entry_labels.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// Feeds JSON literals and small records to the lookup of an entry's label, the test of where a
// relation starts and the sort of the change history. A literal that does not parse is recorded as
// a failure, and a default value is handed back so the remaining rows still run.
json::Value parse(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

TEST(EntryLabels, AnEntryIsLabelledByItsFirstMatchsNameOrByItsId) {
  // The first match decides even without a name: "twice" keeps its id although a later entry with
  // that id is called "Second". The empty id finds the entry that has no id, hence "No id".
  const json::Value world = parse(R"({"entities":[
      {"id":"a","name":"  Ada  "}, {"id":"e","name":""}, {"id":"n","name":7}, {"id":"m"},
      {"id":"twice"}, {"id":"twice","name":"Second"}, {"name":"No id"}, {"id":3,"name":"Number id"}]})");
  const struct {
    std::string id;
    std::string label;
  } cases[] = {
      {"a", "  Ada  "},   {"e", "e"},       {"n", "n"},    {"m", "m"},
      {"twice", "twice"}, {"none", "none"}, {"", "No id"},
  };
  for (const auto& c : cases) EXPECT_EQ(entity_name_or_id(world, c.id), c.label) << c.id;
  for (const char* other : {R"({})", R"({"entities":{"a":{"id":"a","name":"Ada"}}})", R"([1])"}) {
    EXPECT_EQ(entity_name_or_id(parse(other), "a"), "a") << other;
  }
}

// A missing id or from reads as null, so two missing members match, and a bare string, having no
// id, matches a null from. Types are not converted: 1 and 1.0 differ.
TEST(EntryLabels, ARelationStartsAtAnEntryWhenFromEqualsItsIdAsJson) {
  const struct {
    const char* entry;
    const char* item;
    bool matches;
  } cases[] = {
      {R"({"id":"a"})", R"({"from":"a","to":"b"})", true},
      {R"({"id":"a"})", R"({"from":"b"})", false},
      {R"({"name":"no id"})", R"({"to":"b"})", true},
      {R"({"id":"7"})", R"({"from":7})", false},
      {R"({"id":1})", R"({"from":1.0})", false},
      {R"({"id":{"x":[1,true]}})", R"({"from":{"x":[1,true]}})", true},
      {R"("a")", R"({"from":null})", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relation_from_matches_entry(parse(c.entry), parse(c.item)), c.matches)
        << c.entry << " " << c.item;
  }
}

TEST(EntryLabels, HistoryIsListedNewestFirst) {
  auto record = [](std::string id, std::string at) {
    EntryChangeHistoryRecord r;
    r.id = std::move(id);
    r.prepared_at = std::move(at);
    return r;
  };
  // Equal times fall back to the id, also descending, so "c" precedes "b". A time that is a prefix
  // of another sorts as older, and an empty one is oldest.
  std::vector<EntryChangeHistoryRecord> records = {record("b", "2026-02-01"), record("z", ""),
                                                   record("c", "2026-02-01"), record("a", "2026-03-01"),
                                                   record("y", "2026-02")};
  order_entry_change_history(records);
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "b", "y", "z"}));
  // Bytes, not signed characters: "\xC3\xA9" (é) sorts above "z".
  records = {record("z", "t"), record("\xC3\xA9", "t")};
  order_entry_change_history(records);
  EXPECT_EQ(records.front().id, "\xC3\xA9");
}

}  // namespace
}  // namespace sorvel::domain
