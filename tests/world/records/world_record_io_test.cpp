// The one-record readers and writers of relations, events, tracks and writing links.
#include <gtest/gtest.h>

#include "json/field_identifiers.hpp"
#include "json/internal.hpp"
#include "json/text.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/records/record_io.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace {

json::Value parsed(std::string_view text) {
  // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. A bad text
  // is reported and the test goes on with a default value.
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : json::Value();
}

// The pointer type picks the overload that appends to a string; the one returning a JSON value is
// called directly in the tests. Default arguments are lost through a pointer, so `pretty` is
// passed each time.
template <class T>
std::string text_of(const T& record, void (*write)(const T&, std::string&, bool), bool pretty = false) {
  std::string out;
  write(record, out, pretty);
  return out;
}

TEST(WorldRelationRecord, KeysByPositionAndTheWrittenForms) {
  // These positions are also the order of the array form read below, so moving one changes what
  // such an array means.
  const std::pair<const char*, std::size_t> keys[] = {{"id", 0},   {"from", 1},  {"to", 2},
                                                      {"kind", 3}, {"label", 4}, {"inverseLabel", 5}};
  for (const auto& [key, position] : keys) EXPECT_EQ(world_relation_field_from_key(key).value(), position);
  // An unknown key is a successful result holding kNoField, not an error, which lets a reader pass
  // over it. Case counts.
  for (const char* other : {"type", "Kind", "inverselabel", ""}) {
    EXPECT_EQ(world_relation_field_from_key(other).value(), json::kNoField) << other;
  }
  auto positional = read_world_relation(std::string_view(R"(["r1","a","b","made",null,"makes"])"));
  ASSERT_TRUE(positional.ok()) << positional.error();
  // The null at position 4 reads as no label, so none is written. Text output keeps the order of
  // the fields.
  EXPECT_EQ(text_of(*positional, &write_world_relation),
            R"({"id":"r1","from":"a","to":"b","kind":"made","inverseLabel":"makes"})");
  // The value form comes out with its keys sorted, so the two outputs differ in order but not in
  // content.
  EXPECT_EQ(json::write_compact(write_world_relation(*positional)),
            R"({"from":"a","id":"r1","inverseLabel":"makes","kind":"made","to":"b"})");
  // The stray `type` is skipped even with an object as its value, and it does not stand in for
  // `kind`.
  auto unknown = read_world_relation_from_value(parsed(R"({"id":"r","from":"a","to":"b","type":{"x":1}})"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "missing field `kind`");
  EXPECT_EQ(read_world_relation(std::string_view(R"(["r","a","b"])")).error(),
            "invalid length 3, expected struct WorldRelation with 6 elements at line 1 column 13");
}

TEST(WorldTimelineRecords, EventsAndTracksReadAndWriteOneByOne) {
  auto event = read_world_event(
      std::string_view(R"({"note":null,"day":-40000,"title":"t","id":"v","durationDays":0})"));
  ASSERT_TRUE(event.ok()) << event.error();
  // Members may arrive in any order. The null note and the zero duration are left out on writing,
  // while a negative day is kept.
  EXPECT_EQ(text_of(*event, &write_world_event), R"({"id":"v","title":"t","day":-40000})");
  EXPECT_EQ(read_world_event_from_value(parsed(R"({"id":"v","day":1})")).error(), "missing field `title`");
  // A book that is present but empty is still written; only an absent one is dropped.
  EXPECT_EQ(json::write_compact(write_track(Track{"t", "Main", std::string()})),
            R"({"book":"","id":"t","name":"Main"})");
  // The first two entries are sound: a null book, and an array that stops before its optional last
  // element. The third ends the read, so the error is its missing name and not the wrong type of
  // the 7.
  auto tracks = read_track_list(parsed(R"([{"id":"a","name":"A","book":null},["b","B"],{"id":"c"},7])"));
  ASSERT_FALSE(tracks.ok());
  EXPECT_EQ(tracks.error(), "missing field `name`");
  EXPECT_EQ(read_track_list(parsed("null")).error(), "invalid type: null, expected a sequence");
}

TEST(WorldPropertyRecords, PropertiesAndTemplatesReadAndWriteOneByOne) {
  // The type may be given as an object with the variant as its key and null as its value. The
  // three empty strings are read but not written back.
  auto property = read_world_property(std::string_view(R"(["p","Eyes",{"select":null},"","",["a"],"",true])"));
  ASSERT_TRUE(property.ok()) << property.error();
  EXPECT_EQ(text_of(*property, &write_world_property),
            R"({"id":"p","label":"Eyes","type":"select","options":["a"],"archived":true})");
  EXPECT_EQ(json::write_compact(write_world_property(*property)),
            R"({"archived":true,"id":"p","label":"Eyes","options":["a"],"type":"select"})");
  EXPECT_EQ(deserialize_world_property_value(parsed(R"({"id":"p","label":"L"})")).error(),
            "missing field `type`");
  EXPECT_EQ(read_world_property(std::string_view(R"(["p","L"])")).error(),
            "invalid length 2, expected struct WorldProperty with 8 elements at line 1 column 9");

  auto empty = read_world_property_template(parsed(R"({"id":"t","kind":"k","name":"n","fields":[],"x":1})"));
  ASSERT_TRUE(empty.ok()) << empty.error();
  // Unlike those empty strings, an empty `fields` list is written. The unknown `x` is gone.
  EXPECT_EQ(text_of(*empty, &write_world_property_template), R"({"id":"t","kind":"k","name":"n","fields":[]})");
  // Column 77 is the closing quote of "Text", so the error points at the value inside the nested
  // field, not at the template.
  EXPECT_EQ(read_world_property_template(std::string_view(R"({"id":"t","kind":"k","name":"n",)"
                                                          R"("fields":[{"id":"p","label":"L","type":"Text"}]})"))
                .error(),
            "unknown variant `Text`, expected one of `text`, `number`, `date`, `select`, `entity` at line 1 "
            "column 77");
  EXPECT_EQ(read_world_property_template(std::string_view(R"(["t","k","n"])")).error(),
            "invalid length 3, expected struct WorldPropertyTemplate with 4 elements at line 1 column 13");

  // Where the reader stands in a longer text, as a template's `fields` are read: each record
  // ends where its value ends, and an error names its place in the whole text.
  const std::string text = R"({"id":"p","label":"L","type":"date"} ["t","k","n",[["q","M","Date"]]])";
  // Both reads share this position, so their order matters: the second starts where the first
  // stopped, after column 36.
  json::TextPosition at(text);
  auto first = read_world_property(at);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->type, WorldPropertyType::date);
  // Column 66 is the end of "Date" in the whole text; counted from the template's own start it
  // would be 29.
  EXPECT_EQ(read_world_property_template(at).error(),
            "unknown variant `Date`, expected one of `text`, `number`, `date`, `select`, `entity` at line 1 "
            "column 66");
}

TEST(WorldLinkRecords, ARuleIsReadWhereTheReaderStands) {
  // As a book's `rules` are read: each rule ends where its value ends, and an error names its
  // place in the whole text.
  const std::string text = R"(["r1","p","e",null] {"id":"r2","entityId":"e"})";
  json::TextPosition at(text);
  auto first = read_world_link_rule(at);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->id, "r1");
  EXPECT_FALSE(first->section_id.has_value());
  // A missing field is known only once the object closes, so the place is its brace, at column 46
  // of the whole text.
  EXPECT_EQ(read_world_link_rule(at).error(), "missing field `phrase` at line 1 column 46");

  auto links = read_world_link_preferences(
      std::string_view(R"({"bookId":"b","mode":"off","rules":[{"id":"r","phrase":"p","entityId":7}]})"));
  // The column is that of the digit itself, two levels down in the rule.
  EXPECT_EQ(links.error(), "invalid type: integer `7`, expected a string at line 1 column 71");
  auto from_value = read_world_link_rule(parsed(R"(["r","p","e",""])"));
  ASSERT_TRUE(from_value.ok()) << from_value.error();
  // An empty section is kept as it is, distinct from the null above. Reading one rule does not
  // refuse it; the check on the whole list does.
  EXPECT_EQ(from_value->section_id, "");

  // A book's preferences likewise, as the World's `writingLinks` are read.
  const std::string books = R"(["b","suggest",[["r","p","e"]]] {"bookId":"c","rules":[]})";
  // The first book ends at column 31, with a rule of three elements whose section is left off. The
  // second lacks its mode, found at its closing brace in column 57.
  json::TextPosition book_at(books);
  auto book = read_world_link_preferences(book_at);
  ASSERT_TRUE(book.ok()) << book.error();
  EXPECT_EQ(book->mode, WorldLinkMode::suggest);
  EXPECT_EQ(book->rules.at(0).entity_id, "e");
  EXPECT_EQ(read_world_link_preferences(book_at).error(), "missing field `mode` at line 1 column 57");
}

}  // namespace
}  // namespace sorvel::model
