// Boards as the World reads them: the board and its nodes, edges, groups, canvas layers and
// moments by their key tables, on the text and the value roads alike, and their written forms.
#include "model/world/boards/board_records.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;
using testing::value_read;

// The two fields a board can't do without, as bare pairs with no braces so that `board` can append
// to them. They take up 19 characters, and with the opening brace in front whatever follows starts
// at column 21. The column numbers expected from the text road further down count on that, so a
// change to these texts moves them.
const std::string kBoard = R"("id":"b","name":"n")";
// `more` is either empty or begins with its own comma, since nothing is put between it and the
// fixed pair. `board("")` gives `{"id":"b","name":"n"}`, the smallest board that reads without
// error.
std::string board(const std::string& more) { return "{" + kBoard + more + "}"; }
// Builds the leading elements of a positional edge, whose first five fields may be null. Each null
// keeps its comma, the last one too, so the caller has to go on with another element: `"[" +
// nulls(5) + R"("e","a","b"])"` has eight elements. To end on a null, ask for one fewer and write
// the last by hand, as in `nulls(4) + "null]"`, which has five.
std::string nulls(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "null,";
  return out;
}

// Pins the shape rules of each record: which fields may be absent, which may be null, whether
// unknown keys are let through, and how many elements the positional form takes. The messages are
// compared word for word, so the order of a record's fields and the order of an enumeration's
// words are part of what is tested.
TEST(BoardWireRecords, FollowTheirKeyTables) {
  // A row holds a label, the reader to run, the JSON input and the expected message, where an
  // empty message means the input is accepted. Absent and null are different things: a board may
  // leave out `entityId` or `nodes`, yet null is refused for both, while `pan`, `zoom`, `ground`
  // and `experience` take null. For a positional record that is too short, the length in the
  // message is the index of the first required element not found: `[]` and `[null]` both give 1
  // for a board, because its optional experience sits at index 0 and its id at index 1.
  testing::run_cases({
      {"board of its two texts", value_error<WorldBoard>, board(""), ""},
      {"board without id", value_error<WorldBoard>, "{}", "missing field `id`"},
      {"board without name", value_error<WorldBoard>, R"({"id":"b"})", "missing field `name`"},
      {"board entity null", value_error<WorldBoard>, board(R"(,"entityId":null)"),
       "invalid type: null, expected a string"},
      {"board nodes null", value_error<WorldBoard>, board(R"(,"nodes":null)"),
       "invalid type: null, expected a sequence"},
      {"board parts null", value_error<WorldBoard>,
       board(R"(,"ground":null,"pan":null,"zoom":null,"experience":null)"), ""},
      {"board pan of one", value_error<WorldBoard>, board(R"(,"pan":[1])"),
       "invalid length 1, expected an array of length 2"},
      {"board pan of three", value_error<WorldBoard>, board(R"(,"pan":[1,2,3])"),
       "invalid length 3, expected fewer elements in array"},
      {"board pan of a text", value_error<WorldBoard>, board(R"(,"pan":["a",1])"),
       "invalid type: string \"a\", expected f64"},
      {"board zoom as text", value_error<WorldBoard>, board(R"(,"zoom":"2")"),
       "invalid type: string \"2\", expected f64"},
      {"board with a title", value_error<WorldBoard>, board(R"(,"title":{"x":[1,{}]})"), ""},
      {"board as text", value_error<WorldBoard>, R"("b")",
       "invalid type: string \"b\", expected struct BoardWire"},
      {"positional board of two texts", value_error<WorldBoard>, R"(["b","n"])",
       "invalid type: string \"b\", expected struct CanvasBoardExperience"},
      {"positional board", value_error<WorldBoard>, R"([null,"b","n"])", ""},
      {"empty positional board", value_error<WorldBoard>, "[]",
       "invalid length 1, expected struct BoardWire with 11 elements"},
      {"positional board of its experience", value_error<WorldBoard>, "[null]",
       "invalid length 1, expected struct BoardWire with 11 elements"},
      {"positional board without name", value_error<WorldBoard>, R"([null,"b"])",
       "invalid length 2, expected struct BoardWire with 11 elements"},
      {"positional board of twelve", value_error<WorldBoard>,
       R"([null,"b","n",[],[],[],[],null,null,null,"",1])",
       "invalid length 12, expected fewer elements in array"},

      {"node of its four", value_error<WorldBoardNode>, R"({"id":"n","kind":"note","x":0,"y":0})", ""},
      {"positional node", value_error<WorldBoardNode>, R"([null,"n","note",10,20])", ""},
      {"positional node of three", value_error<WorldBoardNode>, R"([null,"n","note"])",
       "invalid length 3, expected struct WorldBoardNode with 22 elements"},
      {"node without anything", value_error<WorldBoardNode>, "{}", "missing field `id`"},
      {"node without kind", value_error<WorldBoardNode>, R"({"id":"n"})", "missing field `kind`"},
      {"node kind card", value_error<WorldBoardNode>, R"({"id":"n","kind":"card","x":0,"y":0})",
       "unknown variant `card`, expected one of `note`, `entity`, `image`, `swatch`, `sample`, `junction`"},
      {"node kind as a map", value_error<WorldBoardNode>,
       R"({"id":"n","kind":{"junction":null},"x":0,"y":0})", ""},
      {"node width null", value_error<WorldBoardNode>, R"({"id":"n","kind":"note","x":0,"y":0,"w":null})",
       ""},
      {"node text null", value_error<WorldBoardNode>, R"({"id":"n","kind":"note","x":0,"y":0,"text":null})",
       "invalid type: null, expected a string"},
      {"node caption null", value_error<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":0,"y":0,"caption":null})", "invalid type: null, expected a string"},
      {"node palette null", value_error<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":0,"y":0,"palette":null})", "invalid type: null, expected a sequence"},
      {"node shape star", value_error<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":0,"y":0,"shape":"star"})",
       "unknown variant `star`, expected one of `rectangle`, `ellipse`, `diamond`"},
      {"node origin empty", value_error<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":0,"y":0,"origin":[]})", ""},
      {"node origin surface null", value_error<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":0,"y":0,"origin":{"surface":null}})",
       "invalid type: null, expected a string"},
      {"node binding kind map", value_error<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":0,"y":0,"binding":{"kind":"map","id":"m"}})",
       "unknown variant `map`, expected one of `entity`, `pin`, `event`, `section`"},
      {"node of 23", value_error<WorldBoardNode>,
       R"([null,"n","note",0,0,"","","",null,null,null,"",null,[],"","","",null,null,null,false,false,1])",
       "invalid length 23, expected fewer elements in array"},

      {"edge of eight", value_error<WorldBoardEdge>, "[" + nulls(5) + R"("e","a","b"])", ""},
      {"edge of five", value_error<WorldBoardEdge>, "[" + nulls(4) + "null]",
       "invalid length 5, expected struct WorldBoardEdge with 12 elements"},
      {"edge of six", value_error<WorldBoardEdge>, "[" + nulls(5) + R"("e"])",
       "invalid length 6, expected struct WorldBoardEdge with 12 elements"},
      {"edge of seven", value_error<WorldBoardEdge>, "[" + nulls(5) + R"("e","a"])",
       "invalid length 7, expected struct WorldBoardEdge with 12 elements"},
      {"edge of thirteen", value_error<WorldBoardEdge>,
       "[" + nulls(5) + R"("e","a","b","","reference","","",1])",
       "invalid length 13, expected fewer elements in array"},
      {"edge kind link", value_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","kind":"link"})",
       "unknown variant `link`, expected `reference` or `story`"},
      {"edge route wavy", value_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","route":"wavy"})",
       "unknown variant `wavy`, expected one of `curved`, `straight`, `elbow`"},
      {"edge port middle", value_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","toPort":"middle"})",
       "unknown variant `middle`, expected one of `top`, `right`, `bottom`, `left`"},
      {"edge bend of one", value_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","bend":[1]})",
       "invalid length 1, expected an array of length 2"},
      {"edge bend as a map", value_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","bend":{"x":1}})",
       "invalid type: map, expected an array of length 2"},
      {"edge appearance END", value_error<WorldBoardEdge>,
       R"({"id":"e","from":"a","to":"b","appearance":{"arrows":"END","pattern":"solid","tone":"auto","weight":"fine"}})",
       "unknown variant `END`, expected one of `none`, `end`, `both`"},
      {"edge label null", value_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","label":null})",
       "invalid type: null, expected a string"},

      {"group of its four", value_error<WorldBoardGroup>, R"({"id":"g","name":"n","x":1,"y":2.5})", ""},
      {"group without x", value_error<WorldBoardGroup>, R"({"id":"g","name":"n","y":2})",
       "missing field `x`"},
      {"group note null", value_error<WorldBoardGroup>, R"({"id":"g","name":"n","x":1,"y":2,"note":null})",
       "invalid type: null, expected a string"},
      {"group member number", value_error<WorldBoardGroup>,
       R"({"id":"g","name":"n","x":1,"y":2,"nodeIds":[1]})", "invalid type: integer `1`, expected a string"},
      {"positional group of three", value_error<WorldBoardGroup>, R"(["g","n",1])",
       "invalid length 3, expected struct WorldBoardGroup with 8 elements"},
      {"positional group of nine", value_error<WorldBoardGroup>, R"(["g","n",1,2,[],[],false,"",1])",
       "invalid length 9, expected fewer elements in array"},

      {"node experience empty", value_error<CanvasNodeExperience>, "{}", ""},
      {"positional node experience empty", value_error<CanvasNodeExperience>, "[]", ""},
      {"node experience with x", value_error<CanvasNodeExperience>, R"({"pinned":true,"x":1})",
       "unknown field `x`, expected one of `sourceReference`, `boardId`, `profileId`, `pinned`, `crop`"},
      {"crop without y", value_error<CanvasImageCrop>, R"({"x":1,"zoom":1})", "missing field `y`"},
      {"crop with w", value_error<CanvasImageCrop>, R"({"x":1,"y":1,"zoom":1,"w":1})",
       "unknown field `w`, expected one of `x`, `y`, `zoom`"},
      {"crop empty", value_error<CanvasImageCrop>, "[]",
       "invalid length 0, expected struct CanvasImageCrop with 3 elements"},
      {"ground empty", value_error<WorldBoardGround>, "[]",
       "invalid length 0, expected struct WorldBoardGround with 4 elements"},
      {"ground without kind", value_error<WorldBoardGround>, R"({"color":"c"})", "missing field `kind`"},
      {"binding empty", value_error<WorldBoardBinding>, "[]",
       "invalid length 0, expected struct WorldBoardBinding with 4 elements"},
      {"binding kind Event", value_error<WorldBoardBinding>, R"({"kind":"Event","id":"e"})",
       "unknown variant `Event`, expected one of `entity`, `pin`, `event`, `section`"},
      {"binding map null", value_error<WorldBoardBinding>, R"({"kind":"pin","id":"p","mapId":null})",
       "invalid type: null, expected a string"},

      {"room layer empty", value_error<CanvasBoardExperience>, "{}", ""},
      {"positional room layer empty", value_error<CanvasBoardExperience>, "[]", ""},
      {"room layer with a title", value_error<CanvasBoardExperience>, R"({"title":1})",
       "unknown field `title`, expected one of `variantGroupId`, `parentBoardId`, `scene`, `atmosphere`, "
       "`identity`, "
       "`moments`"},
      {"room layer moments null", value_error<CanvasBoardExperience>, R"({"moments":null})",
       "invalid type: null, expected a sequence"},
      {"room scene with a title", value_error<CanvasBoardExperience>,
       R"({"scene":{"bookId":"b","sectionId":"s","title":"t"}})",
       "unknown field `title`, expected `bookId` or `sectionId`"},
      {"identity of four", value_error<BoardVisualIdentity>, R"(["humanist","#000000",[],"none"])", ""},
      {"identity of three", value_error<BoardVisualIdentity>, R"(["humanist","#000000",[]])",
       "invalid length 3, expected struct BoardVisualIdentity with 5 elements"},
      {"identity of six", value_error<BoardVisualIdentity>, R"(["humanist","#000000",[],"none",null,1])",
       "invalid length 6, expected fewer elements in array"},

      {"moment of its three", value_error<BoardMoment>,
       R"({"id":"m","name":"n","basis":{"day":3,"kind":"day"}})", ""},
      {"moment with a pan", value_error<BoardMoment>,
       R"({"id":"m","name":"n","basis":{"kind":"day","day":3},"pan":[0,0]})",
       "unknown field `pan`, expected one of `identity`, `entities`, `id`, `name`, `basis`, `nodes`, "
       "`edges`, "
       "`groups`, `strokes`, `ground`, `atmosphere`"},
      {"moment without name and basis", value_error<BoardMoment>, R"({"id":"m"})", "missing field `name`"},
      {"moment nodes null", value_error<BoardMoment>,
       R"({"id":"m","name":"n","basis":{"kind":"day","day":3},"nodes":null})",
       "invalid type: null, expected a sequence"},
      {"moment parts null", value_error<BoardMoment>,
       R"({"identity":null,"entities":null,"ground":null,"atmosphere":null,"id":"m","name":"n","basis":{"kind":"event","eventId":"e"}})",
       ""},
      {"moment of a theme of version 2", value_error<BoardMoment>,
       R"({"id":"m","name":"n","basis":{"kind":"day","day":3},"atmosphere":{"version":2,"preset":"paper",)"
       R"("bodyFont":"serif","headingFont":"sans","colors":{"background":"#FFFFFF","surface":"#f4f4f4",)"
       R"("text":"#000000","muted":"#595959","accent":"#1a4a8a"},"includeInReaderExport":false}})",
       "The World theme uses an unsupported version, preset or font."},
      {"positional moment of five", value_error<BoardMoment>, R"([null,null,"m","n",{"kind":"day","day":1}])",
       ""},
      {"positional moment of four", value_error<BoardMoment>, R"([null,null,"m","n"])",
       "invalid length 4, expected struct BoardMoment with 11 elements"},
      {"positional moment of twelve", value_error<BoardMoment>,
       R"([null,null,"m","n",{"kind":"day","day":1},[],[],[],[],null,null,1])",
       "invalid length 12, expected fewer elements in array"},
  });
}

// The step that ends every board read: the board read is kept as it stands once the checks
// accept it, and a refused board gives the check's own message, whichever road read it.
TEST(BoardWireRecords, AReadBoardIsKeptOnlyOnceItsChecksAcceptIt) {
  // Reads a board with its optional pan, zoom and entity id set, so that the comparison below
  // would notice if the final step dropped or altered one of them.
  WorldBoard read = value_read<WorldBoard>(board(R"(,"pan":[10,-2.5],"zoom":2,"entityId":"e")"));
  // The copy has to be taken before the next line moves `read` away, since a moved-from board
  // can't be relied on to hold its old contents.
  const WorldBoard expected = read;
  Result<WorldBoard> kept = world_board_from_wire(std::move(read));
  // Stops the test here on a refusal, because the next line asks for a value that a failed result
  // doesn't have.
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(kept.value(), expected);

  // Built in memory rather than read, because a read would already run the checks and return an
  // error in place of a board.
  WorldBoard refused;
  refused.id = "b";
  refused.name = "n";
  // The group's geometry is left alone and its single member names a node that the board doesn't
  // have, as `nodes` is empty. The membership check is what refuses it.
  refused.groups.push_back(WorldBoardGroup{.id = "g", .name = "G", .node_ids = {"missing"}});
  const std::string message = "Canvas groups must have valid geometry and unique, acyclic membership.";
  // Hands over a temporary copy, since the function takes its board by move and `refused` is still
  // needed for the text below.
  EXPECT_EQ(world_board_from_wire(WorldBoard(refused)).error(), message);
  // Writing runs no such check, so the bad group ends up in the text and both roads get to refuse
  // it on the way back in.
  const std::string text = json::write_compact(refused);
  EXPECT_EQ(value_error<WorldBoard>(text), message);
  // `rfind` with position 0 can match nowhere but at the start, so this is a prefix test. The text
  // road may add where it stopped after the message, whereas the value road, compared in full
  // above, gives the bare message.
  EXPECT_EQ(text_error<WorldBoard>(text).rfind(message, 0), 0u);
}

// The text road sees the characters themselves, so it can notice a repeated key and name a line
// and column. It also stops at the first surplus element, where the value road counts the whole
// array first.
TEST(BoardWireRecords, TheTextRoadRefusesRepeatedKeysAndLongPairs) {
  // The first `pan` is null and would be fine alone, yet it counts as given, so the second is a
  // duplicate. The column is that of the second key's closing quote: the fixed fields and the
  // comma run to column 21, the first key covers 22 to 26, its null ends at 31, and the second key
  // covers 33 to 37.
  EXPECT_EQ(text_error<WorldBoard>(board(R"(,"pan":null,"pan":[1,2])")),
            "duplicate field `pan` at line 1 column 37");
  // Two numbers fill the pair, so the text road wants the closing bracket and stops at the third
  // number: the bracket is at column 28 and the numbers at 29, 31 and 33. For the same board the
  // value road reports `invalid length 3`.
  EXPECT_EQ(text_error<WorldBoard>(board(R"(,"pan":[1,2,3])")), "trailing characters at line 1 column 33");
  // The same rule holds for a moment's optional part: null twice over is still a repeat. The
  // second key covers columns 18 to 27.
  EXPECT_EQ(text_error<BoardMoment>(R"({"identity":null,"identity":null})"),
            "duplicate field `identity` at line 1 column 27");
  // A port is a word or a one-key object, so the text road gives up on the first character of the
  // number, at column 42, without naming the type it met.
  EXPECT_EQ(text_error<WorldBoardEdge>(R"({"id":"e","from":"a","to":"b","fromPort":1})"),
            "expected value at line 1 column 42");
  // The control for the cases around it: the same edge without a port is accepted, so the refusals
  // come from the port's value.
  EXPECT_EQ(value_error<WorldBoardEdge>(R"({"id":"e","from":"a","to":"b"})"), "");
  // The same text is valid JSON, so it parses here, and the refusal comes later, when the record
  // is read from the parsed value. By then the number is known as an integer, which is why the
  // message names its type and has no column.
  auto v = json::parse(R"({"id":"e","from":"a","to":"b","fromPort":1})");
  EXPECT_EQ(json::read_value<WorldBoardEdge>(*v).error(),
            "invalid type: integer `1`, expected string or map");
}

// What the text road alone says: literals that are not null, enumerations that are not a word
// or a one-key object, arrays one element too long, and input that ends inside a record.
TEST(BoardWireRecords, TheTextRoadsOwnMessages) {
  // The four required fields of a node, so that the fault added after them is the one reported.
  // With the brace in front they end at column 35, which the column in the first case depends on.
  const std::string n = R"("id":"n","kind":"note","x":0,"y":0)";
  // The columns show how far the reader got. With `nul`, the three letters lie at 46 to 48 and the
  // error is at 49, the brace found where the last letter should be. An array that is too long is
  // reported at the first character of the surplus element: an origin has five fields, each empty
  // text with its comma takes three characters, and the sixth starts at 17. A comma after a full
  // array gives another message, `trailing comma`, placed at the closing bracket. Input that ends
  // early is reported at its last character.
  testing::run_cases({
      {"node origin nul", text_error<WorldBoardNode>, "{" + n + R"(,"origin":nul})",
       "expected ident at line 1 column 49"},
      {"node experience ending in n", text_error<WorldBoardNode>, R"({"experience":n)",
       "EOF while parsing a value at line 1 column 15"},
      {"node kind null", text_error<WorldBoardNode>, R"({"id":"n","kind":null})",
       "expected value at line 1 column 18"},
      {"node kind of two words", text_error<WorldBoardNode>,
       R"({"id":"n","kind":{"junction":null,"note":null}})", "expected value at line 1 column 33"},
      {"node of 22 and a comma", text_error<WorldBoardNode>,
       R"([null,"n","note",0,0,"","","",null,null,null,"",null,[],"","","",null,null,null,false,false,])",
       "trailing comma at line 1 column 93"},
      {"origin of six", text_error<WorldNoteOrigin>, R"(["","","","","",""])",
       "trailing characters at line 1 column 17"},
      {"node experience of six", text_error<CanvasNodeExperience>, "[null,null,null,null,null,null]",
       "trailing characters at line 1 column 27"},
      {"node experience board twice", text_error<CanvasNodeExperience>, R"({"boardId":"a","boardId":"b"})",
       "duplicate field `boardId` at line 1 column 24"},
      {"ground of five", text_error<WorldBoardGround>, R"(["grid","a","b","c","d"])",
       "trailing characters at line 1 column 21"},
      {"edge bend of three", text_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","bend":[1,2,3]})",
       "trailing characters at line 1 column 43"},
      {"edge kind null", text_error<WorldBoardEdge>, R"({"id":"e","from":"a","to":"b","kind":null})",
       "expected value at line 1 column 38"},
      {"edge arrows true", text_error<WorldBoardEdgeAppearance>, R"({"arrows":true})",
       "expected value at line 1 column 11"},
      {"edge arrows of an open object", text_error<WorldBoardEdgeAppearance>, R"({"arrows":{"end":null)",
       "EOF while parsing an object at line 1 column 21"},
  });
}

// Goes further into the nested records, mostly one level down from the board, and then into the
// forms an enumeration may take when it is read from a parsed value.
TEST(BoardWireRecords, CanvasLayersGroundsAndLooksByTheirTables) {
  // Strict and lenient records sit side by side here. A canvas source refuses an extra `note`,
  // while a ground accepts `opacity` and `extra`, and a stroke with an `extra` key is refused for
  // its absent `points` instead. Shape is checked apart from range or vocabulary: a crop zoom of 9
  // and a ground kind of `marble` both pass. An error in a nested record or list element comes up
  // unchanged, with no path: in the list of three edges the first two read well and the third
  // gives plain `missing field` for its `to`.
  testing::run_cases({
      {"node experience of a text first", value_error<CanvasNodeExperience>, R"(["room-a"])",
       "invalid type: string \"room-a\", expected struct CanvasSourceReference"},
      {"node experience of a board", value_error<CanvasNodeExperience>, R"([null,"room-b"])", ""},
      {"node pinned yes", value_error<CanvasNodeExperience>, R"({"pinned":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"crop of two", value_error<CanvasNodeExperience>, R"({"crop":[10,20]})",
       "invalid length 2, expected struct CanvasImageCrop with 3 elements"},
      {"crop zoom unbounded", value_error<CanvasNodeExperience>, R"({"crop":{"x":5,"y":5,"zoom":9}})", ""},
      {"source without node", value_error<CanvasSourceReference>, R"({"boardId":"room-a"})",
       "missing field `nodeId`"},
      {"source without board", value_error<CanvasSourceReference>, R"({"nodeId":"card-a"})",
       "missing field `boardId`"},
      {"source with a note", value_error<CanvasSourceReference>, R"({"boardId":"a","nodeId":"c","note":"x"})",
       "unknown field `note`, expected `boardId` or `nodeId`"},
      {"source of one", value_error<CanvasSourceReference>, R"(["a"])",
       "invalid length 1, expected struct CanvasSourceReference with 2 elements"},
      {"scene by position", value_error<CanvasBoardExperience>, R"({"scene":["book-1","sec-4"]})", ""},
      {"scene without section", value_error<BoardScene>, R"({"bookId":"book-1"})",
       "missing field `sectionId`"},
      {"scene of three", value_error<BoardScene>, R"(["a","b","c"])",
       "invalid length 3, expected fewer elements in array"},
      {"identity palette a text", value_error<BoardVisualIdentity>,
       R"({"font":"f","accent":"a","palette":"#fff","texture":"t"})",
       "invalid type: string \"#fff\", expected a sequence"},
      {"identity without texture", value_error<BoardVisualIdentity>,
       R"({"font":"f","accent":"#112233","palette":[]})", "missing field `texture`"},
      {"identity of two", value_error<BoardVisualIdentity>, R"(["Serif","#000"])",
       "invalid length 2, expected struct BoardVisualIdentity with 5 elements"},
      {"identity ambience a number", value_error<BoardVisualIdentity>,
       R"(["Serif","#000",["#111"],"paper",1])", "invalid type: integer `1`, expected a string"},
      {"moment entities a map", value_error<BoardMoment>,
       R"({"id":"m","name":"n","basis":{"kind":"day","day":1},"entities":{}})",
       "invalid type: map, expected a sequence"},
      {"ground of its kind", value_error<WorldBoardGround>, R"({"kind":"marble"})", ""},
      {"ground tint by position", value_error<WorldBoardGround>, R"(["tint","#223344"])", ""},
      {"ground with others", value_error<WorldBoardGround>,
       R"({"kind":"grid","opacity":0.5,"extra":{"a":[1,2]}})", ""},
      {"ground image null", value_error<WorldBoardGround>, R"({"kind":"image","image":null})",
       "invalid type: null, expected a string"},
      {"ground of five", value_error<WorldBoardGround>, R"(["grid","a","b","c","d"])",
       "invalid length 5, expected fewer elements in array"},
      {"ground a number first", value_error<WorldBoardGround>, "[1]",
       "invalid type: integer `1`, expected a string"},
      {"board ground a word", value_error<WorldBoard>, R"({"id":"b","name":"n","ground":"cork"})",
       "invalid type: string \"cork\", expected struct WorldBoardGround"},
      {"edge list failing at its third", value_error<std::vector<WorldBoardEdge>>,
       R"([{"id":"e","from":"a","to":"b"},{"id":"f","from":"a","to":"b"},{"id":"g","from":"a"}])",
       "missing field `to`"},
      {"edge appearance without weight", value_error<WorldBoardEdgeAppearance>,
       R"({"arrows":"end","pattern":"dashed","tone":"teal"})", "missing field `weight`"},
      {"edge appearance of five", value_error<WorldBoardEdgeAppearance>,
       R"(["both","dotted","auto","fine","x"])", "invalid length 5, expected fewer elements in array"},
      {"edge arrows a one-key map", value_error<WorldBoardEdgeAppearance>,
       R"({"arrows":{"end":null},"pattern":"dashed","tone":"teal","weight":"bold"})", ""},
      {"group collapsed 1", value_error<WorldBoardGroup>,
       R"({"id":"g","name":"n","x":1,"y":2,"collapsed":1})", "invalid type: integer `1`, expected a boolean"},
      {"stroke of four", value_error<WorldBoardStroke>, R"(["s","n","#000000",1])",
       "invalid length 4, expected struct WorldBoardStroke with 5 elements"},
      {"stroke of six", value_error<WorldBoardStroke>, R"(["s","n","#000000",1,[[0,0]],2])",
       "invalid length 6, expected fewer elements in array"},
      {"stroke point of one", value_error<WorldBoardStroke>, R"(["s","n","#000000",1,[[0]]])",
       "invalid length 1, expected an array of length 2"},
      {"stroke point of three", value_error<WorldBoardStroke>, R"(["s","n","#000000",1,[[0,0,0]]])",
       "invalid length 3, expected fewer elements in array"},
      {"stroke point a number", value_error<WorldBoardStroke>, R"(["s","n","#000000",1,[0]])",
       "invalid type: integer `0`, expected an array of length 2"},
      {"stroke colour a number", value_error<WorldBoardStroke>, R"({"id":"s","name":"n","color":1})",
       "invalid type: integer `1`, expected a string"},
      {"stroke without points", value_error<WorldBoardStroke>,
       R"({"width":1,"id":"s","name":"n","color":"#000000","extra":[1]})", "missing field `points`"},
      {"boards holding null", value_error<std::vector<WorldBoard>>, "[null]",
       "invalid type: null, expected struct BoardWire"},
  });
  // From a value only: an enumeration is a word or a map of one key whose value is null.
  const auto value_only = [](std::string_view text) {
    // Parsing comes first and has to succeed, so whatever message comes back is from the value
    // road. The appearances given to this helper also lack their other three required fields, yet
    // the arrows are what is reported: a bad value ends the read before absent fields are looked
    // for.
    auto r = json::read_value<WorldBoardEdgeAppearance>(json::parse(text).value());
    return r ? std::string() : r.error();
  };
  // Both keys are valid words with null values, so it is their number alone that is refused. An
  // empty map, in the next check, gives the same message.
  EXPECT_EQ(value_only(R"({"arrows":{"end":null,"none":null}})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_only(R"({"arrows":{}})"), "invalid value: map, expected map with a single key");
  // One key and a valid word, so the map itself passes and its value is judged next. The word
  // carries no data, and null is the one value accepted beside it, as `{"end":null}` shows in the
  // cases above.
  EXPECT_EQ(value_only(R"({"arrows":{"end":1}})"), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(value_only(R"({"arrows":true})"), "invalid type: boolean `true`, expected string or map");
}

// Pins the written form byte for byte: the order of keys, which empty values are left out and how
// numbers look. The input comes in other orders or by position, so the order seen in the output is
// the writer's own.
TEST(BoardWireRecords, AreWrittenInTheStoredOrderWithTheirOmissions) {
  // `tag` is there for its type alone, so callers pass an empty record to choose what is read.
  // Taking it by value keeps `decltype(tag)` free of a reference, and `T` can then be used to
  // declare the record.
  const auto written = [](auto tag, const std::string& text) {
    using T = decltype(tag);
    const T record = value_read<T>(text);
    // Checks the record on its way through writing and reading as well, so that an omission in the
    // written form can't pass if it loses something.
    testing::expect_round_trip(record);
    return json::write_compact(record);
  };
  // An empty node list and an empty entity id are left out, as if they had not been given. Pan and
  // zoom are floating-point, so the integers 10 and 2 come out as `10.0` and `2.0`.
  EXPECT_EQ(written(WorldBoard{}, board(R"(,"nodes":[],"entityId":"","pan":[10,-2.5],"zoom":2)")),
            R"({"id":"b","name":"n","pan":[10.0,-2.5],"zoom":2.0})");
  // Being set is what counts for pan and zoom, not their value: zeros and a zoom of 1 are written.
  // The position decides the field, with four lists after the name, then pan, then zoom; the two
  // fields after those are absent and stay out.
  EXPECT_EQ(written(WorldBoard{}, R"([null,"b","n",[],[],[],[],[0,0],1])"),
            R"({"id":"b","name":"n","pan":[0.0,0.0],"zoom":1.0})");
  // Gives all eleven keys of a board, in an order unlike the written one, with nonempty lists so
  // that none is left out. The group, edge and stroke are valid ones, since the board's checks run
  // on this read too; the edge runs from the single node to itself.
  const std::string every_key =
      R"({"entityId":"e","ground":{"kind":"plain"},"zoom":1,"pan":[0,0],"edges":[{"id":"l","from":"a","to":"a"}],)"
      R"("nodes":[{"id":"a","kind":"note","x":0,"y":0}],"name":"n","id":"b",)"
      R"("groups":[{"id":"g","name":"G","x":0,"y":0}],"strokes":[{"id":"s","name":"S","color":"#000000","width":1,"points":[[0,0]]}],)"
      R"("experience":{}})";
  // Strokes and groups are written before the id, although in the positional form the id comes
  // straight after the experience. The two orders are separate, so one can't be worked out from
  // the other. The empty experience is still written as `{}`, because it was given.
  EXPECT_EQ(
      written(WorldBoard{}, every_key),
      R"({"experience":{},"strokes":[{"id":"s","name":"S","color":"#000000","width":1.0,"points":[[0.0,0.0]]}],)"
      R"("groups":[{"id":"g","name":"G","x":0.0,"y":0.0}],"id":"b","name":"n",)"
      R"("nodes":[{"id":"a","kind":"note","x":0.0,"y":0.0}],"edges":[{"id":"l","from":"a","to":"a"}],)"
      R"("pan":[0.0,0.0],"zoom":1.0,"ground":{"kind":"plain"},"entityId":"e"})");
  // The five leading nulls leave no trace in the output, and the fields after the two ends, absent
  // from the input, add none either.
  EXPECT_EQ(written(WorldBoardEdge{}, "[" + nulls(5) + R"("e","a","b"])"),
            R"({"id":"e","from":"a","to":"b"})");
  // The kind given is kept while the empty label is dropped, so an empty label and no label are
  // the same once written.
  EXPECT_EQ(written(WorldBoardEdge{}, R"({"id":"e","from":"a","to":"b","kind":"story","label":""})"),
            R"({"id":"e","from":"a","to":"b","kind":"story"})");
  EXPECT_EQ(written(WorldBoardBinding{}, R"({"kind":"pin","id":"p","bookId":""})"),
            R"({"kind":"pin","id":"p"})");
  // The empty third element holds the place so that the last text lands in `bookId`; it is then
  // left out of the result.
  EXPECT_EQ(written(WorldBoardBinding{}, R"(["section","s","","b"])"),
            R"({"kind":"section","id":"s","bookId":"b"})");
  // A ground's kind is free text, so any word will do, and the three fields after it may be absent
  // from the array.
  EXPECT_EQ(written(WorldBoardGround{}, R"(["k"])"), R"({"kind":"k"})");
  // Unlike the empty texts dropped above, an empty `studioMapId` is written, so for this field
  // empty and absent are told apart. The empty origin is kept in the same way. It was read before
  // `studioMapId` and is written after it.
  EXPECT_EQ(written(WorldBoardNode{}, R"({"id":"n","kind":"note","x":3,"y":0,"origin":{},"studioMapId":""})"),
            R"({"id":"n","kind":"note","x":3.0,"y":0.0,"studioMapId":"","origin":{}})");
  // A moment writes its nodes and edges even when the input has none, where a board leaves an
  // empty node list out. The basis puts its kind first whatever order it was read in, and its day
  // stays an integer, `3` and not `3.0`.
  EXPECT_EQ(written(BoardMoment{}, R"({"id":"m","name":"n","basis":{"day":3,"kind":"day"}})"),
            R"({"id":"m","name":"n","basis":{"kind":"day","day":3},"nodes":[],"edges":[]})");
  // The empty entity list was given, so it is written; in the case above it was absent and no key
  // appears. Merging empty with absent here would lose that difference.
  EXPECT_EQ(
      written(BoardMoment{}, R"({"id":"m","name":"n","entities":[],"basis":{"kind":"event","eventId":"e"}})"),
      R"({"entities":[],"id":"m","name":"n","basis":{"kind":"event","eventId":"e"},"nodes":[],"edges":[]})");
  // All the fields of this layer are optional, so an empty array is a whole record. It is written
  // as an object, since the positional form is one for reading.
  EXPECT_EQ(written(CanvasBoardExperience{}, "[]"), "{}");
  // The value form holds the same keys, in byte order.
  EXPECT_EQ(json::write_compact(json::to_value(value_read<WorldBoard>(board(R"(,"nodes":[],"zoom":1)")))),
            R"({"id":"b","name":"n","zoom":1.0})");
}

}  // namespace
}  // namespace sorvel::model
