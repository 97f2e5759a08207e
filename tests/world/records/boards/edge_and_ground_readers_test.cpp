// The named readers and writers of edges, their look, the board enumerations and the ground:
// each agrees with the board readers' tables, and the lookups are the ones those tables use.
#include <gtest/gtest.h>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/world/boards/edge_and_ground_readers.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// Runs one text reader over the whole input and folds its outcome into one string, empty when the
// read succeeds and the error otherwise. The value read is dropped, so a row built on this checks
// acceptance and wording, not contents. Taking the reader as a template argument leaves a plain
// function of one text argument, which is what lets readers of different types share a column in
// the table below.
template <class T, Result<T> (*Read)(j::TextCursor&)>
std::string from_text(std::string_view text) {
  auto r = j::read_whole_text<T, Read>(text);
  return r ? std::string() : r.error();
}

// The same folding for readers that start from a parsed value. The text is parsed first and
// unwrapped with value(), so rows using this must hold well-formed JSON. The reader no longer sees
// the text, which is why its errors carry no line and column.
template <class T, Result<T> (*Read)(const j::Value&)>
std::string from_value(std::string_view text) {
  auto r = Read(j::parse(text).value());
  return r ? std::string() : r.error();
}

std::string ground(std::string_view text) {
  auto r = deserialize_world_board_ground_value_2(j::parse(text).value());
  return r ? std::string() : r.error();
}

TEST(EdgeAndGroundReaders, EdgesAndTheirParts) {
  // Rows through from_text expect a position, rows through from_value or ground do not. The column
  // is where reading stopped: in the edge list the third object spans columns 64 to 84, and the
  // missing `to` is noticed at its closing brace. The unknown `color` is refused at column 23, the
  // end of the key, before its value is read. Five ground elements fail differently by route: text
  // stops at column 21, where the fifth element begins, while a parsed value reports length 5. An
  // optional reader settles on null at the letter n, so "nope" fails at column 2.
  const std::pair<std::string (*)(std::string_view), std::pair<const char*, const char*>> cases[] = {
      {from_text<std::vector<WorldBoardEdge>, read_board_edge_list_json>,
       {R"([{"id":"a","from":"x","to":"y"},{"id":"b","from":"x","to":"y"},{"id":"c","from":"x"}])",
        "missing field `to` at line 1 column 84"}},
      {from_text<WorldBoardEdge, read_world_board_edge_json>,
       {R"([null,null,null,null,null,"e1","a"])",
        "invalid length 7, expected struct WorldBoardEdge with 12 elements at line 1 column 35"}},
      {from_text<WorldBoardEdgeKind, read_board_edge_kind_json>, {"null", "expected value at line 1 column 1"}},
      {from_text<std::optional<WorldBoardPort>, read_optional_board_port_json>, {" null", ""}},
      {from_text<std::optional<WorldBoardPort>, read_optional_board_port_json>,
       {R"("Top")", "unknown variant `Top`, expected one of `top`, `right`, `bottom`, `left` at line 1 column 5"}},
      {from_text<std::optional<WorldBoardEdgeAppearance>, read_optional_edge_appearance_json>, {"null", ""}},
      {from_text<WorldBoardEdgeAppearance, read_world_board_edge_appearance_json>,
       {R"({"arrows":"end","color":1})",
        "unknown field `color`, expected one of `arrows`, `pattern`, `tone`, `weight` at line 1 column 23"}},
      {from_text<WorldBoardEdgeAppearance, read_world_board_edge_appearance_json>,
       {R"(["both","dotted","auto"])",
        "invalid length 3, expected struct WorldBoardEdgeAppearance with 4 elements at line 1 column 24"}},
      {from_text<std::optional<WorldBoardEdgeAppearance>, read_optional_edge_appearance_json>,
       {"nul", "EOF while parsing a value at line 1 column 3"}},
      {from_text<std::optional<WorldBoardEdgeAppearance>, read_optional_edge_appearance_json>,
       {"nope", "expected ident at line 1 column 2"}},
      {from_text<EdgeTone, read_edge_tone_json>, {R"({"teal":null)", "EOF while parsing an object at line 1 column 12"}},
      {from_text<WorldBoardGround, read_world_board_ground_text2>,
       {R"(["grid","a","b","c","d"])", "trailing characters at line 1 column 21"}},
      {from_text<WorldAtmosphere, read_world_atmosphere_text>,
       {"[]", "invalid length 0, expected struct WorldAtmosphere with 10 elements at line 1 column 2"}},
      {from_value<CanvasNodeExperience, deserialize_canvas_node_experience_value>, {"[null,\"room-b\"]", ""}},
      {from_value<CanvasNodeExperience, deserialize_canvas_node_experience_value>,
       {"true", "invalid type: boolean `true`, expected struct CanvasNodeExperience"}},
      {ground, {R"({"kind":"grid","opacity":0.5})", ""}},
      {ground, {R"("cork")", "invalid type: string \"cork\", expected struct WorldBoardGround"}},
      {ground, {"[]", "invalid length 0, expected struct WorldBoardGround with 4 elements"}},
      {ground, {R"(["grid","a","b","c","d"])", "invalid length 5, expected fewer elements in array"}},
      {ground, {R"(["image",null])", "invalid type: null, expected a string"}},
  };
  // The rows have no names, so the input is printed to show which one failed.
  for (const auto& [read, c] : cases) EXPECT_EQ(read(c.first), c.second) << c.first;
}

TEST(EdgeAndGroundReaders, LookupsAndPendingKind) {
  // A lookup answers with the number of the key, not with the field itself.
  EXPECT_EQ(world_board_edge_field_from_key("bend").value(), 4u);
  // An unknown edge key is not an error here but gives kNoField, whereas the lookup for an edge's
  // look, two checks further on, refuses an unknown key.
  EXPECT_EQ(world_board_edge_field_from_key("colour").value(), j::kNoField);
  // Names are matched with their case, so "Story" is not `story`.
  EXPECT_EQ(world_board_edge_kind_from_name("Story").error(), "unknown variant `Story`, expected `reference` or `story`");
  EXPECT_EQ(board_edge_appearance_field_visitor("color").error(),
            "unknown field `color`, expected one of `arrows`, `pattern`, `tone`, `weight`");
  EXPECT_EQ(accent_colour_variant_visitor("Teal").error(),
            "unknown variant `Teal`, expected one of `auto`, `teal`, `blue`, `violet`, `rose`, `amber`");
  // Variants are numbered from zero in the order the messages list them: none is 0, end is 1, both
  // is 2.
  EXPECT_EQ(arrowhead_variant_visitor("both").value(), 2u);
  // The board readers find an edge's and a look's keys and words through these lookups.
  EXPECT_EQ(j::field_identifier_of(sorvel_json_record_info_WorldBoardEdge), &world_board_edge_field_from_key);
  // These checks compare function addresses, not results. A second lookup that behaved the same
  // would still fail, which keeps the tables and the named readers on one shared function.
  EXPECT_EQ(j::field_identifier_of(sorvel_json_record_info_WorldBoardEdgeAppearance),
            &board_edge_appearance_field_visitor);
  // The table holds the lookup that yields a number, a different function from
  // world_board_edge_kind_from_name checked above.
  EXPECT_EQ(j::variant_identifier_of(sorvel_json_enum_info_WorldBoardEdgeKind), &world_board_edge_kind_number);
  EXPECT_EQ(j::variant_identifier_of(sorvel_json_enum_info_EdgeArrows), &arrowhead_variant_visitor);
  EXPECT_EQ(j::variant_identifier_of(sorvel_json_enum_info_EdgePattern), &line_pattern_variant_visitor);
  EXPECT_EQ(j::variant_identifier_of(sorvel_json_enum_info_EdgeTone), &accent_colour_variant_visitor);
  EXPECT_EQ(j::variant_identifier_of(sorvel_json_enum_info_EdgeWeight), &stroke_weight_variant_visitor);

  // A variant may also be written as a map of one key, the variant's name, holding null.
  const j::Value story = j::parse(R"({"story":null})").value();
  j::PendingValue pending(story);
  // The first read takes the value out of the pending holder, so the second finds nothing and says
  // so. The order of these two checks matters.
  EXPECT_EQ(read_board_edge_kind_value(pending).value(), WorldBoardEdgeKind::story);
  EXPECT_EQ(read_board_edge_kind_value(pending).error(), "value is missing");
  const j::Value five = j::parse("5").value();
  j::PendingValue number(five);
  EXPECT_EQ(read_board_edge_kind_value(number).error(), "invalid type: integer `5`, expected string or map");
}

TEST(EdgeAndGroundReaders, AppearanceAndEnumerationsInEveryForm) {
  // An array that ends early is not filled with defaults: three of the four words give an error
  // naming length 3.
  auto by_position = deserialize_world_board_edge_appearance_value_2(j::parse(R"(["both","dotted","auto"])").value().as_array());
  EXPECT_EQ(by_position.error(), "invalid length 3, expected struct WorldBoardEdgeAppearance with 4 elements");
  // By position the words stand for arrows, pattern, tone and weight, in the order the written
  // form below shows.
  const WorldBoardEdgeAppearance look =
      deserialize_world_board_edge_appearance_value_2(j::parse(R"(["both","dotted","auto","fine"])").value().as_array())
          .value();
  EXPECT_EQ(write_world_board_edge_appearance_json(look),
            R"({"arrows":"both","pattern":"dotted","tone":"auto","weight":"fine"})");
  // Writing through a value must give the same text as writing directly. The four keys are already
  // in alphabetical order, so a value that sorts its keys changes nothing here.
  EXPECT_EQ(j::write_compact(write_world_board_edge_appearance_value(look)), write_world_board_edge_appearance_json(look));
  // The pretty form indents by two spaces and ends at the closing brace, with no line break after
  // it.
  EXPECT_EQ(write_world_board_edge_appearance_pretty(look),
            "{\n  \"arrows\": \"both\",\n  \"pattern\": \"dotted\",\n  \"tone\": \"auto\",\n  \"weight\": \"fine\"\n}");

  EXPECT_EQ(deserialize_edge_arrows_value(j::parse(R"({"end":null})").value()).value(), EdgeArrows::end);
  // Both names are valid tones, yet the map is refused because it has two keys.
  EXPECT_EQ(deserialize_edge_tone_value(j::parse(R"({"teal":null,"rose":null})").value()).error(),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(deserialize_world_board_shape_value(j::parse(R"("circle")").value()).error(),
            "unknown variant `circle`, expected one of `rectangle`, `ellipse`, `diamond`");
  EXPECT_EQ(deserialize_world_board_port_value(j::parse("true").value()).error(),
            "invalid type: boolean `true`, expected string or map");
  // The enumerator ends in an underscore because auto is a C++ keyword; the written word has none.
  EXPECT_EQ(write_edge_tone_json(EdgeTone::auto_), "\"auto\"");
  EXPECT_EQ(write_world_board_edge_route_json(WorldBoardEdgeRoute::elbow), "\"elbow\"");
  EXPECT_EQ(j::write_compact(write_world_board_shape_value(WorldBoardShape::diamond)), "\"diamond\"");
  EXPECT_EQ(j::write_compact(write_edge_weight_value(EdgeWeight::bold)), "\"bold\"");
}

// An edge look read from a parsed value reads its four words through the words' own readers.
TEST(EdgeAndGroundReaders, AnEdgeLookReadsItsWordsThroughTheirReaders) {
  const j::RecordInfo& look = sorvel_json_record_info_WorldBoardEdgeAppearance;
  // Finds the field by its key, then the named readers registered for that field's type, and
  // returns their reader for owned values. An unknown key, or a type without named readers, gives
  // nullptr, which cannot equal the addresses expected below, so a lost registration fails the
  // test.
  const auto owned_by = [&](std::string_view key) -> Result<void> (*)(j::Value&, void*) {
    for (std::uint32_t i = 0; i < look.count; ++i)
      if (look.fields[i].key == key)
        if (const j::NamedReaders* named = j::named_readers_of(*look.fields[i].type)) return named->owned;
    return nullptr;
  };
  EXPECT_EQ(owned_by("arrows"), (&j::owned_reader<EdgeArrows, &deserialize_edge_arrows_value>));
  EXPECT_EQ(owned_by("pattern"), (&j::owned_reader<EdgePattern, &deserialize_edge_pattern_value>));
  EXPECT_EQ(owned_by("tone"), (&j::owned_reader<EdgeTone, &deserialize_edge_tone_value>));
  EXPECT_EQ(owned_by("weight"), (&j::owned_reader<EdgeWeight, &deserialize_edge_weight_value>));

  // Reads a look and writes it back, or returns the error, so one string comparison covers both
  // outcomes.
  const auto read = [](std::string_view text) {
    auto r = read_world_board_edge_appearance_from_value(j::parse(text).value());
    return r ? write_world_board_edge_appearance_json(*r) : r.error();
  };
  // The map form is accepted on input only as another spelling: {"end":null} is written back as
  // the plain word "end".
  EXPECT_EQ(read(R"({"arrows":{"end":null},"pattern":"solid","tone":"teal","weight":"bold"})"),
            R"({"arrows":"end","pattern":"solid","tone":"teal","weight":"bold"})");
  // The name `teal` is known, but a variant without content must hold null, so the 1 beside it is
  // refused.
  EXPECT_EQ(read(R"({"arrows":"end","pattern":"solid","tone":{"teal":1},"weight":"bold"})"),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(read(R"({"arrows":"one","pattern":"solid","tone":"teal","weight":"bold"})"),
            "unknown variant `one`, expected one of `none`, `end`, `both`");
}

}  // namespace
}  // namespace sorvel::model
