// The records of boards, rooms, knowledge, maps, reviews, the bible, the calendar, systems,
// tracks and reading anchors as a command argument reads them: the edge of each record's key
// table (null, a wrong kind, a short or long positional form, a key in the wrong case), on the
// value road and, through `value_error`, the text road alike.
#include <limits>

#include "model/bible/bible.hpp"
#include "model/book/enums.hpp"
#include "model/reading/reading.hpp"
#include "model/series/member_rows.hpp"
#include "model/world/boards/board_records.hpp"
#include "model/world/building/wiki_layouts.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/player_labels.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/maps/atlas_map.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/world.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;

// The value road alone, where the text road reads by its own rule: an enumeration there is a
// string or a map by the look of its first byte ("expected value" otherwise), and keys come in
// the order of the text rather than in byte order.
template <class T>
std::string value_only(std::string_view text) {
  // The text is turned into a value first, so the record reader below works on a finished tree and
  // does not see the text or the order in which its keys were written.
  auto v = json::parse(text);
  // The prefix keeps a broken fixture apart from a refusal by the record reader: a mistyped JSON
  // text gives "parse: ..." and cannot match a row that expects a reader's message.
  if (!v) return "parse: " + v.error();
  auto r = json::read_value<T>(v.value());
  // Success becomes an empty string, so a table row needs a single text to say either "accepted"
  // or exactly which refusal it expects.
  return r ? std::string() : r.error();
}

// The four keys a board node cannot do without, left without braces so that members can be added
// behind them. A row that tests one of these four keys writes out its whole object instead, since
// adding the key again would make it appear twice.
const std::string kNode = R"("id":"n","kind":"note","x":0,"y":0)";
// The addition is pasted in as it stands and must begin with a comma: `,"shape":7` gives
// `{"id":"n","kind":"note","x":0,"y":0,"shape":7}`.
std::string node(const std::string& more) { return "{" + kNode + more + "}"; }
// An edge needs its id and its two ends; kind, route, ports, bend and appearance may all be
// missing, as the first row of the edge table shows.
const std::string kEdge = R"("id":"e","from":"a","to":"b")";
// Works like `node` above: an empty addition closes the object at once and gives the smallest edge
// that reads.
std::string edge(const std::string& more) { return "{" + kEdge + more + "}"; }

// An enumeration may be a word or an object with that word as its one key and null as its value,
// so `{"diamond":null}` reads, while 1 in place of null, no key or two keys are refused. Position
// 0 of a node is its experience, which may be missing; `[]` therefore reports length 1, the
// position of the id. A node skips a key it does not know, such as `ID`, but its experience
// refuses `BoardId`. On the value road keys come in byte order, so the bad `color` is reported
// before the bad `x`. Crop numbers are read without a range check.
TEST(RecordEdgeCases, NodesAndTheirParts) {
  testing::run_cases({
      {"kind Note", value_error<WorldBoardNode>, R"({"id":"n","kind":"Note","x":0,"y":0})",
       "unknown variant `Note`, expected one of `note`, `entity`, `image`, `swatch`, `sample`, `junction`"},
      {"kind null", value_only<WorldBoardNode>, R"({"id":"n","kind":null,"x":0,"y":0})",
       "invalid type: null, expected string or map"},
      {"without id and kind", value_error<WorldBoardNode>, R"({"x":0,"y":0})", "missing field `id`"},
      {"without y", value_error<WorldBoardNode>, R"({"id":"n","kind":"note","x":0})", "missing field `y`"},
      {"shape circle", value_error<WorldBoardNode>, node(R"(,"shape":"circle")"),
       "unknown variant `circle`, expected one of `rectangle`, `ellipse`, `diamond`"},
      {"shape as a map", value_error<WorldBoardNode>, node(R"(,"shape":{"diamond":null})"), ""},
      {"shape as a map of one", value_error<WorldBoardNode>, node(R"(,"shape":{"diamond":1})"),
       "invalid type: integer `1`, expected unit"},
      {"shape as a map of two", value_only<WorldBoardNode>,
       node(R"(,"shape":{"diamond":null,"ellipse":null})"),
       "invalid value: map, expected map with a single key"},
      {"shape as an empty map", value_only<WorldBoardNode>, node(R"(,"shape":{})"),
       "invalid value: map, expected map with a single key"},
      {"shape 7", value_only<WorldBoardNode>, node(R"(,"shape":7)"),
       "invalid type: integer `7`, expected string or map"},
      {"x true", value_error<WorldBoardNode>, R"({"id":"n","kind":"note","x":true,"y":0})",
       "invalid type: boolean `true`, expected f64"},
      {"palette second a number", value_error<WorldBoardNode>, node(R"(,"palette":["#000000",3])"),
       "invalid type: integer `3`, expected a string"},
      {"inbox 1", value_error<WorldBoardNode>, node(R"(,"inbox":1)"),
       "invalid type: integer `1`, expected a boolean"},
      {"bad color before bad x", value_only<WorldBoardNode>,
       R"({"id":"n","kind":"note","x":"a","y":0,"color":5})", "invalid type: integer `5`, expected a string"},
      {"ID in capitals skipped", value_error<WorldBoardNode>, node(R"(,"ID":5)"), ""},
      {"positional beginning with the id", value_error<WorldBoardNode>, R"(["n","note",0,0])",
       "invalid type: string \"n\", expected struct CanvasNodeExperience"},
      {"positional without its last number", value_error<WorldBoardNode>, R"([null,"n","note",0])",
       "invalid length 4, expected struct WorldBoardNode with 22 elements"},
      {"empty positional", value_error<WorldBoardNode>, "[]",
       "invalid length 1, expected struct WorldBoardNode with 22 elements"},
      {"node as a text", value_error<WorldBoardNode>, R"("n")",
       "invalid type: string \"n\", expected struct WorldBoardNode"},
      {"binding as a text", value_error<WorldBoardNode>, node(R"(,"binding":"b")"),
       "invalid type: string \"b\", expected struct WorldBoardBinding"},
      {"origin as a number", value_error<WorldBoardNode>, node(R"(,"origin":1)"),
       "invalid type: integer `1`, expected struct WorldNoteOrigin"},
      {"experience as true", value_error<WorldBoardNode>, node(R"(,"experience":true)"),
       "invalid type: boolean `true`, expected struct CanvasNodeExperience"},

      {"experience of nulls", value_error<CanvasNodeExperience>,
       R"({"sourceReference":null,"boardId":null,"profileId":null,"pinned":null,"crop":null})", ""},
      {"experience key in another case", value_error<CanvasNodeExperience>, R"({"BoardId":"b"})",
       "unknown field `BoardId`, expected one of `sourceReference`, `boardId`, `profileId`, `pinned`, "
       "`crop`"},
      {"experience of six", value_error<CanvasNodeExperience>, R"([null,null,null,null,null,null])",
       "invalid length 6, expected fewer elements in array"},
      {"experience of null and a text", value_error<CanvasNodeExperience>, R"([null,"b"])", ""},
      {"pinned as a text", value_error<CanvasNodeExperience>, R"({"pinned":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"crop as a text", value_error<CanvasNodeExperience>, R"({"crop":"c"})",
       "invalid type: string \"c\", expected struct CanvasImageCrop"},
      {"source as a number", value_error<CanvasNodeExperience>, R"({"sourceReference":1})",
       "invalid type: integer `1`, expected struct CanvasSourceReference"},
      {"crop out of every range", value_error<CanvasImageCrop>, R"({"x":-500,"y":0,"zoom":99})", ""},
      {"crop without x", value_error<CanvasImageCrop>, R"({"y":0,"zoom":1})", "missing field `x`"},
      {"crop x null", value_error<CanvasImageCrop>, R"({"x":null,"y":0,"zoom":1})",
       "invalid type: null, expected f64"},
      {"crop x as a text", value_error<CanvasImageCrop>, R"({"x":"1","y":0,"zoom":1})",
       "invalid type: string \"1\", expected f64"},
      {"crop of two", value_error<CanvasImageCrop>, "[1,2]",
       "invalid length 2, expected struct CanvasImageCrop with 3 elements"},
      {"crop of four", value_error<CanvasImageCrop>, "[1,2,3,4]",
       "invalid length 4, expected fewer elements in array"},
      {"crop with an angle", value_error<CanvasImageCrop>, R"({"angle":1,"x":1,"y":1,"zoom":1})",
       "unknown field `angle`, expected one of `x`, `y`, `zoom`"},
      {"source without node", value_error<CanvasSourceReference>, R"({"boardId":"b"})",
       "missing field `nodeId`"},
      {"source empty", value_error<CanvasSourceReference>, "{}", "missing field `boardId`"},
      {"source of one", value_error<CanvasSourceReference>, R"(["b"])",
       "invalid length 1, expected struct CanvasSourceReference with 2 elements"},
      {"source with a third key", value_error<CanvasSourceReference>, R"({"boardId":"b","nodeId":"n","x":1})",
       "unknown field `x`, expected `boardId` or `nodeId`"},
      {"origin with a map skipped", value_error<WorldNoteOrigin>, R"({"surface":"s","z":{"a":[1]}})", ""},
      {"origin book null", value_error<WorldNoteOrigin>, R"({"bookId":null})",
       "invalid type: null, expected a string"},
      {"origin of two", value_error<WorldNoteOrigin>, R"(["b","s"])", ""},
      {"origin of six", value_error<WorldNoteOrigin>, R"(["","","","","",""])",
       "invalid length 6, expected fewer elements in array"},
      {"origin as a boolean", value_error<WorldNoteOrigin>, "true",
       "invalid type: boolean `true`, expected struct WorldNoteOrigin"},
      {"binding pin", value_error<WorldBoardBinding>, R"({"kind":"pin","id":"p","mapId":"m"})", ""},
      {"binding kind as a map", value_error<WorldBoardBinding>, R"({"kind":{"pin":null},"id":"p"})", ""},
      {"binding kind map of 1", value_error<WorldBoardBinding>, R"({"kind":{"pin":1},"id":"p"})",
       "invalid type: integer `1`, expected unit"},
      {"binding kind empty map", value_only<WorldBoardBinding>, R"({"kind":{},"id":"p"})",
       "invalid value: map, expected map with a single key"},
      {"binding kind Pin", value_error<WorldBoardBinding>, R"({"kind":"Pin","id":"p"})",
       "unknown variant `Pin`, expected one of `entity`, `pin`, `event`, `section`"},
      {"binding kind 3", value_only<WorldBoardBinding>, R"({"kind":3,"id":"p"})",
       "invalid type: integer `3`, expected string or map"},
      {"binding kind null", value_only<WorldBoardBinding>, R"({"kind":null,"id":"p"})",
       "invalid type: null, expected string or map"},
      {"binding without kind", value_error<WorldBoardBinding>, R"({"id":"p"})", "missing field `kind`"},
      {"binding without id", value_error<WorldBoardBinding>, R"({"kind":"pin","extra":1})",
       "missing field `id`"},
      {"binding of two", value_error<WorldBoardBinding>, R"(["pin","p"])", ""},
      {"binding of one", value_error<WorldBoardBinding>, R"(["pin"])",
       "invalid length 1, expected struct WorldBoardBinding with 4 elements"},
      {"binding of five", value_error<WorldBoardBinding>, R"(["pin","p","","",""])",
       "invalid length 5, expected fewer elements in array"},
  });
}

// The first five positions of an edge may be missing, so `[]` reports length 5, where the id
// belongs. A bend is exactly two numbers: none gives length 0, three gives length 3, and `["a"]`
// fails on the kind of its first element before the missing second one matters. Null means no
// bend, but it is refused for the edge's kind, which may be left out and not nulled. The edge
// skips an unknown `color`, whereas its appearance refuses one. A group that names itself is read:
// these readers judge shape, not what the ids refer to.
TEST(RecordEdgeCases, EdgesStrokesAndGroups) {
  testing::run_cases({
      {"edge of its ends", value_error<WorldBoardEdge>, edge(""), ""},
      {"edge without to", value_error<WorldBoardEdge>, R"({"id":"e","from":"a"})", "missing field `to`"},
      {"edge empty", value_error<WorldBoardEdge>, "{}", "missing field `id`"},
      {"edge color skipped", value_error<WorldBoardEdge>, edge(R"(,"color":1)"), ""},
      {"appearance color refused", value_error<WorldBoardEdge>,
       edge(R"(,"appearance":{"color":1,"arrows":"none","pattern":"solid","tone":"auto","weight":"fine"})"),
       "unknown field `color`, expected one of `arrows`, `pattern`, `tone`, `weight`"},
      {"bend of three", value_error<WorldBoardEdge>, edge(R"(,"bend":[1,2,3])"),
       "invalid length 3, expected fewer elements in array"},
      {"bend empty", value_error<WorldBoardEdge>, edge(R"(,"bend":[])"),
       "invalid length 0, expected an array of length 2"},
      {"bend of a text", value_error<WorldBoardEdge>, edge(R"(,"bend":["a"])"),
       "invalid type: string \"a\", expected f64"},
      {"bend null", value_error<WorldBoardEdge>, edge(R"(,"bend":null)"), ""},
      {"kind null", value_only<WorldBoardEdge>, edge(R"(,"kind":null)"),
       "invalid type: null, expected string or map"},
      {"route zigzag", value_error<WorldBoardEdge>, edge(R"(,"route":"zigzag")"),
       "unknown variant `zigzag`, expected one of `curved`, `straight`, `elbow`"},
      {"port Top", value_error<WorldBoardEdge>, edge(R"(,"fromPort":"Top")"),
       "unknown variant `Top`, expected one of `top`, `right`, `bottom`, `left`"},
      {"appearance as a text", value_error<WorldBoardEdge>, edge(R"(,"appearance":"bold")"),
       "invalid type: string \"bold\", expected struct WorldBoardEdgeAppearance"},
      {"appearance empty", value_error<WorldBoardEdge>, edge(R"(,"appearance":{})"),
       "missing field `arrows`"},
      {"appearance of three", value_error<WorldBoardEdge>,
       edge(R"(,"appearance":{"arrows":"none","pattern":"solid","tone":"auto"})"), "missing field `weight`"},
      {"appearance member null", value_only<WorldBoardEdge>,
       edge(R"(,"appearance":{"arrows":null,"pattern":"solid","tone":"auto","weight":"fine"})"),
       "invalid type: null, expected string or map"},
      {"appearance positional of three", value_error<WorldBoardEdge>,
       edge(R"(,"appearance":["none","solid","auto"])"),
       "invalid length 3, expected struct WorldBoardEdgeAppearance with 4 elements"},
      {"appearance positional of five", value_error<WorldBoardEdge>,
       edge(R"(,"appearance":["none","solid","auto","fine","x"])"),
       "invalid length 5, expected fewer elements in array"},
      {"positional edge of an empty array", value_error<WorldBoardEdge>, "[]",
       "invalid length 5, expected struct WorldBoardEdge with 12 elements"},
      {"positional edge of one text", value_error<WorldBoardEdge>, R"(["a"])",
       "invalid type: string \"a\", expected struct WorldBoardEdgeAppearance"},

      {"stroke", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":2,"points":[[0,0],[10.5,-3]]})", ""},
      {"stroke without points", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":2,"points":[]})", ""},
      {"stroke without width and points", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c"})", "missing field `width`"},
      {"stroke width a text", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":"2","points":[]})",
       "invalid type: string \"2\", expected f64"},
      {"stroke point of one", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":2,"points":[[1]]})",
       "invalid length 1, expected an array of length 2"},
      {"stroke point of three", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":2,"points":[[1,2,3]]})",
       "invalid length 3, expected fewer elements in array"},
      {"stroke point a number", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":2,"points":[1]})",
       "invalid type: integer `1`, expected an array of length 2"},
      {"stroke of four", value_error<WorldBoardStroke>, R"(["s","n","c",2])",
       "invalid length 4, expected struct WorldBoardStroke with 5 elements"},
      {"stroke of six", value_error<WorldBoardStroke>, R"(["s","n","c",2,[],1])",
       "invalid length 6, expected fewer elements in array"},
      {"stroke with a layer", value_error<WorldBoardStroke>,
       R"({"id":"s","layer":1,"name":"n","color":"c","width":2,"points":[]})", ""},
      {"group collapsed null", value_error<WorldBoardGroup>,
       R"({"id":"g","name":"n","x":0,"y":0,"collapsed":null})", "invalid type: null, expected a boolean"},
      {"group nodeIds null", value_error<WorldBoardGroup>,
       R"({"id":"g","name":"n","x":0,"y":0,"nodeIds":null})", "invalid type: null, expected a sequence"},
      {"group of four", value_error<WorldBoardGroup>, R"(["g","n",0,0])", ""},
      {"group without x and y", value_error<WorldBoardGroup>, R"({"id":"g","name":"n"})",
       "missing field `x`"},
      {"group naming itself", value_error<WorldBoardGroup>,
       R"({"id":"g","name":"n","x":0,"y":0,"groupIds":["g"]})", ""},
  });
}

// A moment begins with identity and entities, both of which may be missing, so `[]`, `[null]` and
// `[null,null]` all report length 2, the position of the id; a third element moves the report to
// 3, the name. A room has six members with none required: `["v","p"]` reads, and seven elements
// are too many even when they are null. Rooms refuse an unknown key even with null as its value,
// grounds skip theirs. In `{"title":1}` the unknown key is reported although the required font is
// missing as well.
TEST(RecordEdgeCases, BoardsMomentsAndRooms) {
  testing::run_cases({
      {"moments second a number", value_error<CanvasBoardExperience>,
       R"({"moments":[{"id":"m","name":"n","basis":{"kind":"day","day":1}},5]})",
       "invalid type: integer `5`, expected struct BoardMoment"},
      {"moment without basis", value_error<BoardMoment>, R"({"id":"m","name":"n"})", "missing field `basis`"},
      {"moment entities a map", value_error<BoardMoment>,
       R"({"id":"m","name":"n","basis":{"kind":"day","day":1},"entities":{}})",
       "invalid type: map, expected a sequence"},
      {"moment basis a text", value_error<BoardMoment>, R"({"id":"m","name":"n","basis":"day"})",
       "invalid type: string \"day\", expected internally tagged enum KnowledgeBasis"},
      {"moment of two", value_error<BoardMoment>, R"([null,null])",
       "invalid length 2, expected struct BoardMoment with 11 elements"},
      {"moment of none", value_error<BoardMoment>, "[]",
       "invalid length 2, expected struct BoardMoment with 11 elements"},
      {"moment of its identity", value_error<BoardMoment>, "[null]",
       "invalid length 2, expected struct BoardMoment with 11 elements"},
      {"moment of three", value_error<BoardMoment>, R"([null,null,"m"])",
       "invalid length 3, expected struct BoardMoment with 11 elements"},
      {"moment as a number", value_error<BoardMoment>, "1",
       "invalid type: integer `1`, expected struct BoardMoment"},
      {"room of seven", value_error<CanvasBoardExperience>, "[null,null,null,null,null,[],null]",
       "invalid length 7, expected fewer elements in array"},
      {"room of two texts", value_error<CanvasBoardExperience>, R"(["v","p"])", ""},
      {"room Scene", value_error<CanvasBoardExperience>, R"({"Scene":null})",
       "unknown field `Scene`, expected one of `variantGroupId`, `parentBoardId`, `scene`, `atmosphere`, "
       "`identity`, `moments`"},
      {"room parts null", value_error<CanvasBoardExperience>,
       R"({"scene":null,"identity":null,"atmosphere":null})", ""},
      {"room scene as a text", value_error<CanvasBoardExperience>, R"({"scene":"s"})",
       "invalid type: string \"s\", expected struct BoardScene"},
      {"room identity as a text", value_error<CanvasBoardExperience>, R"({"identity":"i"})",
       "invalid type: string \"i\", expected struct BoardVisualIdentity"},
      {"room as a number", value_error<CanvasBoardExperience>, "1",
       "invalid type: integer `1`, expected struct CanvasBoardExperience"},
      {"scene of its book", value_error<BoardScene>, R"({"bookId":"b"})", "missing field `sectionId`"},
      {"scene empty", value_error<BoardScene>, "{}", "missing field `bookId`"},
      {"scene book null", value_error<BoardScene>, R"({"bookId":null,"sectionId":"s"})",
       "invalid type: null, expected a string"},
      {"scene of one", value_error<BoardScene>, R"(["b"])",
       "invalid length 1, expected struct BoardScene with 2 elements"},
      {"scene of three", value_error<BoardScene>, R"(["b","s","t"])",
       "invalid length 3, expected fewer elements in array"},
      {"identity palette of a number", value_error<BoardVisualIdentity>,
       R"(["humanist","#000000",[1],"none"])", "invalid type: integer `1`, expected a string"},
      {"identity without texture", value_error<BoardVisualIdentity>,
       R"({"font":"humanist","accent":"#000000","palette":[]})", "missing field `texture`"},
      {"identity with a title", value_error<BoardVisualIdentity>, R"({"title":1})",
       "unknown field `title`, expected one of `font`, `accent`, `palette`, `texture`, `ambienceUrl`"},
      {"ground with a map skipped", value_error<WorldBoardGround>, R"({"kind":"k","z":{"a":1}})", ""},
      {"ground color null", value_error<WorldBoardGround>, R"({"kind":"k","color":null})",
       "invalid type: null, expected a string"},
      {"ground kind empty", value_error<WorldBoardGround>, R"({"kind":""})", ""},
      {"ground of one", value_error<WorldBoardGround>, R"(["k"])", ""},
      {"ground of five", value_error<WorldBoardGround>, R"(["k","","","",""])",
       "invalid length 5, expected fewer elements in array"},
      {"ground as a boolean", value_error<WorldBoardGround>, "false",
       "invalid type: boolean `false`, expected struct WorldBoardGround"},
  });
}

// Besides the record itself this covers its parts. A basis may be positional with its kind first,
// yet `[]` is answered with the missing `kind` and not with a length. Both members of evidence may
// be missing, so `[]`, `[null]` and `[null,null]` all read, but null in place of the whole
// evidence is refused. Its first position wants a string and its second a passage, which is why
// `[null,"p"]` fails on the text.
TEST(RecordEdgeCases, KnowledgeRecords) {
  // The six required keys, without braces. `truth` and `characterId` are left out so that a row
  // can add them; rows that change one of the six spell out the whole record.
  const std::string rec = R"("id":"k","kind":"knowledge","propositionId":"p","action":"learn",)"
                          R"("basis":{"kind":"day","day":1},"evidence":{})";
  // The array order is id, kind, truth, proposition, action, character, basis, evidence. Truth (2)
  // and character (5) may be missing, so the reported length jumps over them: two elements give 3,
  // five give 6, and seven give 7 because evidence at position 7 is required. Nine elements are
  // one too many and are reported with their own count.
  testing::run_cases({
      {"record of its six", value_error<KnowledgeRecord>, "{" + rec + "}", ""},
      {"record with nulls", value_error<KnowledgeRecord>, "{" + rec + R"(,"truth":null,"characterId":null})",
       ""},
      {"record truth true", value_only<KnowledgeRecord>, "{" + rec + R"(,"truth":true})",
       "invalid type: boolean `true`, expected string or map"},
      {"record kind Belief", value_error<KnowledgeRecord>,
       R"({"id":"k","kind":"Belief","propositionId":"p","action":"learn","basis":{"kind":"day","day":1},"evidence":{}})",
       "unknown variant `Belief`, expected one of `knowledge`, `belief`, `disclosure`"},
      {"record action as a map", value_error<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","propositionId":"p","action":{"reveal":null},"basis":{"kind":"day","day":1},"evidence":{}})",
       ""},
      {"record without proposition and action", value_error<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","basis":{"kind":"day","day":1},"evidence":{}})",
       "missing field `propositionId`"},
      {"record of eight", value_error<KnowledgeRecord>,
       R"(["k","knowledge",null,"p","learn",null,{"kind":"day","day":1},{}])", ""},
      {"record of two", value_error<KnowledgeRecord>, R"(["k","knowledge"])",
       "invalid length 3, expected struct KnowledgeRecord with 8 elements"},
      {"record of five", value_error<KnowledgeRecord>, R"(["k","knowledge",null,"p","learn"])",
       "invalid length 6, expected struct KnowledgeRecord with 8 elements"},
      {"record of seven", value_error<KnowledgeRecord>,
       R"(["k","knowledge",null,"p","learn",null,{"kind":"day","day":1}])",
       "invalid length 7, expected struct KnowledgeRecord with 8 elements"},
      {"record of nine", value_error<KnowledgeRecord>,
       R"(["k","knowledge",null,"p","learn",null,{"kind":"day","day":1},{},1])",
       "invalid length 9, expected fewer elements in array"},
      {"basis event positional", value_error<KnowledgeBasis>, R"(["event","e"])", ""},
      {"basis without kind", value_error<KnowledgeBasis>, R"({"day":1})", "missing field `kind`"},
      {"basis empty array", value_error<KnowledgeBasis>, "[]", "missing field `kind`"},
      {"basis kind week", value_error<KnowledgeBasis>, R"({"kind":"week"})",
       "unknown variant `week`, expected one of `day`, `event`, `order`"},
      {"basis order without section", value_error<KnowledgeBasis>, R"({"kind":"order","bookId":"b"})",
       "missing field `sectionId`"},
      {"evidence empty", value_error<KnowledgeEvidence>, "[]", ""},
      {"evidence of a null", value_error<KnowledgeEvidence>, "[null]", ""},
      {"evidence of two nulls", value_error<KnowledgeEvidence>, "[null,null]", ""},
      {"evidence of a text", value_error<KnowledgeEvidence>, R"(["n"])", ""},
      {"evidence of a number", value_error<KnowledgeEvidence>, "[1]",
       "invalid type: integer `1`, expected a string"},
      {"evidence of null and a text", value_error<KnowledgeEvidence>, R"([null,"p"])",
       "invalid type: string \"p\", expected struct KnowledgePassage"},
      {"evidence of three", value_error<KnowledgeEvidence>, "[null,null,null]",
       "invalid length 3, expected fewer elements in array"},
      {"evidence null", value_error<KnowledgeEvidence>, "null",
       "invalid type: null, expected struct KnowledgeEvidence"},
      {"knowledge of two lists", value_error<WorldKnowledge>, "[[],[]]", ""},
      {"knowledge of one list", value_error<WorldKnowledge>, "[[]]",
       "invalid length 1, expected struct WorldKnowledge with 3 elements"},
      {"knowledge of four lists", value_error<WorldKnowledge>, "[[],[],[],[]]",
       "invalid length 4, expected fewer elements in array"},
      {"knowledge with null decisions", value_error<WorldKnowledge>, "[[],[],null]",
       "invalid type: null, expected a sequence"},
      {"decision", value_error<KnowledgeDecision>, R"({"id":"d","findingId":"f","reason":"r","x":1})", ""},
      {"decision without finding", value_error<KnowledgeDecision>, R"({"id":"d","reason":"r"})",
       "missing field `findingId`"},
      {"decision reason null", value_error<KnowledgeDecision>, R"({"id":"d","findingId":"f","reason":null})",
       "invalid type: null, expected a string"},
      {"decisions holding a text", value_error<WorldKnowledge>, R"({"decisions":["d"]})",
       "invalid type: string \"d\", expected struct KnowledgeDecision"},
  });
}

// The first permitted book of a route or region is a u32 with one more rule: 0 is refused with the
// rule's own sentence, while 2.5 and -1 already fail as numbers, and null or a missing key means
// none. In a region it stands at position 0, so `[0,"r1"]` is refused there, and `[]` and `[null]`
// both report length 1, the position of the id. A route skips the unknown `style`, a parent
// refuses its third key. Null is fine for a route's mode but not for its name.
TEST(RecordEdgeCases, MapRecords) {
  testing::run_cases({
      {"route of its id", value_error<MapRoute>, R"({"id":"r"})", ""},
      {"route without id", value_error<MapRoute>, R"({"name":"r"})", "missing field `id`"},
      {"route first book 0", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"route first book 1", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":1})", ""},
      {"route first book null", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":null})", ""},
      {"route first book 2.5", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":2.5})",
       "invalid type: floating point `2.5`, expected u32"},
      {"route first book -1", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"route style skipped", value_error<MapRoute>, R"({"id":"r","style":"x"})", ""},
      {"route name null", value_error<MapRoute>, R"({"id":"r","name":null})",
       "invalid type: null, expected a string"},
      {"route mode null", value_error<MapRoute>, R"({"id":"r","mode":null})", ""},
      {"route points a map", value_error<MapRoute>, R"({"id":"r","points":{}})",
       "invalid type: map, expected a sequence"},
      {"region of null and its id", value_error<MapRegion>, R"([null,"r1"])", ""},
      {"region of a null", value_error<MapRegion>, "[null]",
       "invalid length 1, expected struct MapRegion with 8 elements"},
      {"region empty", value_error<MapRegion>, "[]",
       "invalid length 1, expected struct MapRegion with 8 elements"},
      {"region first book 0", value_error<MapRegion>, R"([0,"r1"])",
       "First permitted book must be a positive whole number"},
      {"region of nine", value_error<MapRegion>, R"([null,"r","",[],"",null,null,null,1])",
       "invalid length 9, expected fewer elements in array"},
      {"region name null", value_error<MapRegion>, R"([null,"r",null])",
       "invalid type: null, expected a string"},
      {"region of eight", value_error<MapRegion>, R"([null,"r","n",[],"c",null,null,null])", ""},
      {"parent of one", value_error<MapParent>, R"(["m"])",
       "invalid length 1, expected struct MapParent with 2 elements"},
      {"parent of three", value_error<MapParent>, R"(["m","f","x"])",
       "invalid length 3, expected fewer elements in array"},
      {"parent with a third key", value_error<MapParent>, R"({"mapId":"m","featureId":"f","x":1})",
       "unknown field `x`, expected `mapId` or `featureId`"},
      {"water island", value_error<MapRecipe>, R"({"seed":"s","size":"small","water":"island","density":1})",
       ""},
      {"water as a map", value_error<MapRecipe>,
       R"({"seed":"s","size":"small","water":{"island":null},"density":1})", ""},
      {"water Island", value_error<MapRecipe>, R"({"seed":"s","size":"small","water":"Island","density":1})",
       "unknown variant `Island`, expected one of `coast`, `island`, `inland`"},
      {"water 3", value_only<MapRecipe>, R"({"seed":"s","size":"small","water":3,"density":1})",
       "invalid type: integer `3`, expected string or map"},
      {"water null", value_only<MapRecipe>, R"({"seed":"s","size":"small","water":null,"density":1})",
       "invalid type: null, expected string or map"},
  });
}

// Records that look alike differ in strictness. A wiki block accepts 0 as its first permitted
// book, where routes, regions and events refuse it; 4294967296, one past the largest u32, is
// refused for the number alone. An anchor's chapter is a usize while its dropped and reread counts
// are u32, so the messages name different types. An anchor has no member that may be missing: six
// elements and eight are both refused.
TEST(RecordEdgeCases, ReviewsWikiBlocksAndAnchors) {
  // Four keys of a finding without braces. The evidence is left out on purpose, since the rows
  // give it as a list or as null. The empty classification is read as it is.
  const std::string finding = R"("id":"f","classification":"","title":"t","detail":"d")";
  // Nine elements, positions 0 to 8, without the brackets. Reviews and drafts share this
  // beginning, so the same text serves both, and each row adds the elements from position 9
  // onwards.
  const std::string review =
      R"("r","w",null,"2026-01-01",{"kind":"birth","entityId":"e","value":3},3,4,"Ada",[])";
  // Position 9 may be missing and position 10, the dismissals, may not. Nine elements and ten
  // therefore both report length 10, and adding `null,{}` makes eleven and reads. A draft ends
  // there, so a twelfth element is too many; the record has one more member that may be missing
  // and refuses the thirteenth. Dismissals are an object of strings: `[]` is the wrong kind, and
  // `{"f":1}` fails on its value. In a finding the gap at position 2 is stepped over in the same
  // way, so two elements report 3.
  testing::run_cases({
      {"finding without outcome", value_error<ReviewFinding>, "{" + finding + R"(,"evidence":[],"z":1})", ""},
      {"finding without title and detail", value_error<ReviewFinding>,
       R"({"id":"f","classification":"c","evidence":[]})", "missing field `title`"},
      {"finding evidence null", value_error<ReviewFinding>, "{" + finding + R"(,"evidence":null})",
       "invalid type: null, expected a sequence"},
      {"finding of two", value_error<ReviewFinding>, R"(["f","c"])",
       "invalid length 3, expected struct ReviewFinding with 6 elements"},
      {"finding of six", value_error<ReviewFinding>, R"(["f","c",null,"t","d",[]])", ""},
      {"review of two", value_error<ChangeReviewRecord>, R"(["r","w"])",
       "invalid length 3, expected struct ChangeReviewRecord with 12 elements"},
      {"review of three", value_error<ChangeReviewRecord>, R"(["r","w",null])",
       "invalid length 3, expected struct ChangeReviewRecord with 12 elements"},
      {"review of nine", value_error<ChangeReviewRecord>, "[" + review + "]",
       "invalid length 10, expected struct ChangeReviewRecord with 12 elements"},
      {"review of ten", value_error<ChangeReviewRecord>, "[" + review + ",null]",
       "invalid length 10, expected struct ChangeReviewRecord with 12 elements"},
      {"review of eleven", value_error<ChangeReviewRecord>, "[" + review + ",null,{}]", ""},
      {"review of thirteen", value_error<ChangeReviewRecord>, "[" + review + R"(,null,{},null,1])",
       "invalid length 13, expected fewer elements in array"},
      {"review dismissals as a list", value_error<ChangeReviewRecord>, "[" + review + ",null,[]]",
       "invalid type: sequence, expected a map"},
      {"review dismissal of 1", value_error<ChangeReviewRecord>, "[" + review + R"(,null,{"f":1}])",
       "invalid type: integer `1`, expected a string"},
      {"draft of two", value_error<ChangeReviewDraft>, R"(["r","w"])",
       "invalid length 3, expected struct ChangeReviewDraft with 11 elements"},
      {"draft of nine", value_error<ChangeReviewDraft>, "[" + review + "]",
       "invalid length 10, expected struct ChangeReviewDraft with 11 elements"},
      {"draft of eleven", value_error<ChangeReviewDraft>, "[" + review + ",null,{}]", ""},
      {"draft of twelve", value_error<ChangeReviewDraft>, "[" + review + ",null,{},1]",
       "invalid length 12, expected fewer elements in array"},
      {"block of an id and a kind", value_error<WikiPageBlock>, R"(["b","text"])", ""},
      {"block of its id", value_error<WikiPageBlock>, R"(["b"])",
       "invalid length 1, expected struct WikiPageBlock with 7 elements"},
      {"block first book 0", value_error<WikiPageBlock>, R"({"id":"b","kind":"text","firstVisibleIn":0})",
       ""},
      {"block first book too big", value_error<WikiPageBlock>,
       R"({"id":"b","kind":"text","firstVisibleIn":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"block first book 2.5", value_error<WikiPageBlock>, R"({"id":"b","kind":"text","firstVisibleIn":2.5})",
       "invalid type: floating point `2.5`, expected u32"},
      {"block title null", value_error<WikiPageBlock>, R"({"id":"b","kind":"text","title":null})",
       "invalid type: null, expected a string"},
      {"block of eight", value_error<WikiPageBlock>, R"(["b","text","","","",[],null,1])",
       "invalid length 8, expected fewer elements in array"},
      {"anchor of seven", value_error<Anchor>, R"(["f",0,"t",0,0,0,0])", ""},
      {"anchor chapter -1", value_error<Anchor>, R"(["f",-1,"t",0,0,0,0])",
       "invalid value: integer `-1`, expected usize"},
      {"anchor dropped too big", value_error<Anchor>, R"(["f",0,"t",0,4294967296,0,0])",
       "invalid value: integer `4294967296`, expected u32"},
      {"anchor rereads 1.5", value_error<Anchor>, R"(["f",0,"t",0,0,1.5,0])",
       "invalid type: floating point `1.5`, expected u32"},
      {"anchor of six", value_error<Anchor>, R"(["f",0,"t",0,0,0])",
       "invalid length 6, expected struct Anchor with 7 elements"},
      {"anchor of eight", value_error<Anchor>, R"(["f",0,"t",0,0,0,0,0])",
       "invalid length 8, expected fewer elements in array"},
  });
}

// Reading a Bible record also checks its rules. Version 1 is the one accepted; 1.0 fails earlier,
// as a floating point number. A source is identified by more than its id: an entry `e` and a map
// `e` may stand together, two entries `e` may not. A blank id, a scene without its book and an
// entry with one are refused in the same words, while a derivation has its own sentence for a
// repeated source. `horizon` may be null but not left out. In the calendar, 30.5 days and month -1
// fail as numbers.
TEST(RecordEdgeCases, BibleCalendarSystemsTracksAndBoxSets) {
  testing::run_cases({
      {"composition of nothing", value_error<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[]})", ""},
      {"composition without horizon", value_error<BibleComposition>, R"({"version":1,"sources":[]})",
       "missing field `horizon`"},
      {"composition version 2", value_error<BibleComposition>, R"({"version":2,"horizon":null,"sources":[]})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"composition version 0", value_error<BibleComposition>, R"({"version":0,"horizon":null,"sources":[]})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"composition version 1.0", value_error<BibleComposition>,
       R"({"version":1.0,"horizon":null,"sources":[]})", "invalid type: floating point `1.0`, expected u32"},
      {"composition with an extra key", value_error<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[],"title":"t"})",
       "unknown field `title`, expected one of `version`, `horizon`, `sources`"},
      {"two selections of one entry", value_error<BibleComposition>,
       R"({"version":1,"horizon":2,"sources":[{"source":{"kind":"entry","id":"e"}},{"source":{"kind":"entry","id":"e"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"a selection of white space", value_error<BibleComposition>,
       R"({"version":1,"horizon":2,"sources":[{"source":{"kind":"entry","id":" "}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"a scene without its book", value_error<BibleComposition>,
       R"({"version":1,"horizon":2,"sources":[{"source":{"kind":"scene","id":"s"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"an entry with a book", value_error<BibleComposition>,
       R"({"version":1,"horizon":2,"sources":[{"source":{"kind":"entry","id":"e","bookId":"b"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"an entry and a map of one id", value_error<BibleComposition>,
       R"({"version":1,"horizon":2,"sources":[{"source":{"kind":"entry","id":"e"}},{"source":{"kind":"map","id":"e"}}]})",
       ""},
      {"a selection from book 0", value_error<BibleSourceSelection>,
       R"({"source":{"kind":"entry","id":"e"},"firstVisibleIn":0})",
       "Bible source visibility must start at Book 1 or later."},
      {"a selection from book 1", value_error<BibleSourceSelection>,
       R"({"source":{"kind":"entry","id":"e"},"firstVisibleIn":1})", ""},
      {"a selection without its source", value_error<BibleSourceSelection>, R"({"firstVisibleIn":null})",
       "missing field `source`"},
      {"a derivation of one source twice", value_error<BibleDerivation>,
       R"({"horizon":3,"sources":[{"kind":"map","id":"m"},{"kind":"map","id":"m"}]})",
       "A generated Bible section requires distinct source identities."},
      {"derivation", value_error<BibleDerivation>, R"({"horizon":3,"sources":[]})", ""},
      {"derivation without horizon", value_error<BibleDerivation>, R"({"sources":[]})",
       "missing field `horizon`"},
      {"bible empty", value_error<SeriesBible>, "{}", ""},
      {"bible sections null", value_error<SeriesBible>, R"({"sections":null})",
       "invalid type: null, expected a sequence"},
      {"leap rule", value_error<LeapRule>, R"({"every":4,"month":1,"days":1,"exceptEvery":null,"note":"n"})",
       ""},
      {"leap rule without month", value_error<LeapRule>, R"({"every":4,"days":1})", "missing field `month`"},
      {"leap rule month -1", value_error<LeapRule>, R"({"every":4,"month":-1,"days":1})",
       "invalid value: integer `-1`, expected usize"},
      {"month of two", value_error<CalendarMonth>, R"(["m",30])", ""},
      {"month of one", value_error<CalendarMonth>, R"(["m"])",
       "invalid length 1, expected struct CalendarMonth with 2 elements"},
      {"month of three", value_error<CalendarMonth>, R"(["m",30,1])",
       "invalid length 3, expected fewer elements in array"},
      {"month of 30.5 days", value_error<CalendarMonth>, R"(["m",30.5])",
       "invalid type: floating point `30.5`, expected u32"},
      {"system of two", value_error<WorldSystem>, R"(["s","n"])", ""},
      {"system of one", value_error<WorldSystem>, R"(["s"])",
       "invalid length 1, expected struct WorldSystem with 3 elements"},
      {"system rules null", value_error<WorldSystem>, R"(["s","n",null])",
       "invalid type: null, expected a sequence"},
      {"track of three", value_error<Track>, R"(["t","n",null])", ""},
      {"track of two", value_error<Track>, R"(["t","n"])", ""},
      {"box set continuous", value_error<BoxSetNumbering>, R"("continuous")", ""},
      {"box set as a map", value_error<BoxSetNumbering>, R"({"perBook":null})", ""},
      {"box set Continuous", value_error<BoxSetNumbering>, R"("Continuous")",
       "unknown variant `Continuous`, expected `perBook` or `continuous`"},
      {"box set map of a value", value_error<BoxSetNumbering>, R"({"perBook":1})",
       "invalid type: integer `1`, expected unit"},
      {"player labels", value_error<PlayerLabels>, R"({"openSource":"Open","fallback":"Cannot play"})", ""},
      {"player labels without fallback", value_error<PlayerLabels>, R"({"openSource":"Open"})",
       "missing field `fallback`"},
      {"player labels with a title", value_error<PlayerLabels>,
       R"({"fallback":"f","openSource":"o","title":"t"})",
       "unknown field `title`, expected `openSource` or `fallback`"},
      {"player labels of one", value_error<PlayerLabels>, R"(["Open"])",
       "invalid length 1, expected struct PlayerLabels with 2 elements"},
  });
}

// The positional forms of the World's events, relations, rules and limits, wiki layouts and
// transcript segments: a field that may be missing ends the array early, every other one is
// counted by its position, and the first permitted book is judged before the event's id.
TEST(RecordEdgeCases, PositionalWorldCoreRecords) {
  // An event's order begins with first permitted book, id, title and day. `[0]` shows the order of
  // judging: the bad book is reported although the id is missing too, while `[]` has no book to
  // judge and reports length 1. A duration may be left out but not given as null. Several odd
  // values are read without complaint because the reader checks form only: a relation from `a` to
  // itself, a limit of -3, a segment that ends before it begins.
  testing::run_cases({
      {"event of nothing", value_error<WorldEvent>, "[]",
       "invalid length 1, expected struct WorldEvent with 8 elements"},
      {"event of four", value_error<WorldEvent>, R"([null,"e","t",-40])", ""},
      {"event from book 0", value_error<WorldEvent>, R"([0,"e","t",-40])",
       "First permitted book must be a positive whole number"},
      {"event from book 0 alone", value_error<WorldEvent>, "[0]",
       "First permitted book must be a positive whole number"},
      {"event from book 3", value_error<WorldEvent>, R"([3,"e","t",-40])", ""},
      {"event from book -1", value_error<WorldEvent>, R"([-1,"e","t",-40])",
       "invalid value: integer `-1`, expected u32"},
      {"event from book 1.5", value_error<WorldEvent>, R"([1.5,"e","t",-40])",
       "invalid type: floating point `1.5`, expected u32"},
      {"event duration null", value_error<WorldEvent>, R"([null,"e","t",-40,null])",
       "invalid type: null, expected u32"},
      {"event of nine", value_error<WorldEvent>, R"([null,"e","t",1,0,null,[],null,1])",
       "invalid length 9, expected fewer elements in array"},
      {"relation of four", value_error<WorldRelation>, R"(["r","a","a","k"])", ""},
      {"relation of three", value_error<WorldRelation>, R"(["r","a","b"])",
       "invalid length 3, expected struct WorldRelation with 6 elements"},
      {"rule of three", value_error<SystemRule>, R"(["r","n","s"])", ""},
      {"rule with a limit", value_error<SystemRule>, R"(["r","n","s",["m",12]])", ""},
      {"rule with a short limit", value_error<SystemRule>, R"(["r","n","s",["m"]])",
       "invalid length 1, expected struct SystemLimit with 2 elements"},
      {"rule with a text limit", value_error<SystemRule>, R"(["r","n","s","m"])",
       "invalid type: string \"m\", expected struct SystemLimit"},
      {"limit below zero", value_error<SystemLimit>, R"(["m",-3])", ""},
      {"layout of no entry", value_error<WikiPageLayout>, R"([null,[]])", ""},
      {"layout of null alone", value_error<WikiPageLayout>, "[null]",
       "invalid length 1, expected struct WikiPageLayout with 2 elements"},
      {"segment ending first", value_error<VoiceSegment>, R"(["s",5,1,"t"])", ""},
      {"segment of five", value_error<VoiceSegment>, R"(["s",0,1,"t",1])",
       "invalid length 5, expected fewer elements in array"},
  });
  // The table shows only that such a rule reads. This looks at what arrived, so that a limit read
  // into the wrong member would be noticed.
  const SystemRule limited = testing::value_read<SystemRule>(R"(["r","n","s",["m",12]])");
  // Stops the test if the limit is not set, since the two lines below reach through the optional.
  ASSERT_TRUE(limited.limit);
  EXPECT_EQ(limited.limit->metric, "m");
  // The JSON holds the integer 12 and the member is a floating point number; whole numbers of this
  // size convert exactly, so comparing for equality is sound here.
  EXPECT_EQ(limited.limit->max, 12.0);
  // The shortest event that reads: four elements, with null for the book. Everything after the day
  // is absent, and the checks below pin the default of each absent member.
  const WorldEvent event = testing::value_read<WorldEvent>(R"([null,"e","t",-40])");
  // Null leaves the book unset. It does not become 0, which the reader would refuse.
  EXPECT_FALSE(event.first_visible_in);
  // Days are signed, so an event may lie before day 0. The minus sign has to survive the read.
  EXPECT_EQ(event.day, -40);
  // A missing duration is 0 and not an unset value, in keeping with the refusal of null for this
  // member in the table above.
  EXPECT_EQ(event.duration_days, 0u);
  EXPECT_FALSE(event.track);
  // A missing list reads as an empty one, so code that walks an event's entities needs no separate
  // case for absence.
  EXPECT_TRUE(event.entities.empty());
  EXPECT_FALSE(event.note);
}

// The labels argument has three outcomes that a caller must tell apart: no labels given, labels
// read, and labels given in a form that cannot be read. The helper turns each into one line of
// text so that they compare at a glance.
TEST(RecordEdgeCases, PlayerLabelsArgument) {
  // The lambda declares no return type, so each of its returns has to give the same one; all of
  // them produce a `std::string`.
  auto labels = [](const char* args) {
    // The argument object is parsed and unwrapped in one step without a check, so `args` must be
    // valid JSON. The faults tried here sit inside the `labels` member.
    auto read = player_labels_argument(*json::parse(args));
    if (!read) return "error: " + read.error();
    // There are two layers to open: `*read` is the optional inside the result, and `(*read)->` the
    // labels inside that optional. An unset optional becomes "none", and labels become their two
    // texts with a bar between, such as "O|F".
    return *read ? (*read)->open_source + "|" + (*read)->fallback : std::string("none");
  };
  // A missing member and a null one, on the next line, mean the same: the caller gave no labels,
  // which is not an error.
  EXPECT_EQ(labels("{}"), "none");
  EXPECT_EQ(labels(R"({"labels":null})"), "none");
  // By position the text for opening the source comes first and the fallback second. The bar in
  // the result would show the two swapped.
  EXPECT_EQ(labels(R"({"labels":["Open","Cannot play"]})"), "Open|Cannot play");
  EXPECT_EQ(labels(R"({"labels":{"openSource":"O","fallback":"F"}})"), "O|F");
  // A value of the wrong kind has to surface as an error. Were it treated as "none", a caller's
  // mistake would pass for an argument left out.
  EXPECT_EQ(labels(R"({"labels":"O"})"), "error: invalid type: string \"O\", expected struct PlayerLabels");
}

// A book's series values end with its margins when it has no bleed; a 32-bit margin is written
// as the shortest decimal of its own width, and one that is not finite as null.
// The box-set numbering from JSON text: a word, or an object of one word and null.
TEST(RecordEdgeCases, BoxSetNumberingFromText) {
  // These rows cover what a value reader cannot meet: broken or unfinished text. White space is
  // allowed around every part. An object is decided step by step: the key must be a known word, a
  // colon must follow, then null, then the closing brace, and the first step that fails gives the
  // message. Thus `{"Continuous":null}` fails at its key and `nulx` inside the null, while `{}`
  // and an object of two words get the plain "expected value" where the value road speaks of a
  // single key.
  const struct {
    const char* text;
    std::string error;
  } rows[] = {
      {R"("continuous")", ""},
      {R"( { "perBook" : null } )", ""},
      {R"("Continuous")", "unknown variant `Continuous`, expected `perBook` or `continuous`"},
      {R"({"Continuous":null})", "unknown variant `Continuous`, expected `perBook` or `continuous`"},
      {R"({"perBook":1})", "invalid type: integer `1`, expected unit"},
      {"", "EOF while parsing a value"},
      {"{", "EOF while parsing a value"},  // where the key, a string value, should begin
      {R"({"perBook":null)", "EOF while parsing an object"},
      {"7", "expected value"},
      {"{}", "expected value"},
      {R"({"perBook":null,"continuous":null})", "expected value"},
      {"{7:null}", "key must be a string"},
      {R"({"perBook" null})", "expected `:`"},
      {R"({"perBook":nulx})", "expected ident"},
      {R"({"perBook":nu)", "EOF while parsing a value"},
  };
  for (const auto& row : rows) {
    // Reads straight from the text. Going through a parsed value would stop the malformed rows in
    // the general parser before the enumeration's own text rule was reached.
    const auto read = json::read_text<BoxSetNumbering>(row.text);
    const std::string got = read ? "" : read.error();
    // The text reader ends its messages with the place of the fault, beginning with " at line".
    // Cutting there lets a row name the fault alone. If a message has no such ending, `find`
    // returns `npos` and `substr` keeps the whole text, so nothing is lost from the comparison.
    EXPECT_EQ(got.substr(0, got.find(" at line")), row.error) << row.text;
  }
}

// Follows one record through its writers and back: first without a bleed, then with one, then
// through the two field writers alone, and last through the compact, pretty and value forms. The
// order matters, because an infinite margin is used for the written text and must be replaced
// before the values are read back.
TEST(RecordEdgeCases, SeriesMatchValuesEndWithMarginsAndBleed) {
  MatchValues values;
  values.author = "A";
  values.language = "en";
  // Each margin tries a different case: 0.1 has no exact binary form, 0.75 has one, infinity has
  // no JSON number, and 1 is whole.
  values.margins = MatchMargins{0.1f, 0.75f, std::numeric_limits<float>::infinity(), 1};
  // 0.1f widened to a double would print as 0.10000000149011612, so the expected `0.1` shows that
  // the number is written at its own 32-bit width. Infinity becomes null, and whole numbers keep a
  // decimal, as in `1.0`. The unset bleed leaves no key behind, whereas the untouched trim is
  // written with its zeros and the empty keywords as `[]`.
  EXPECT_EQ(json::write_compact(values),
            R"({"author":"A","language":"en","keywords":[],"trim":{"widthIn":0.0,"heightIn":0.0},)"
            R"("margins":{"topIn":0.1,"bottomIn":0.75,"insideIn":null,"outsideIn":1.0}})");
  // 3.2 is another number without an exact binary form, so the bleed's size is held to the same
  // shortest writing as the margins.
  values.bleed = MatchBleed{true, 3.2f};
  // The comparison runs from the margins to the end of the text, so it also proves that nothing
  // follows the bleed and that the object closes right after it.
  EXPECT_EQ(json::write_compact(values).substr(json::write_compact(values).find("\"margins\"")),
            R"("margins":{"topIn":0.1,"bottomIn":0.75,"insideIn":null,"outsideIn":1.0},)"
            R"("bleed":{"enabled":true,"sizeMm":3.2}})");
  // The two field writers on their own: a comma only after an earlier entry.
  std::string object = "{";
  // The string already holds the opening brace, and the writer adds to its end. As no entry stands
  // before the margins, no comma may be written here.
  write_margins_field(object, values.margins);
  // The bleed writer takes the record itself and not the optional, so the caller decides whether
  // there is a field to write. It is set a few lines above.
  write_bleed_field(object, *values.bleed);
  // The last brace belongs to the bleed: closing the outer object is left to the caller of the two
  // writers. The comma between the fields comes from the second writer, which found an entry
  // already there.
  EXPECT_EQ(object, R"({"margins":{"topIn":0.1,"bottomIn":0.75,"insideIn":null,"outsideIn":1.0},)"
                    R"("bleed":{"enabled":true,"sizeMm":3.2})");
  // The other forms and the readings are those of the records themselves.
  values.margins.inside_in = 0.5f;
  // The infinite margin had to give way to 0.5 first: it is written as null, which does not say
  // that the number was infinite, so equality after reading could not hold. With finite margins
  // the shortest decimals lead back to the same 32-bit numbers, and the whole record compares
  // equal.
  EXPECT_EQ(json::read_text<MatchValues>(json::write_compact(values)).value(), values);
  // The pretty form differs from the compact one in white space, so the text reader has to return
  // the same record from both.
  EXPECT_EQ(json::read_text<MatchValues>(json::write_pretty(values)).value(), values);
  // Here no text is involved: the record becomes a tree of values and is read from it, which
  // checks that both sides agree on key names and on the width of numbers.
  EXPECT_EQ(json::read_value<MatchValues>(json::to_value(values)).value(), values);
}

// The written forms of the canvas experience records: the keys each leaves out, and the same
// content in the compact, pretty and value forms.
TEST(RecordEdgeCases, CanvasExperienceWriters) {
  // With no member set nothing is written for any of them, not even null. Reading accepts null for
  // these same keys, so an experience given with nulls and an empty one lead to the same record.
  EXPECT_EQ(json::write_compact(CanvasNodeExperience{}), "{}");
  // An empty object stays on one line in the pretty form as well, without a line break between its
  // braces.
  EXPECT_EQ(json::write_pretty(CanvasNodeExperience{}), "{}");
  // The value form of an empty experience is an object without members. It must not be null, which
  // stands for having no experience at all.
  EXPECT_EQ(json::to_value(CanvasNodeExperience{}), json::Value(json::Object{}));
  // A room has no required member either, and its empty list of moments is left out along with the
  // unset parts.
  CanvasBoardExperience empty_room;
  EXPECT_EQ(json::write_compact(empty_room), "{}");
  // Both members of a scene are required by its reader, so the writer gives both, in the order the
  // positional form uses.
  EXPECT_EQ(json::write_compact(BoardScene{"b", "s"}), R"({"bookId":"b","sectionId":"s"})");
  // Two kinds of emptiness are kept apart: the empty palette is written as `[]`, because the
  // reader requires that key, while the unset ambience address is left out.
  EXPECT_EQ(json::write_compact(BoardVisualIdentity{"humanist", "#102030", {}, "none", std::nullopt}),
            R"({"font":"humanist","accent":"#102030","palette":[],"texture":"none"})");
  // The pretty form indents by two spaces for each level and gives every list element a line of
  // its own. The address is set this time, so its key appears, after the texture.
  EXPECT_EQ(
      json::write_pretty(BoardVisualIdentity{"humanist", "#102030", {"#000000"}, "none", "https://a"}),
      "{\n  \"font\": \"humanist\",\n  \"accent\": \"#102030\",\n  \"palette\": [\n    \"#000000\"\n  ],\n"
      "  \"texture\": \"none\",\n  \"ambienceUrl\": \"https://a\"\n}");
  // Three numbers for three cases: a fraction, a whole number, and one that JSON cannot express.
  const CanvasImageCrop crop{0.1, 100, std::numeric_limits<double>::infinity()};
  // The whole number 100 is written `100.0`, and infinity as null. The reader of a crop refuses
  // null for a number, so this text would not read back: a crop with a number that is not finite
  // can be written but not restored.
  EXPECT_EQ(json::write_compact(crop), R"({"x":0.1,"y":100.0,"zoom":null})");
  // The value form has to agree with the text: the member is present and null, not missing and not
  // a number.
  EXPECT_TRUE(json::to_value(crop)["zoom"].is_null());

  BoardMoment moment;
  moment.id = "m";
  moment.name = "n";
  // The basis is one of several alternatives. The one held here decides the `kind` word that the
  // writer puts before its members, in this case `order`.
  moment.basis = knowledge_basis::Order{"b", "s"};
  // Identity and entities are unset and leave no key, but the nodes and edges are written even
  // when empty. A change that dropped empty lists across the board would break this text.
  EXPECT_EQ(
      json::write_compact(moment),
      R"({"id":"m","name":"n","basis":{"kind":"order","bookId":"b","sectionId":"s"},"nodes":[],"edges":[]})");
  // Sets the entities to an empty list, which is not the same as leaving them unset: from here on
  // the key is written, with `[]`.
  moment.entities.emplace();
  moment.identity = BoardVisualIdentity{"editorial", "#ffffff", {}, "paper", std::nullopt};
  // Identity and entities stand before the id, in the same order as the positions the moment's
  // array form uses. The key order of the text is thus part of what is tested.
  EXPECT_EQ(
      json::write_compact(moment),
      R"({"identity":{"font":"editorial","accent":"#ffffff","palette":[],"texture":"paper"},"entities":[],)"
      R"("id":"m","name":"n","basis":{"kind":"order","bookId":"b","sectionId":"s"},"nodes":[],"edges":[]})");
  // The value form is built once more from the same moment, to compare its contents with those of
  // the text above.
  const json::Value value = json::to_value(moment);
  // The members are the same but now stand in byte order at every level: `basis` comes first, and
  // within it `bookId` precedes `kind`. Text written from a value can therefore differ from text
  // written from the record, and the two should not be compared byte for byte.
  EXPECT_EQ(
      json::write_compact(value),
      R"({"basis":{"bookId":"b","kind":"order","sectionId":"s"},"edges":[],"entities":[],"id":"m",)"
      R"("identity":{"accent":"#ffffff","font":"editorial","palette":[],"texture":"paper"},"name":"n","nodes":[]})");
}

}  // namespace
}  // namespace sorvel::model
