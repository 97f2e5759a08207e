// The readers of a board's cards, strokes and groups, one by one and as lists, intact and
// tracked, and the board readings that go through them.
#include "model/world/boards/board_item_readers.hpp"

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/world/world_document.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::message;
using testing::parsed;

// The smallest card in object form, with just the four keys it must have. Other tests build on its
// exact text: one cuts off the closing brace to add a key, another expects an error at column 39,
// which is the opening bracket, these 36 characters and a comma, then the bad value. A change of
// its length moves that column.
const std::string kNode = R"({"id":"n","kind":"note","x":1,"y":2})";

TEST(BoardItemReaders, NodesOneByOne) {
  const auto node = read_world_board_node_from_object(parsed(kNode));
  ASSERT_TRUE(node) << node.error();
  EXPECT_EQ(node->x, 1.0);
  // Keys left out of the object leave the optionals unset and the palette empty; none of them is
  // an error.
  EXPECT_FALSE(node->shape || node->w || node->experience || node->binding || node->origin);
  EXPECT_TRUE(node->palette.empty());
  // By position the first slot is the experience, so a null has to stand before the id. The array
  // stops after the fifth element, and the slots it leaves out read the same as keys missing from
  // an object.
  EXPECT_EQ(read_world_board_node_from_array(parsed(R"([null,"n","note",1,2])")).value(), *node);
  EXPECT_EQ(take_world_board_node_from_object(parsed(kNode)).value(), *node);
  EXPECT_EQ(read_world_board_node_text(kNode).value(), *node);
  // Card texts that must fail, with the exact error. In the array rows the length names the first
  // required slot that is missing: `[]` says 1, not 0, because the experience slot may be absent
  // and the id at index 1 may not. Where two values are bad, as with `color` and `x`, one error
  // comes back, that of `color`. The last row omits the leading null, so the id lands in the
  // experience slot and is refused there.
  const struct {
    const char* text;
    std::string error;
  } rows[] = {
      {R"({"kind":"note","x":1,"y":2})", "missing field `id`"},
      {R"({"id":"n","kind":"note","x":1})", "missing field `y`"},
      {R"({"x":1,"y":2})", "missing field `id`"},
      {R"({"id":"n","kind":null,"x":1,"y":2})", "invalid type: null, expected string or map"},
      {R"({"id":"n","kind":"note","x":1,"y":2,"text":null})", "invalid type: null, expected a string"},
      {R"({"id":"n","kind":"note","x":1,"y":2,"palette":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"n","kind":"note","x":1,"y":2,"inbox":1})", "invalid type: integer `1`, expected a boolean"},
      {"[]", "invalid length 1, expected struct WorldBoardNode with 22 elements"},
      {R"([null,"n","note",1,2,"","","",null,null,null,"",null,[],"","","",null,null,null,false,false,0])",
       "invalid length 23, expected fewer elements in array"},
      {R"({"id":"n","kind":"Note","x":1,"y":2})",
       "unknown variant `Note`, expected one of `note`, `entity`, `image`, `swatch`, `sample`, `junction`"},
      {R"({"id":"n","kind":"note","x":1,"y":2,"shape":"circle"})",
       "unknown variant `circle`, expected one of `rectangle`, `ellipse`, `diamond`"},
      {R"({"id":"n","kind":"note","x":true,"y":2})", "invalid type: boolean `true`, expected f64"},
      {R"({"id":"n","kind":"note","x":1,"y":2,"palette":["a",3]})",
       "invalid type: integer `3`, expected a string"},
      {R"({"color":7,"id":"n","kind":"note","x":true,"y":2})",
       "invalid type: integer `7`, expected a string"},
      {R"([null,"n","note",1])", "invalid length 4, expected struct WorldBoardNode with 22 elements"},
      {R"(["n","note",1,2,3])", "invalid type: string \"n\", expected struct CanvasNodeExperience"},
  };
  // The card goes in as the one element of a list, since a list takes cards both as objects and as
  // arrays. The error is that of the card, with no index or path added.
  for (const auto& row : rows)
    EXPECT_EQ(message(read_world_board_node_list(parsed(std::string("[") + row.text + "]"))), row.error)
        << row.text;
  // Unlike the list, this reader takes only the object form: an array is refused by its type,
  // before its length matters.
  EXPECT_EQ(message(read_world_board_node_from_object(parsed("[]"))),
            "invalid type: sequence, expected struct WorldBoardNode");
  EXPECT_EQ(next_world_board_node_kind_value(parsed("null")).error(),
            "invalid type: null, expected string or map");
  // A null shape means no shape, while a null kind just above is an error. A variant may also be
  // written as a map with the variant's name as its key and null as its value.
  EXPECT_EQ(deserialize_world_board_shape_from_value(parsed("null")).value(), std::nullopt);
  EXPECT_EQ(deserialize_world_board_shape_from_value(parsed(R"({"diamond":null})")).value(),
            WorldBoardShape::diamond);
  const json::Array shapes = parsed(R"(["ellipse"])").as_array();
  // The element reader moves `next` past what it reads, so the second call stands at the end of
  // the one-element array. Running out gives an unset shape, not an error, which is what lets a
  // positional card stop before this slot.
  std::size_t next = 0;
  EXPECT_EQ(next_world_board_shape_element_tracked(shapes, next).value(), WorldBoardShape::ellipse);
  EXPECT_EQ(next_world_board_shape_element_tracked(shapes, next).value(), std::nullopt);
  // The key lookup gives the field's index in the record and heeds case: `Id` is not `id`. An
  // unknown key is an answer of its own, `kNoField`, not a failure.
  EXPECT_EQ(world_board_node_field_from_key("studioMapId").value(), 12u);
  EXPECT_EQ(world_board_node_field_from_key("Id").value(), json::kNoField);
}

// A card's kind and shape are read by their value readers on every road from a parsed value.
TEST(BoardItemReaders, NodeKindAndShapeGoThroughTheirValueReaders) {
  const json::RecordInfo& node = sorvel_json_record_info_WorldBoardNode;
  // Finds the readers registered for a field through the card's record table, or null when the key
  // is not there.
  auto readers = [&](std::string_view key) -> const json::NamedReaders* {
    for (std::uint32_t i = 0; i < node.count; ++i) {
      const json::TypeOps* type = node.fields[i].type;
      if (node.fields[i].key != key) continue;
      // The shape is optional, so its field type wraps another one, and the value readers are
      // looked up on that inner type. The kind has no such step.
      if (type->elem != nullptr && key == "shape") type = type->elem;
      return json::named_readers_of(*type);
    }
    return nullptr;
  };
  const json::NamedReaders* kind = readers("kind");
  ASSERT_NE(kind, nullptr);
  // Compares function addresses, so another reader with the same results would still fail here.
  // This ties the table entry to the named reader itself.
  EXPECT_EQ(kind->borrowed, (&json::borrowed_reader<WorldBoardNodeKind, &next_world_board_node_kind_value>));
  EXPECT_NE(kind->owned, nullptr);
  EXPECT_NE(kind->tracked, nullptr);
  const json::NamedReaders* shape = readers("shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_NE(shape->borrowed, nullptr);
  EXPECT_NE(shape->tracked, nullptr);
  // Both variants are given in map form, which shows the whole-card reader accepting what the
  // value readers accept. `w` may be null and then stays unset, whereas `text` or `palette` given
  // as null is refused in the table of the first test.
  const auto diamond = read_world_board_node_from_object(
      parsed(R"({"id":"n","kind":{"image":null},"x":12,"y":2,"shape":{"diamond":null},"w":null})"));
  ASSERT_TRUE(diamond) << diamond.error();
  EXPECT_EQ(diamond->kind, WorldBoardNodeKind::image);
  EXPECT_EQ(diamond->shape, WorldBoardShape::diamond);
  EXPECT_EQ(diamond->x, 12.0);
  EXPECT_FALSE(diamond->w);
  for (const char* shape_text : {"7", "true", "[]"})
    EXPECT_EQ(message(read_world_board_node_from_object(
                  parsed(std::string(R"({"id":"n","kind":"note","x":0,"y":0,"shape":)") + shape_text + "}"))),
              "invalid type: " + json::describe_value(parsed(shape_text)) + ", expected string or map")
        << shape_text;
}

// In the tracked reading a card given by position has its shape element taken by the shape's
// element reader, inside a World as in a list of its own.
TEST(BoardItemReaders, TrackedPositionalShapeGoesThroughTheElementReader) {
  const json::RecordInfo& node = sorvel_json_record_info_WorldBoardNode;
  const json::TypeOps* shape_field = node.fields[8].type;
  // The position matters as much as the name: the rows below place the shape by index, so a field
  // inserted before it would have to change this 8 and the text in `head` together.
  ASSERT_EQ(node.fields[8].key, "shape");
  EXPECT_EQ(json::tracked_element_reader_of(*shape_field),
            (&json::element_reader<std::optional<WorldBoardShape>, &next_world_board_shape_element_tracked>));

  // Eight elements, indexes 0 to 7, so whatever is appended next falls in slot 8, the shape.
  const std::string head = R"([null,"n","note",1,2,"","","",)";
  const struct {
    std::string shape;
    std::optional<WorldBoardShape> read;
    std::string error;
  } rows[] = {
      {R"("ellipse")", WorldBoardShape::ellipse, ""},
      {R"({"diamond":null})", WorldBoardShape::diamond, ""},
      {"null", std::nullopt, ""},
      {R"("circle")", std::nullopt,
       "unknown variant `circle`, expected one of `rectangle`, `ellipse`, `diamond`"},
      {"7", std::nullopt, "invalid type: integer `7`, expected string or map"},
  };
  for (const auto& row : rows) {
    const std::string card = head + row.shape + "]";
    json::UnknownKeyPointers unknown;
    const auto nodes = read_world_board_node_list_tracked(parsed("[" + card + "]"), unknown);
    ASSERT_EQ(message(nodes), row.error) << row.shape;
    // The same card inside a board of a full World. Its error must match the bare list's word for
    // word, so being nested adds no path to the message.
    const auto world = deserialize_world_value_e(
        parsed(R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","boards":[{"id":"b","name":"B",)"
               R"("nodes":[)" +
               card + R"(],"edges":[],"groups":[],"strokes":[]}]})"),
        unknown);
    ASSERT_EQ(message(world), row.error) << row.shape;
    // Rows that expect an error end here; past this point both results hold a value and may be
    // dereferenced.
    if (!nodes) continue;
    EXPECT_EQ(nodes->at(0).shape, row.read) << row.shape;
    EXPECT_EQ(world->boards.at(0).nodes.at(0), nodes->at(0)) << row.shape;
    EXPECT_EQ(read_world_board_node_from_array(parsed(card)).value(), nodes->at(0)) << row.shape;
  }
}

TEST(BoardItemReaders, ListsIntactAndTracked) {
  EXPECT_EQ(read_world_board_node_list(parsed("[7]")).error(),
            "invalid type: integer `7`, expected struct WorldBoardNode");
  EXPECT_EQ(read_world_board_node_list(parsed("{}")).error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(read_board_stroke_list_value(
                parsed(R"([{"id":"s","name":"","color":"","width":2,"points":[[1]]}])").as_array())
                .error(),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ(read_board_stroke_list_value(parsed(R"([["s","","",2]])").as_array()).error(),
            "invalid length 4, expected struct WorldBoardStroke with 5 elements");
  // A group needs its first four slots; the other four fall back to empty or false. With three
  // elements the error gives 3, the count that was present.
  const auto group = read_world_board_group_list(parsed(R"([["g","G",0,0]])"));
  ASSERT_TRUE(group) << group.error();
  EXPECT_TRUE(group->at(0).node_ids.empty() && group->at(0).note.empty() && !group->at(0).collapsed);
  EXPECT_EQ(take_world_board_group_from_array(parsed(R"(["g","G",0,0])")).value(), group->at(0));
  EXPECT_EQ(read_world_board_group_list(parsed(R"([["g","G",0]])")).error(),
            "invalid length 3, expected struct WorldBoardGroup with 8 elements");
  // One bad element fails the whole list, even though the group before it is good.
  EXPECT_EQ(read_world_board_group_list(parsed(R"([["g","G",0,0],"x"])")).error(),
            "invalid type: string \"x\", expected struct WorldBoardGroup");

  // One collector serves two calls. Its pointers start at the list that was passed in, so they do
  // not tell which list they came from. The groups are read second, yet `/0/layer` is expected
  // before `/1/z`: the order is not that of the calls.
  json::UnknownKeyPointers unknown;
  auto nodes = read_world_board_node_list_tracked(
      parsed("[" + kNode + R"(,{"id":"m","kind":"note","x":1,"y":2,"z":0}])"), unknown);
  ASSERT_TRUE(nodes) << nodes.error();
  auto groups = read_world_board_group_list_tracked(
      parsed(R"([{"id":"g","name":"G","x":0,"y":0,"layer":1}])"), unknown);
  ASSERT_TRUE(groups) << groups.error();
  EXPECT_EQ(unknown.pointers(), (std::vector<std::string>{"/0/layer", "/1/z"}));
  json::UnknownKeyPointers stroke_keys;
  // The stroke at index 0 is given by position and has no keys to skip, so only the object at
  // index 1 adds a pointer.
  auto strokes = read_board_stroke_list_value(
      parsed(R"([["s","S","#000000",2,[[1,1]]],{"id":"t","name":"T","color":"#000000","width":2,)"
             R"("points":[[1,1]],"layer":1}])")
          .as_array(),
      &stroke_keys);
  ASSERT_TRUE(strokes) << strokes.error();
  EXPECT_EQ(stroke_keys.pointers(), (std::vector<std::string>{"/1/layer"}));
  // The `strokes` value itself, by the list readers the board and moment tables read it with.
  const json::Value stroke_values =
      parsed(R"([["s","S","#000000",2,[[1,1]]],{"id":"t","name":"T","color":"#000000","width":2,)"
             R"("points":[[1,1]],"layer":1}])");
  json::UnknownKeyPointers listed_keys;
  EXPECT_EQ(read_world_board_stroke_list_tracked(stroke_values, listed_keys).value(), strokes.value());
  EXPECT_EQ(listed_keys.pointers(), (std::vector<std::string>{"/1/layer"}));
  EXPECT_EQ(read_world_board_stroke_list(stroke_values).value(), strokes.value());
  EXPECT_EQ(read_world_board_stroke_list(parsed("{}")).error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(read_world_board_stroke_list_tracked(parsed("null"), listed_keys).error(),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(read_world_board_stroke_list(parsed(R"([["s","S","#000000",2,[]],"x"])")).error(),
            "invalid type: string \"x\", expected struct WorldBoardStroke");
  EXPECT_EQ(
      read_world_board_stroke_from_value(parsed(R"({"id":"s","name":"S","color":"c","width":2})")).error(),
      "missing field `points`");
  // The array is refused for being an array, though it is also too short for a stroke.
  EXPECT_EQ(read_world_board_stroke_from_value(parsed(R"(["s"])")).error(),
            "invalid type: sequence, expected struct WorldBoardStroke");
  EXPECT_EQ(read_world_board_node_list_text("[" + kNode + "]").value().size(), 1u);
}

// A World read with its skipped keys reported finds them inside the board lists, under the
// board's path; the written board keeps its lists' form.
TEST(BoardItemReaders, TheWorldsBoardsReadThroughTheLists) {
  // The card is spliced in without its closing brace so that an unknown key can follow: `"y":2` is
  // continued by `,"zz":1}`. The stroke carries a second unknown key.
  const std::string world =
      R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","boards":[{"id":"b","name":"B",)"
      R"("nodes":[)" +
      kNode.substr(0, kNode.size() - 1) +
      R"(,"zz":1}],"edges":[],"groups":[],)"
      R"("strokes":[{"id":"s","name":"S","color":"#112233","width":1,"points":[[0,0]],"qq":0}]}]})";
  json::UnknownKeyPointers unknown;
  auto read = deserialize_world_value_e(parsed(world), unknown);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(unknown.pointers(), (std::vector<std::string>{"/boards/0/nodes/0/zz", "/boards/0/strokes/0/qq"}));
  // Without a collector the unknown keys are passed over silently, and the World read is the same
  // from text and from a parsed value.
  const auto text = world_from_json_text(world);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, *read);
  EXPECT_EQ(deserialize_world_value(parsed(world)).value(), *read);
  // The written form differs from the one read: strokes come first, the empty edges and groups are
  // left out, the unknown keys are gone, and whole numbers in number fields gain `.0`.
  EXPECT_EQ(
      json::write_compact(read->boards.at(0)),
      R"({"strokes":[{"id":"s","name":"S","color":"#112233","width":1.0,"points":[[0.0,0.0]]}],"id":"b","name":"B",)"
      R"("nodes":[{"id":"n","kind":"note","x":1.0,"y":2.0}]})");
  // Reading from text adds the place to the message. The first fragment is 63 characters long and
  // the board takes 30 more up to the opening bracket of its nodes, so the 7 stands at column 94.
  EXPECT_EQ(message(world_from_json_text(
                R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","boards":[)"
                R"({"id":"b","name":"B","nodes":[7],"edges":[],"groups":[],"strokes":[]}]})")),
            "invalid type: integer `7`, expected struct WorldBoardNode at line 1 column 94");
}

// From JSON text the lists are read where the reader stands, element after element by the
// reader of one, with the same results and errors, positions included, as the text reader's own.
TEST(BoardItemReaders, ListsFromTextWhereTheReaderStands) {
  const char* groups[] = {R"([["g","G",0,0],{"id":"h","name":"H","x":1,"y":2,"layer":0}])",
                          R"([["g","G",0,0],"x"])",
                          "[\n  [\"g\", \"G\", 0]\n]",
                          R"([["g","G",0,0],])",
                          R"([["g","G",0,0])",
                          R"({})",
                          R"([] 1)"};
  for (const char* text : groups) {
    // The expected result comes from the general text reader rather than from fixed strings, so
    // the two must agree on bad elements, a trailing comma, an unclosed list and text left after
    // the value. Equal messages also mean that both succeeded or both failed, which makes
    // `named.value()` below valid whenever `own` holds.
    const auto own = json::read_text<std::vector<WorldBoardGroup>>(text);
    const auto named =
        json::read_whole_text<std::vector<WorldBoardGroup>, read_world_board_group_list_text>(text);
    ASSERT_EQ(message(named), message(own)) << text;
    if (own) {
      EXPECT_EQ(named.value(), own.value());
    }
  }
  // Column 26 is the bracket that closes the short pair `[1]`, where the missing second number is
  // noticed.
  const auto strokes =
      read_world_board_stroke_list_text(std::string_view(R"([["s","S","#000000",2,[[1]]]])"));
  EXPECT_EQ(message(strokes), "invalid length 1, expected an array of length 2 at line 1 column 26");
  const auto nodes = read_world_board_node_list_text2(std::string_view("[" + kNode + ",7]"));
  EXPECT_EQ(message(nodes), "invalid type: integer `7`, expected struct WorldBoardNode at line 1 column 39");

  // Inside a World the board's lists go through the same readers: an error deep in a group
  // names its place in the whole World text.
  EXPECT_EQ(message(world_from_json_text(
                R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","boards":[)"
                R"({"id":"b","name":"B","nodes":[],"edges":[],"groups":[["g","G",0,"y"]],"strokes":[]}]})")),
            "invalid type: string \"y\", expected f64 at line 1 column 130");
}

// A stroke by position and its points, through their own readers; inside a board the points
// member hands its value to the points reader.
TEST(BoardItemReaders, StrokePositionsAndPoints) {
  // A point is an array of exactly two numbers: one or three elements are refused with different
  // messages, and an object with `x` and `y` is not taken.
  const std::pair<std::string, std::string> points[] = {
      {"[[0,0],[10,5.5]]", ""},
      {"[[0]]", "invalid length 1, expected an array of length 2"},
      {"[[0,1,2]]", "invalid length 3, expected fewer elements in array"},
      {R"([{"x":0,"y":0}])", "invalid type: map, expected an array of length 2"},
      {"null", "invalid type: null, expected a sequence"},
  };
  for (const auto& [text, error] : points) {
    auto read = deserialize_seq_from_json_value_b(parsed(text));
    EXPECT_EQ(read ? std::string() : read.error(), error) << text;
  }
  EXPECT_EQ(deserialize_seq_from_json_value_b(parsed("[[0,0],[10,5.5]]")).value(),
            (std::vector<BoardPoint>{{0, 0}, {10, 5.5}}));

  const std::pair<std::string, std::string> strokes[] = {
      {R"(["s","S","#000000",2,[[1,1]]])", ""},
      {R"(["s","S","#000000",2])", "invalid length 4, expected struct WorldBoardStroke with 5 elements"},
      {R"(["s","S","#000000",2,[[1,1]],0])", "invalid length 6, expected fewer elements in array"},
      {R"({"id":"s"})", "invalid type: map, expected struct WorldBoardStroke"},
  };
  for (const auto& [text, error] : strokes) {
    const json::Value value = parsed(text);
    // The same text is read from a value that is kept and from one that is handed over, and both
    // must give the same error. These two readers take the positional form only, so an object is
    // refused even where the list would accept it.
    auto borrowed = read_world_board_stroke_seq_borrowed(value);
    auto taken = read_world_board_stroke_seq_value(parsed(text));
    EXPECT_EQ(borrowed ? std::string() : borrowed.error(), error) << text;
    EXPECT_EQ(taken ? std::string() : taken.error(), error) << text;
  }

  // One stroke, borrowed or handed over, and a list handed over read alike; an object with a
  // sink reports its skipped keys, an array has none to report.
  const std::string list = R"([["s","S","#000000",2,[[1,1]]],)"
                           R"({"id":"t","name":"T","color":"#000000","width":2,"points":[[1,1]],"z":1}])";
  const json::Value borrowed = parsed(list);
  json::UnknownKeyPointers unknown;
  const auto intact = read_board_stroke_list_value(borrowed.as_array(), &unknown);
  ASSERT_TRUE(intact) << intact.error();
  EXPECT_EQ(unknown.pointers(), (std::vector<std::string>{"/1/z"}));
  json::Value handed = parsed(list);
  // The handed-over list goes in without a collector, so its unknown `z` is skipped unreported and
  // the strokes still equal the borrowed reading.
  EXPECT_EQ(read_board_stroke_list_value(std::move(handed.as_array())).value(), intact.value());
  // Several fields are missing here, and the error names the first one after `id`.
  EXPECT_EQ(deserialize_world_board_stroke_value(parsed(R"({"id":"s"})")).error(), "missing field `name`");
  EXPECT_EQ(deserialize_world_board_stroke_value(parsed("7")).error(),
            "invalid type: integer `7`, expected struct WorldBoardStroke");
  // The short pair sits three levels down, in a stroke given by position. The error comes up
  // through stroke and board unchanged, and without line or column, since a parsed value is read
  // here and not text.
  json::Value board = parsed(R"({"id":"b","name":"B","strokes":[["s","S","#000000",2,[[1]]]]})");
  EXPECT_EQ(json::take_value<WorldBoard>(std::move(board)).error(),
            "invalid length 1, expected an array of length 2");
}

}  // namespace
}  // namespace sorvel::model
