// The change of one World entry across a Markdown import, and the note positions of a chapter.
#include "src/domain/world_steps/document_comparison.hpp"

#include <gtest/gtest.h>

#include <map>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// There is no check of the parse result, so the texts passed in must be valid JSON.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

TEST(DocumentComparison, JsonValuesAreEqualOnlyInTheSameForm) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // The kind of a number counts as well as its amount: 2 and 2.0 differ, while 2.5 and 25e-1 are
  // both floating point and equal. Members may stand in another order but array elements may not,
  // and an absent member is not the same as one that is null.
  const Case cases[] = {
      {"2", "2", true},
      {"2", "2.0", false},  // unsigned integer against floating point
      {"-2", "-2.0", false},
      {"2.5", "25e-1", true},  // floating point by value
      {"null", "null", true},
      {"null", "false", false},
      {"\"a\"", "\"a\"", true},
      {"\"a\"", "\"A\"", false},
      {"[1,2]", "[1,2]", true},
      {"[1,2]", "[2,1]", false},
      {"[1]", "[1,1]", false},
      {R"({"a":1,"b":[true]})", R"({"b":[true],"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {R"({"a":{"n":2}})", R"({"a":{"n":2.0}})", false},
      {"0", "false", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_json_value(parsed(c.a), parsed(c.b)), c.equal) << c.a << " / " << c.b;
  }
}

TEST(DocumentComparison, TheChangeOfOneIdentifier) {
  // Entry a changes only from 2 to 2.0, which already counts as a change. The two sides of 7
  // differ as well, but a numeric id is passed over.
  const json::Value before = parsed(R"({"entities":[
      {"id":"a","n":2},{"id":"b","name":"B"},{"id":"gone","x":1},{"id":7,"x":1},{"name":"no id"},
      {"id":"twice","v":1},{"id":"twice","v":2}],
    "relations":{"not":"a list"}})");
  // The entry twice has v 1 here, equal to the first of its two elements before, so it shows no
  // change even though the second, with v 2, is gone.
  const json::Value after = parsed(R"({"entities":[
      {"id":"a","n":2.0},{"id":"b","name":"B"},{"id":"new","x":1},{"id":7,"x":2},
      {"id":"twice","v":1}],
    "relations":[{"id":"r","from":"a"}]})");
  struct Case {
    const char* key;
    const char* id;
    const char* delta;  // compact, or "" for no change
  };
  const Case cases[] = {
      {"entities", "a", R"({"id":"a","before":{"id":"a","n":2},"after":{"id":"a","n":2.0}})"},
      {"entities", "b", ""},
      {"entities", "gone", R"({"id":"gone","before":{"id":"gone","x":1},"after":null})"},
      {"entities", "new", R"({"id":"new","before":null,"after":{"id":"new","x":1}})"},
      {"entities", "7", ""},      // a number is never an identifier
      {"entities", "twice", ""},  // the first element with the id is the one compared
      {"entities", "missing", ""},
      {"relations", "r", R"({"id":"r","before":null,"after":{"from":"a","id":"r"}})"},  // not an array: empty
      {"places", "a", ""},  // a missing key: empty on both sides
  };
  for (const Case& c : cases) {
    // An empty result means no difference. A side that lacks the entry is given as null, so gone
    // has a null after and new a null before.
    auto delta = markdown_entry_delta(before, after, c.key, c.id);
    EXPECT_EQ(delta ? json::write_compact(*delta) : std::string(), c.delta) << c.key << " " << c.id;
  }

  // Every identifier once, in byte order.
  std::vector<std::string> ids;
  // Ids are gathered from both sides: gone exists only before and new only after. Unchanged b and
  // twice are not in the result.
  for (const auto& d : markdown_entry_deltas(before, after, "entities")) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "gone", "new"}));
}

TEST(DocumentComparison, NoteTableEntriesCountBlocksFromOne) {
  const json::Value blocks = parsed(R"([
      {"kind":"paragraph","id":"p"},
      {"kind":"Endnote","id":"e1"},
      {"kind":"Footnote","id":"f1"},
      {"kind":"footnote","id":"lower"},
      {"kind":"Footnote","id":3},
      {"kind":"Endnote"},
      "not a block"])");
  std::map<std::string, json::Value> notes;
  // The function gets a zero-based index and stores the position from one. The paragraph counts
  // too, so e1 at index 1 becomes block 2. Kind names match by exact case and the id must be a
  // string, which leaves five of the seven elements without an entry.
  for (std::size_t i = 0; i < blocks.as_array().size(); ++i)
    if (auto entry = note_table_entry(blocks.as_array()[i], i)) notes.insert(std::move(*entry));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(json::write_compact(notes.at("e1")), R"({"block":2,"kind":"Endnote"})");
  EXPECT_EQ(json::write_compact(notes.at("f1")), R"({"block":3,"kind":"Footnote"})");
}

}  // namespace
}  // namespace sorvel::domain
