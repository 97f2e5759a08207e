// Body readers and buffered-content readers with a text form: read from JSON text whose tag comes
// first, the body goes to the text form straight from the text; a tag further on, or a failure
// anywhere inside, takes the buffered road, whose records and messages are the only ones seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/variant_bodies.hpp"

namespace sorvel::json::internal {
// The flag is a global defined with the JSON reader, so a test that sets it must clear it again,
// or later reads in the same process are affected too.
extern bool g_force_buffered_tags;
}

namespace sorvel::bodytext {

// In the table below id is required and marks may be absent: a leaf without id fails with "missing
// field `id`", while one without marks reads with an empty list.
struct Leaf {
  std::string id;
  std::vector<std::int32_t> marks;
  bool operator==(const Leaf&) const = default;
};
SORVEL_JSON_RECORD(Leaf);
struct Stone {
  std::string id;
  bool operator==(const Stone&) const = default;
};
SORVEL_JSON_RECORD(Stone);
struct Item : std::variant<Leaf, Stone> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Item);

struct Box {
  std::string label;
  std::vector<Item> items;
  bool operator==(const Box&) const = default;
};
SORVEL_JSON_RECORD(Box);
// The outer tagged type puts the items inside a tagged body, so a kind late in the shelf also
// decides how its items are read.
struct Shelf : std::variant<Box> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Shelf);

namespace j = sorvel::json;

// Both roads give equal records, so only these counts tell which reader ran. Each test sets them
// to zero before a read.
struct Calls {
  int leaf_buffered = 0, leaf_text = 0, item_buffered = 0, item_text = 0;
};
Calls calls;

SORVEL_JSON_RECORD_TABLE(Leaf, "Leaf", j::RecordOptions{}, j::field<&Leaf::id>("id"),
                         j::field<&Leaf::marks>("marks", j::defaulted));
SORVEL_JSON_RECORD_TABLE(Stone, "Stone", j::RecordOptions{}, j::field<&Stone::id>("id"));
// The names stand in the order of the variant's alternatives: leaf is number 0 and stone number 1.
SORVEL_JSON_TAGGED_TABLE(Item, "Item", "kind", "leaf", "stone");

namespace {
constexpr j::TypeOps kItemOps = j::type_ops_v<Item>;
// The list's operations point at kItemOps, the same object the item readers are attached to below,
// so the elements of Box::items reach those readers.
constexpr j::TypeOps kItemListOps = j::holder_ops<std::vector<Item>>(&kItemOps);
}  // namespace
SORVEL_JSON_RECORD_TABLE(Box, "Box", j::RecordOptions{}, j::field<&Box::label>("label"),
                         j::field<&Box::items>("items", j::required, {}, &kItemListOps));
SORVEL_JSON_TAGGED_TABLE(Shelf, "Shelf", "kind", "box");

// The count goes up before the read, so an attempt that fails is counted as well.
Result<Leaf> read_leaf(j::Value&& body) {
  ++calls.leaf_buffered;
  return j::take_variant_body<Leaf>(std::move(body));
}
Result<Leaf> read_leaf(j::TextPosition& at) {
  ++calls.leaf_text;
  return j::read_variant_body_text<Leaf>(at);
}
// Kept apart from kItemOps, which has the counting readers attached: read_item uses this one for
// the plain read.
constexpr j::TypeOps kItemRead = j::type_ops_v<Item>;
Result<Item> read_item(j::Value&& content) {
  ++calls.item_buffered;
  return j::take_content_as<Item>(kItemRead, std::move(content));
}
Result<Item> read_item(j::TextPosition& at) {
  ++calls.item_text;
  return j::read_text_as<Item>(kItemRead, at);
}

namespace {
// Each reader name has two overloads; the pointer's type picks the one meant, by its parameter.
constexpr Result<Leaf> (*kLeafBody)(j::Value&&) = &read_leaf;
constexpr Result<Leaf> (*kLeafText)(j::TextPosition&) = &read_leaf;
constexpr Result<Item> (*kItemContent)(j::Value&&) = &read_item;
constexpr Result<Item> (*kItemText)(j::TextPosition&) = &read_item;
// The calls are made for their effect, attaching the readers while the file's globals are
// initialized; the bool results are not looked at.
[[maybe_unused]] const bool kReaders[] = {
    j::read_variant_bodies_by(sorvel_json_record_info_Leaf, &j::variant_body_reader<Leaf, kLeafBody>,
                              &j::variant_body_text_reader<Leaf, kLeafText>),
    j::read_through(kItemOps, j::content_and_text_readers_v<Item, kItemContent, kItemText>)};

// Gives either the error message or the label followed by the items, so one string comparison
// covers success and failure. A leaf with marks 1 and 2 becomes " leaf l:1:2".
std::string outcome(std::string_view text) {
  auto shelf = j::read_text<Shelf>(text);
  if (!shelf) return shelf.error();
  const Box& box = std::get<Box>(*shelf);
  std::string out = box.label;
  for (const Item& item : box.items) {
    out += std::holds_alternative<Leaf>(item) ? " leaf " + std::get<Leaf>(item).id : " stone " + std::get<Stone>(item).id;
    if (const Leaf* leaf = std::get_if<Leaf>(&item))
      for (std::int32_t m : leaf->marks) out += ":" + std::to_string(m);
  }
  return out;
}

TEST(BodyTextReaders, TagFirstReadsStraightFromTheText) {
  calls = {};
  EXPECT_EQ(outcome(R"({"kind":"box","label":"b","items":[{"kind":"leaf","id":"l","marks":[1,2]},)"
                    R"({"kind":"stone","id":"s"}]})"),
            "b leaf l:1:2 stone s");
  // Two items but one leaf: the stone has no counting body reader of its own.
  EXPECT_EQ(calls.item_text, 2);
  EXPECT_EQ(calls.leaf_text, 1);
  EXPECT_EQ(calls.item_buffered + calls.leaf_buffered, 0);

  // Inside a tagged body the buffered rules hold on this road too: a tag given by its number.
  calls = {};
  EXPECT_EQ(outcome(R"({"kind":"box","label":"b","items":[{"kind":0,"id":"l"}]})"), "b leaf l");
  EXPECT_EQ(calls.leaf_text, 1);
  EXPECT_EQ(calls.item_buffered + calls.leaf_buffered, 0);

  // Outside a tagged body the leaf's text form serves too.
  calls = {};
  auto item = j::read_text<Item>(R"({"kind":"leaf","id":"x"})");
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(std::get<Leaf>(*item).id, "x");
  EXPECT_EQ(calls.leaf_text, 1);
  EXPECT_EQ(calls.leaf_buffered, 0);
}

TEST(BodyTextReaders, OtherwiseTheBufferedRoadAndItsMessages) {
  struct Row {
    const char* text;
    const char* expected;
  };
  // Each error names the column where the whole text ends, not that of the faulty field: the text
  // with the repeated id is 70 characters long and reports column 70.
  const Row rows[] = {
      // The tag further on: the whole shelf is buffered, each item read by its buffered readers.
      {R"({"label":"b","kind":"box","items":[{"id":"l","kind":"leaf"}]})", "b leaf l"},
      {R"({"kind":"box","label":"b","items":[{"kind":"leaf","id":"l","kind":"leaf"}]})",
       "duplicate field `kind` at line 1 column 75"},
      {R"({"kind":"box","label":"b","items":[{"kind":"leaf","id":"l","id":"m"}]})",
       "duplicate field `id` at line 1 column 70"},
      {R"({"kind":"box","label":"b","items":[{"kind":"leaf","id":"l","marks":[1.5]}]})",
       "invalid type: floating point `1.5`, expected i32 at line 1 column 75"},
      {R"({"kind":"box","label":"b","items":[{"kind":"leaf"}]})", "missing field `id` at line 1 column 52"},
      {R"({"kind":"box","label":"b","items":[{"kind":"tree","id":"l"}]})",
       "unknown variant `tree`, expected `leaf` or `stone` at line 1 column 61"},
  };
  for (const Row& row : rows) {
    calls = {};
    EXPECT_EQ(outcome(row.text), row.expected) << row.text;
    // Only the buffered count is checked, since a text reader may have run first and failed.
    EXPECT_GT(calls.item_buffered, 0) << row.text;
    // The same row must give the same result with the flag set. EXPECT_EQ does not leave the test
    // on a mismatch, so the line clearing the flag is still reached.
    j::internal::g_force_buffered_tags = true;
    EXPECT_EQ(outcome(row.text), row.expected) << "all buffered: " << row.text;
    j::internal::g_force_buffered_tags = false;
  }
}

}  // namespace
}  // namespace sorvel::bodytext
