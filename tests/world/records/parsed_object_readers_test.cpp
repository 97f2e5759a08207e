// World, branch and bible records read from parsed objects: the listed edge cases of each record.
#include <gtest/gtest.h>

#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/boards/board_item_readers.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/history.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/knowledge/knowledge_readers.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/map_story.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/records/record_io.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {
namespace {

// Reads the text as a T and gives back only the error, so that a table row can state its outcome
// as one plain string. The record itself is thrown away: a row with an empty error proves that the
// input is accepted, not what its members hold afterwards. Checks on the values read have to be
// written out separately, as at the end of NamedObjectReaders.
template <class T>
std::string error_of(std::string_view text) {
  auto value = json::parse(text);
  // The prefix keeps malformed JSON apart from a refusal by the record reader. No row in the
  // tables expects it, so a typing slip in an input fails its row, even a row that expects a
  // refusal, instead of passing for a record error.
  if (!value) return "parse: " + value.error();
  // The type alone selects the reader here, while error_of_reader is given the function itself.
  auto read = json::read_value<T>(value.value());
  // The empty string is the mark of success, so a reader that failed with an empty message would
  // look like one that accepted the input. Refusals must therefore carry some text.
  return read ? std::string() : read.error();
}

// Same contract as error_of, but the reader is a template argument. Taking it as a function
// parameter would change the signature; as a template argument each reader yields its own plain
// function from std::string_view to std::string, which fits Row::read beside the error_of
// functions.
template <auto Read>
std::string error_of_reader(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto read = Read(value.value());
  return read ? std::string() : read.error();
}

// One case of a table. The error is compared as a whole, so the wording, the backticks and the
// order of the listed names are all part of what is expected, and changing a member list in a
// reader means changing the rows that quote it. An empty error means that the input must be
// accepted.
struct Row {
  const char* name;
  // A plain function pointer lets one table mix records: error_of<MapLabel> and error_of<MapRoute>
  // have the same type once their template argument is fixed.
  std::string (*read)(std::string_view);
  // Held as an owned string because several rows join pieces, such as "{" + kReview + "}". A view
  // of such a temporary would dangle as soon as the table had been built.
  std::string input;
  std::string error;
};

// Walks the half-open range from begin to end, so end itself is never read. EXPECT_EQ lets the
// loop go on after a mismatch, so one run reports each failing row, and the row's name is printed
// because the line number would be the same for all of them.
void check(const Row* begin, const Row* end) {
  for (const Row* row = begin; row != end; ++row) EXPECT_EQ(row->read(row->input), row->error) << row->name;
}

// Records differ in how they take an unknown key. The branch, the file and the directory refuse
// one, even when its value is null as for `x`, while the link preferences pass over `note`. A mode
// may be written as a plain word or as an object with that word as its single key and null as its
// value, so "suggest" and {"suggest":null} are both valid forms.
TEST(ParsedObjectReaders, BranchAndSnapshotRecords) {
  // The bytes rows separate two kinds of number fault: 1.5 is the wrong type, while -1 is an
  // integer outside the range of u64 and is called an invalid value. Messages also change with the
  // number of names they list: two names are joined with "or", as in `owner` or `path`, and three
  // or more follow "expected one of".
  const Row rows[] = {
      {"branch fifth", error_of<ExperimentalBranch>, R"({"id":"a","name":"b","baseBookId":"c","baseWorldId":"d","x":null})",
       "unknown field `x`, expected one of `id`, `name`, `baseBookId`, `baseWorldId`"},
      {"file bytes 0", error_of<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"s","bytes":0})", ""},
      {"file bytes text", error_of<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"s","bytes":"1"})",
       "invalid type: string \"1\", expected u64"},
      {"file bytes 1.5", error_of<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"s","bytes":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"file bytes -1", error_of<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"s","bytes":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"file extra", error_of<SnapshotFile>, R"({"owner":"o","path":"p","sha256":"s","bytes":0,"z":1})",
       "unknown field `z`, expected one of `owner`, `path`, `sha256`, `bytes`"},
      {"dir extra", error_of<SnapshotDirectory>, R"({"owner":"o","path":"p","a":1})",
       "unknown field `a`, expected `owner` or `path`"},
      {"dir none", error_of<SnapshotDirectory>, R"({})", "missing field `owner`"},
      {"dir a text", error_of<SnapshotDirectory>, R"("x")", "invalid type: string \"x\", expected struct SnapshotDirectory"},
      {"link capital", error_of<WorldLinkPreferences>, R"({"bookId":"b","mode":"Automatic","rules":[]})",
       "unknown variant `Automatic`, expected one of `automatic`, `suggest`, `off`"},
      {"link empty rules", error_of<WorldLinkPreferences>, R"({"bookId":"b","mode":"off","rules":[]})", ""},
      {"link object mode", error_of<WorldLinkPreferences>, R"({"bookId":"b","mode":{"suggest":null},"rules":[]})", ""},
      {"link rules null", error_of<WorldLinkPreferences>, R"({"bookId":"b","mode":"off","rules":null})",
       "invalid type: null, expected a sequence"},
      {"link note", error_of<WorldLinkPreferences>, R"({"bookId":"b","mode":"off","rules":[],"note":[1]})", ""},
      {"link none", error_of<WorldLinkPreferences>, R"({})", "missing field `bookId`"},
  };
  check(std::begin(rows), std::end(rows));
}

// A complete identity for the rows whose fault lies elsewhere, so that only the member under test
// can cause the refusal.
const std::string kBook = R"({"root":"r","manifestHash":"m","bookHash":"b"})";
// Builds a whole marker from pieces of raw JSON, not from values. A text must bring its own
// quotes, as the default for shared does, which is what lets a row pass null or 3 in the same
// place. The extra piece goes directly before the closing brace, so when it isn't empty it must
// begin with a comma, as in ,"note":1.
std::string marker(std::string version, std::string book, std::string shared = R"("s")", std::string extra = "") {
  // The version is spliced in without quotes, so "1.0" reaches the parser as a floating point
  // number and "0" as an integer.
  return R"({"version":)" + version + R"(,"seriesId":"s","id":"i","registryHash":"h","book":)" + book +
         R"(,"sharedRoot":)" + shared + R"(,"originHash":"o")" + extra + "}";
}

// The version is checked for its type and not for its value: 0 is accepted, while 1.0 is refused
// for being floating point. The marker and the identity inside it each refuse unknown keys with
// their own list, so the two `note` rows end in different names.
TEST(ParsedObjectReaders, PromotionRestoreMarker) {
  using world_promotion::Record;
  // Faults inside book come up with the identity's own message and no mention of book. The
  // identity can also be given by position: ["r","m","b"] fills all three members, while ["r","m"]
  // stops at length 2 and the message names the 3 that were wanted. A sharedRoot of the wrong type
  // asks for a "path string", not for the "a string" of ordinary texts.
  const Row rows[] = {
      {"whole", error_of<Record>, marker("1", kBook), ""},
      {"no bookHash", error_of<Record>, marker("1", R"({"root":"r","manifestHash":"m"})"), "missing field `bookHash`"},
      {"note", error_of<Record>, marker("1", kBook, R"("s")", R"(,"note":1)"),
       "unknown field `note`, expected one of `version`, `seriesId`, `id`, `registryHash`, `book`, `sharedRoot`, `originHash`"},
      {"book note", error_of<Record>, marker("1", R"({"root":"r","manifestHash":"m","bookHash":"b","note":1})"),
       "unknown field `note`, expected one of `root`, `manifestHash`, `bookHash`"},
      {"version 1.0", error_of<Record>, marker("1.0", kBook), "invalid type: floating point `1.0`, expected u32"},
      {"version 0", error_of<Record>, marker("0", kBook), ""},
      {"shared null", error_of<Record>, marker("1", kBook, "null"), "invalid type: null, expected path string"},
      {"shared 3", error_of<Record>, marker("1", kBook, "3"), "invalid type: integer `3`, expected path string"},
      {"book array", error_of<Record>, marker("1", R"(["r","m","b"])"), ""},
      {"book short", error_of<Record>, marker("1", R"(["r","m"])"), "invalid length 2, expected struct Identity with 3 elements"},
      {"record short", error_of<Record>, R"([1,"s"])", "invalid length 2, expected struct Record with 7 elements"},
      {"book a text", error_of<Record>, marker("1", R"("b")"), "invalid type: string \"b\", expected struct Identity"},
  };
  check(std::begin(rows), std::end(rows));
}

// A label needs id, text, x and y, and a route needs only its id. For a label's size, being left
// out and being null are not the same: the first is accepted and the second refused. A route's
// firstVisibleIn does take null, and otherwise has to be 1 or more. An unknown key such as
// `rotation` is passed over.
TEST(ParsedObjectReaders, MapRecords) {
  // For firstVisibleIn the type comes before the rule: 2.5 fails as a u32 and never gets the
  // sentence about a positive whole number, which 0 does get. The last row has three faults, and
  // the one reported is neither the first in the text nor the missing id: terrain is written
  // first, yet color is named. Wrong types win over missing members, so the short inputs in these
  // tables can leave out whatever they don't test.
  const Row rows[] = {
      {"label minimal", error_of<MapLabel>, R"({"id":"l","text":"t","x":12,"y":1})", ""},
      {"label x text", error_of<MapLabel>, R"({"id":"l","text":"t","x":"12","y":1})",
       "invalid type: string \"12\", expected f64"},
      {"label rotation", error_of<MapLabel>, R"({"id":"l","text":"t","x":1,"y":1,"rotation":5})", ""},
      {"label size null", error_of<MapLabel>, R"({"id":"l","text":"t","x":1,"y":1,"size":null})",
       "invalid type: null, expected f64"},
      {"label none", error_of<MapLabel>, R"({"x":1})", "missing field `id`"},
      {"label short", error_of<MapLabel>, R"(["l","t",1])", "invalid length 3, expected struct MapLabel with 7 elements"},
      {"route id", error_of<MapRoute>, R"({"id":"r"})", ""},
      {"route no id", error_of<MapRoute>, R"({"name":"n","points":[],"color":"c","lineStyle":"l","width":1,"entity":"e","layer":"l","departsEventId":"d","arrivesEventId":"a","mode":"m","terrain":1,"firstVisibleIn":2})",
       "missing field `id`"},
      {"route terrain word", error_of<MapRoute>, R"({"id":"r","terrain":"forest"})",
       "invalid type: string \"forest\", expected f64"},
      {"route terrain half", error_of<MapRoute>, R"({"id":"r","terrain":0.5})", ""},
      {"route first 0", error_of<MapRoute>, R"({"id":"r","firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"route first 1", error_of<MapRoute>, R"({"id":"r","firstVisibleIn":1})", ""},
      {"route first null", error_of<MapRoute>, R"({"id":"r","firstVisibleIn":null})", ""},
      {"route first 2.5", error_of<MapRoute>, R"({"id":"r","firstVisibleIn":2.5})",
       "invalid type: floating point `2.5`, expected u32"},
      {"route points null", error_of<MapRoute>, R"({"id":"r","points":null})", "invalid type: null, expected a sequence"},
      {"route points pos", error_of<MapRoute>, R"({"id":"r","points":[[1,2],{"x":1,"y":2}]})", ""},
      {"route array short", error_of<MapRoute>, R"([null])", "invalid length 1, expected struct MapRoute with 13 elements"},
      {"route mixed faults", error_of<MapRoute>, R"({"terrain":"x","color":1})", "invalid type: integer `1`, expected a string"},
  };
  check(std::begin(rows), std::end(rows));
}

// Two numbers are needed for a point of an anchor, and only the array form is taken:
// {"x":10,"y":20} is refused here, although the points of a route accept it. Too few and too many
// elements give different messages, so [10] reports the wanted length of 2 and [10,20,30] asks for
// fewer elements.
TEST(ParsedObjectReaders, MapStoryRecords) {
  // The members of an anchor other than its two points, without the braces. Each row that uses it
  // adds the opening brace, then its own point members with a leading comma and the closing brace.
  const std::string anchor = R"("id":"a","featureId":"f","targetMapId":"m","targetFeatureId":"t","kind":"entrance")";
  // The constraint arrays show how an optional last member works by position. Four elements pass
  // because distance may be left out; three are refused, with a message that still quotes the full
  // count of 5; six are too many. In the wire rows an unknown key is reported before a missing
  // one: {"a":1} lacks symbol as well, but only `a` is named.
  const Row rows[] = {
      {"constraint", error_of<MapConstraint>, R"({"id":"c","kind":"near","featureId":"f","targetId":"t","distance":3})", ""},
      {"constraint null dist", error_of<MapConstraint>, R"({"id":"c","kind":"near","featureId":"f","targetId":"t","distance":null})", ""},
      {"constraint north", error_of<MapConstraint>, R"({"id":"c","kind":"north","featureId":"f","targetId":"t"})",
       "unknown variant `north`, expected one of `north-of`, `near`, `far`, `visible-from`, `reachable`"},
      {"constraint kind map", error_of<MapConstraint>, R"({"id":"c","kind":{"near":null},"featureId":"f","targetId":"t"})", ""},
      {"constraint note", error_of<MapConstraint>, R"({"note":1})",
       "unknown field `note`, expected one of `id`, `kind`, `featureId`, `targetId`, `distance`"},
      {"constraint four", error_of<MapConstraint>, R"(["c","near","f","t"])", ""},
      {"constraint three", error_of<MapConstraint>, R"(["c","near","f"])",
       "invalid length 3, expected struct MapConstraint with 5 elements"},
      {"constraint six", error_of<MapConstraint>, R"(["c","near","f","t",1,2])",
       "invalid length 6, expected fewer elements in array"},
      {"anchor pair", error_of<MapScaleAnchor>, "{" + anchor + R"(,"point":[10,20],"targetPoint":[1,2]})", ""},
      {"anchor one", error_of<MapScaleAnchor>, "{" + anchor + R"(,"point":[10],"targetPoint":[1,2]})",
       "invalid length 1, expected an array of length 2"},
      {"anchor none", error_of<MapScaleAnchor>, "{" + anchor + R"(,"point":[],"targetPoint":[1,2]})",
       "invalid length 0, expected an array of length 2"},
      {"anchor three", error_of<MapScaleAnchor>, "{" + anchor + R"(,"point":[10,20,30],"targetPoint":[1,2]})",
       "invalid length 3, expected fewer elements in array"},
      {"anchor object", error_of<MapScaleAnchor>, "{" + anchor + R"(,"point":{"x":10,"y":20},"targetPoint":[1,2]})",
       "invalid type: map, expected an array of length 2"},
      {"anchor no target point", error_of<MapScaleAnchor>, "{" + anchor + R"(,"point":[1,2]})", "missing field `targetPoint`"},
      {"anchor kind", error_of<MapScaleAnchor>, R"({"kind":"door"})", "unknown variant `door`, expected `entrance` or `landmark`"},
      {"anchor no feature kind", error_of<MapScaleAnchor>, R"({"id":"a","targetMapId":"m","targetFeatureId":"t","point":[1,2],"targetPoint":[1,2]})",
       "missing field `featureId`"},
      {"plate no view", error_of<MapStoryPlate>, R"({"id":"p","name":"n"})", "missing field `view`"},
      {"plate mono yes", error_of<MapStoryPlate>, R"({"id":"p","monochrome":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {"plate a text", error_of<MapStoryPlate>, R"("p")", "invalid type: string \"p\", expected struct MapStoryPlate"},
      {"plate short", error_of<MapStoryPlate>, R"(["p","n"])", "invalid length 2, expected struct MapStoryPlate with 4 elements"},
      {"wire orb", error_of<Wire>, R"({"symbol":"orb"})", ""},
      {"wire empty", error_of<Wire>, R"({})", "missing field `symbol`"},
      {"wire color", error_of<Wire>, R"({"symbol":"orb","color":"red"})", "unknown field `color`, expected `symbol`"},
      {"wire empty array", error_of<Wire>, R"([])", "invalid length 0, expected struct Wire with 1 element"},
      {"wire unknown and missing", error_of<Wire>, R"({"a":1})", "unknown field `a`, expected `symbol`"},
      {"wire symbol", error_of<Wire>, R"({"symbol":"gem"})",
       "unknown variant `gem`, expected one of `crystal`, `orb`, `relic`, `device`, `portal`, `sigil`, `vessel`, `plant`"},
  };
  check(std::begin(rows), std::end(rows));
  // The word itself is a valid symbol, as the "wire orb" row shows, so what gets it refused here
  // is that it stands bare and not inside an object.
  auto metadata = json::parse(R"("orb")");
  // This outer reader answers with a sentence of its own, not with the "invalid type" wording of
  // the struct readers. That is why it is checked outside the table.
  EXPECT_EQ(read_custom_item_metadata(metadata.value()).error(), "Custom item metadata must be an object");
}

// The binding and the stroke pass over unknown keys, such as `label` and `z`, while the edge
// appearance, the visual identity and the atmosphere refuse them and list their members. The
// points of a stroke follow the same strict rule as those of an anchor: arrays of exactly two
// numbers, with no object form.
TEST(ParsedObjectReaders, BoardAndThemeRecords) {
  // Nine of the ten members that the atmosphere's refusal lists. The one left out is image, so the
  // row that uses this text also shows that an atmosphere may come without an image.
  const std::string atmosphere =
      R"("source":"bundled","scene":"s","mode":"m","intensity":1,"blur":0,"overlay":0,"grain":0,"focalX":0,"focalY":0)";
  // When several members are missing, one is reported: the row without scene and grain names
  // scene, which comes first in the member list. The stroke rows that hold nothing but points work
  // because a fault inside a member is reported ahead of the absent id and name.
  const Row rows[] = {
      {"binding pin", error_of<WorldBoardBinding>, R"({"kind":"pin","id":"p","label":"x"})", ""},
      {"binding chapter", error_of<WorldBoardBinding>, R"({"kind":"chapter","id":"p"})",
       "unknown variant `chapter`, expected one of `entity`, `pin`, `event`, `section`"},
      {"binding empty", error_of<WorldBoardBinding>, R"({})", "missing field `kind`"},
      {"stroke no points", error_of<WorldBoardStroke>, R"({"id":"s","name":"n","color":"c","width":1})", "missing field `points`"},
      {"stroke points", error_of<WorldBoardStroke>, R"({"id":"s","name":"n","color":"c","width":1,"points":[[0,0],[10.5,3]],"z":1})", ""},
      {"stroke point three", error_of<WorldBoardStroke>, R"({"points":[[1,2,3]]})", "invalid length 3, expected fewer elements in array"},
      {"stroke point object", error_of<WorldBoardStroke>, R"({"points":[{"x":1,"y":2}]})", "invalid type: map, expected an array of length 2"},
      {"stroke point one", error_of<WorldBoardStroke>, R"({"points":[[1]]})", "invalid length 1, expected an array of length 2"},
      {"stroke points null", error_of<WorldBoardStroke>, R"({"points":null})", "invalid type: null, expected a sequence"},
      {"stroke short", error_of<WorldBoardStroke>, R"(["s"])", "invalid length 1, expected struct WorldBoardStroke with 5 elements"},
      {"edge no tone", error_of<WorldBoardEdgeAppearance>, R"({"arrows":"none","pattern":"solid","weight":"fine"})", "missing field `tone`"},
      {"edge color", error_of<WorldBoardEdgeAppearance>, R"({"arrows":"none","color":"x"})",
       "unknown field `color`, expected one of `arrows`, `pattern`, `tone`, `weight`"},
      {"edge arrows", error_of<WorldBoardEdgeAppearance>, R"({"arrows":"one"})", "unknown variant `one`, expected one of `none`, `end`, `both`"},
      {"identity", error_of<BoardVisualIdentity>, R"({"font":"f","accent":"a","palette":[],"texture":"t","ambienceUrl":null})", ""},
      {"identity palette num", error_of<BoardVisualIdentity>, R"({"palette":[1]})", "invalid type: integer `1`, expected a string"},
      {"identity palette null", error_of<BoardVisualIdentity>, R"({"palette":null})", "invalid type: null, expected a sequence"},
      {"identity extra", error_of<BoardVisualIdentity>, R"({"z":1})",
       "unknown field `z`, expected one of `font`, `accent`, `palette`, `texture`, `ambienceUrl`"},
      {"atmosphere", error_of<WorldAtmosphere>, "{" + atmosphere + "}", ""},
      {"atmosphere no scene grain", error_of<WorldAtmosphere>,
       R"({"source":"bundled","mode":"m","intensity":1,"blur":0,"overlay":0,"focalX":0,"focalY":0})", "missing field `scene`"},
      {"atmosphere extra", error_of<WorldAtmosphere>, R"({"a":1})",
       "unknown field `a`, expected one of `source`, `scene`, `image`, `mode`, `intensity`, `blur`, `overlay`, `grain`, `focalX`, `focalY`"},
  };
  check(std::begin(rows), std::end(rows));
}

// Two layers of checks meet here. The types of the members are checked with the usual messages,
// and rules about the meaning of the record answer with full sentences. Version 2 is a valid u32
// and falls to the rule, while 1.0 already fails on its type. The horizon must be written out, but
// it may be null, and 0 is accepted too.
TEST(ParsedObjectReaders, BibleRecords) {
  // What makes a source unique includes its book: scene `e` in books `a` and `b` counts as two
  // sources, while entry `e` given twice is a duplicate. A scene must name a book and a map must
  // not, and a breach of either gets the same sentence as a duplicate. The blank id is a space
  // followed by U+3000, the ideographic space, which the JSON parser decodes from its escape, so a
  // test for ASCII blanks alone would let it through.
  const Row rows[] = {
      {"composition", error_of<BibleComposition>, R"({"version":1,"horizon":null,"sources":[]})", ""},
      {"composition v2", error_of<BibleComposition>, R"({"version":2,"horizon":null,"sources":[]})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"composition v1.0", error_of<BibleComposition>, R"({"version":1.0,"horizon":null,"sources":[]})",
       "invalid type: floating point `1.0`, expected u32"},
      {"composition no horizon", error_of<BibleComposition>, R"({"version":1,"sources":[]})", "missing field `horizon`"},
      {"composition horizon 0", error_of<BibleComposition>, R"({"version":1,"horizon":0,"sources":[]})", ""},
      {"composition label", error_of<BibleComposition>, R"({"label":1})",
       "unknown field `label`, expected one of `version`, `horizon`, `sources`"},
      {"duplicate entries", error_of<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[{"source":{"kind":"entry","id":"e"}},{"source":{"kind":"entry","id":"e"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"scenes in two books", error_of<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[{"source":{"kind":"scene","id":"e","bookId":"a"}},{"source":{"kind":"scene","id":"e","bookId":"b"}}]})",
       ""},
      {"scene without book", error_of<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[{"source":{"kind":"scene","id":"e"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"map with book", error_of<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[{"source":{"kind":"map","id":"e","bookId":"a"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"blank id", error_of<BibleComposition>,
       R"({"version":1,"horizon":null,"sources":[{"source":{"kind":"map","id":" \u3000"}}]})",
       "Bible selections contain missing or duplicate source identities."},
      {"sources null", error_of<BibleComposition>, R"({"version":1,"horizon":null,"sources":null})",
       "invalid type: null, expected a sequence"},
      {"selection first 0", error_of<BibleSourceSelection>, R"({"source":{"kind":"map","id":"e"},"firstVisibleIn":0})",
       "Bible source visibility must start at Book 1 or later."},
      {"selection first 3", error_of<BibleSourceSelection>, R"({"source":{"kind":"map","id":"e"},"firstVisibleIn":3})", ""},
      {"selection first null", error_of<BibleSourceSelection>, R"({"source":{"kind":"map","id":"e"},"firstVisibleIn":null})", ""},
      {"selection note", error_of<BibleSourceSelection>, R"({"note":1})", "unknown field `note`, expected `source` or `firstVisibleIn`"},
      {"selection none", error_of<BibleSourceSelection>, R"({})", "missing field `source`"},
      {"selection short", error_of<BibleSourceSelection>, R"([])", "invalid length 0, expected struct BibleSourceSelection with 2 elements"},
      {"section minimal", error_of<SeriesBibleSection>, R"({"id":"s","title":"t","pinned":true})", ""},
      {"section origin null", error_of<SeriesBibleSection>, R"({"id":"s","title":"t","origin":null})",
       "invalid type: null, expected string or map"},
      {"section origin word", error_of<SeriesBibleSection>, R"({"id":"s","title":"t","origin":"ai"})",
       "unknown variant `ai`, expected `generated` or `author`"},
      {"section illustration null", error_of<SeriesBibleSection>, R"({"id":"s","title":"t","illustration":null})", ""},
      {"section empty alt", error_of<SeriesBibleSection>,
       R"({"id":"s","title":"t","illustration":{"pngBase64":"","sha256":"","width":1,"height":1,"alt":"","branchLabel":null}})",
       "The Bible picture needs alt text and a supported image size."},
      {"section short", error_of<SeriesBibleSection>, R"(["s"])", "invalid length 1, expected struct SeriesBibleSection with 7 elements"},
  };
  check(std::begin(rows), std::end(rows));
}

// Where a sign is allowed depends on the member. The epoch year takes -3000, an era may start on
// day -5 and an event may lie on day -1, but the week offset is unsigned and refuses -1. The name
// alone makes a valid calendar.
TEST(ParsedObjectReaders, CalendarEventAndMemoRecords) {
  // The value 4294967296 is 2 to the power of 32, one more than a u32 can hold, so it is called an
  // invalid value, while 30.0 is an invalid type although it is a whole number. A month passes
  // over the unknown `x` and then misses its name; a memo refuses `speaker` at once, before its
  // missing members are reported.
  const Row rows[] = {
      {"calendar name", error_of<WorldCalendar>, R"({"name":"c"})", ""},
      {"calendar no name", error_of<WorldCalendar>, R"({"dayArtwork":{},"months":[],"dayNames":[],"weekOffset":0,"leap":null,"moons":[],"eras":[],"epochYear":0})",
       "missing field `name`"},
      {"calendar months null", error_of<WorldCalendar>, R"({"name":"c","months":null})", "invalid type: null, expected a sequence"},
      {"calendar week -1", error_of<WorldCalendar>, R"({"name":"c","weekOffset":-1})", "invalid value: integer `-1`, expected usize"},
      {"calendar epoch", error_of<WorldCalendar>, R"({"name":"c","epochYear":-3000})", ""},
      {"calendar artwork num", error_of<WorldCalendar>, R"({"name":"c","dayArtwork":{"a":1}})", "invalid type: integer `1`, expected a string"},
      {"calendar leap text", error_of<WorldCalendar>, R"({"name":"c","leap":"x"})", "invalid type: string \"x\", expected struct LeapRule"},
      {"calendar a text", error_of<WorldCalendar>, R"("c")", "invalid type: string \"c\", expected struct WorldCalendar"},
      {"month 30.0", error_of<CalendarMonth>, R"({"name":"m","days":30.0})", "invalid type: floating point `30.0`, expected u32"},
      {"month big", error_of<CalendarMonth>, R"({"name":"m","days":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"month none", error_of<CalendarMonth>, R"({"x":1})", "missing field `name`"},
      {"era null suffix", error_of<Era>, R"({"name":"e","startsOnDay":-5,"yearSuffix":null})", ""},
      {"era no day", error_of<Era>, R"({"name":"e"})", "missing field `startsOnDay`"},
      {"event minimal", error_of<WorldEvent>, R"({"id":"e","title":"t","day":-1,"colour":"red","firstVisibleIn":null})", ""},
      {"event first 0", error_of<WorldEvent>, R"({"id":"e","title":"t","day":1,"firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"event first 1", error_of<WorldEvent>, R"({"id":"e","title":"t","day":1,"firstVisibleIn":1})", ""},
      {"event no day", error_of<WorldEvent>, R"({"id":"e","title":"t"})", "missing field `day`"},
      {"memo speaker", error_of<WorldVoiceMemo>, R"({"id":"m","speaker":"x"})",
       "unknown field `speaker`, expected one of `id`, `title`, `asset`, `durationMs`, `transcript`, `note`"},
      {"memo minimal", error_of<WorldVoiceMemo>, R"({"id":"m","title":"t","asset":"a","durationMs":5})", ""},
      {"memo no duration", error_of<WorldVoiceMemo>, R"({"id":"m","title":"t","asset":"a"})", "missing field `durationMs`"},
  };
  check(std::begin(rows), std::end(rows));
}

// Kept apart from knowledge_record so that rows which spell out a record by hand can reuse it, and
// the row about missing evidence can leave it out. It carries no comma at either end.
const std::string kEvidence = R"("evidence":{"note":"n","passage":null})";
// Gives a valid belief record with further members added at its end. The addition must be empty or
// begin with a comma, because it follows the evidence directly: ,"truth":null gives a record with
// an explicit null, and "" gives one with no truth at all.
std::string knowledge_record(const std::string& members) {
  return R"({"id":"k","kind":"belief","propositionId":"p","action":"learn","basis":{"kind":"day","day":1},)" +
         kEvidence + members + "}";
}

// A record's truth may be absent or null, but a word has to be one of the three listed. The object
// form of kind needs exactly one key with null under it, and each way of breaking that has its own
// message: {"belief":1} wants a unit, {} wants a single key, and 3 wants a string or a map.
TEST(ParsedObjectReaders, KnowledgeRecords) {
  // The basis works differently from kind: it is an object whose own kind member selects the
  // variant. So {"day":1} is refused for the missing kind even though the day is there, and
  // {"kind":"week"} is refused by the word before anything else in it matters. For quoteOffset,
  // 2.0 is refused although it equals a whole number, because its written form makes it floating
  // point.
  const Row rows[] = {
      {"knowledge no decisions", error_of<WorldKnowledge>, R"({"propositions":[],"records":[]})", ""},
      {"knowledge no records", error_of<WorldKnowledge>, R"({"propositions":[]})", "missing field `records`"},
      {"knowledge records null", error_of<WorldKnowledge>, R"({"propositions":[],"records":null})", "invalid type: null, expected a sequence"},
      {"record truth absent", error_of<KnowledgeRecord>, knowledge_record(""), ""},
      {"record truth null", error_of<KnowledgeRecord>, knowledge_record(R"(,"truth":null)"), ""},
      {"record truth maybe", error_of<KnowledgeRecord>, knowledge_record(R"(,"truth":"maybe")"),
       "unknown variant `maybe`, expected one of `true`, `false`, `unknown`"},
      {"record kind map", error_of<KnowledgeRecord>,
       R"({"id":"k","kind":{"belief":null},"propositionId":"p","action":"learn","basis":{"kind":"day","day":1},)" + kEvidence + "}", ""},
      {"record kind unit", error_of<KnowledgeRecord>, R"({"kind":{"belief":1}})", "invalid type: integer `1`, expected unit"},
      {"record kind empty", error_of<KnowledgeRecord>, R"({"kind":{}})", "invalid value: map, expected map with a single key"},
      {"record kind believe", error_of<KnowledgeRecord>, R"({"kind":"believe"})",
       "unknown variant `believe`, expected one of `knowledge`, `belief`, `disclosure`"},
      {"record kind number", error_of<KnowledgeRecord>, R"({"kind":3})", "invalid type: integer `3`, expected string or map"},
      {"record no evidence", error_of<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","propositionId":"p","action":"learn","basis":{"kind":"day","day":1}})", "missing field `evidence`"},
      {"record no basis", error_of<KnowledgeRecord>,
       R"({"id":"k","kind":"belief","propositionId":"p","action":"learn",)" + kEvidence + "}", "missing field `basis`"},
      {"record basis null", error_of<KnowledgeRecord>, R"({"basis":null})", "invalid type: null, expected internally tagged enum KnowledgeBasis"},
      {"record basis week", error_of<KnowledgeRecord>, R"({"basis":{"kind":"week"}})", "unknown variant `week`, expected one of `day`, `event`, `order`"},
      {"record basis no kind", error_of<KnowledgeRecord>, R"({"basis":{"day":1}})", "missing field `kind`"},
      {"passage null sel", error_of<KnowledgePassage>, R"({"bookId":"b","sectionId":"s","nodeId":"n","quote":"q","selection":null})", ""},
      {"passage no quote", error_of<KnowledgePassage>, R"({"bookId":"b","sectionId":"s","nodeId":"n"})", "missing field `quote`"},
      {"selection 0", error_of<KnowledgeSelection>, R"({"paragraphText":"p","quoteOffset":0})", ""},
      {"selection -1", error_of<KnowledgeSelection>, R"({"paragraphText":"p","quoteOffset":-1})", "invalid value: integer `-1`, expected usize"},
      {"selection 2.0", error_of<KnowledgeSelection>, R"({"paragraphText":"p","quoteOffset":2.0})", "invalid type: floating point `2.0`, expected usize"},
      {"selection text", error_of<KnowledgeSelection>, R"({"paragraphText":"p","quoteOffset":"2"})", "invalid type: string \"2\", expected usize"},
      {"decision note", error_of<KnowledgeDecision>, R"({"id":"d","findingId":"f","reason":"r","note":1})", ""},
  };
  check(std::begin(rows), std::end(rows));
}

// The members that the full review rows have in common, without braces. The two that are also
// required, before and dismissals, are left out so that a row can show what happens when either is
// absent. Rows add them with a leading comma.
const std::string kReview =
    R"("id":"r","worldId":"w","acceptedAt":"t","change":{"kind":"birth","entityId":"e"},"after":null,)"
    R"("targetLabel":"x","findings":[])";

// Null and absence differ for before: the key must be present, but its value may be null, a number
// or an x and y point. The commonFindings member is looser and may be left out or be null, though
// an object in its place is refused.
TEST(ParsedObjectReaders, ChangeReviewAndAssistanceRecords) {
  // The refusal of the text "a" names only the untagged enum and not the forms that it would take,
  // since no tag says which one was meant. An empty array doesn't pass for an empty map, so
  // dismissals must be {} even when there are none. In an assistance decision, finding takes
  // nested JSON of free shape and scope takes free text.
  const Row rows[] = {
      {"review minimal", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":null,"dismissals":{}})", ""},
      {"review no dismissals", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":null})", "missing field `dismissals`"},
      {"review common null", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":null,"dismissals":{},"commonFindings":null})", ""},
      {"review common map", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":null,"dismissals":{},"commonFindings":{}})",
       "invalid type: map, expected a sequence"},
      {"review before 3", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":3,"dismissals":{}})", ""},
      {"review before 2.5", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":2.5,"dismissals":{}})", ""},
      {"review before point", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":{"x":1,"y":2},"dismissals":{}})", ""},
      {"review before text", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"before":"a","dismissals":{}})",
       "data did not match any variant of untagged enum ReviewFactValue"},
      {"review no before", error_of<ChangeReviewRecord>, "{" + kReview + R"(,"dismissals":{}})", "missing field `before`"},
      {"review change null", error_of<ChangeReviewRecord>, R"({"change":null})", "invalid type: null, expected internally tagged enum ReviewFactChange"},
      {"review change no kind", error_of<ChangeReviewRecord>, R"({"change":{"entityId":"e"}})", "missing field `kind`"},
      {"review change move", error_of<ChangeReviewRecord>, R"({"change":{"kind":"move"}})", "unknown variant `move`, expected one of `birth`, `pin`, `rule`"},
      {"review dismissals array", error_of<ChangeReviewRecord>, R"({"dismissals":[]})", "invalid type: sequence, expected a map"},
      {"decision finding", error_of<WorldAssistanceDecision>,
       R"({"id":"d","worldId":"w","scope":"anything","scopeId":"s","findingId":"f","reason":"r","decision":"x","finding":{"a":[[1],[]]}})", ""},
      {"decision scope num", error_of<WorldAssistanceDecision>, R"({"scope":3})", "invalid type: integer `3`, expected a string"},
      {"decision none", error_of<WorldAssistanceDecision>, R"({})", "missing field `id`"},
  };
  check(std::begin(rows), std::end(rows));
}

// The object readers by name, each as the record's entry reads an object.
TEST(ParsedObjectReaders, NamedObjectReaders) {
  // These rows expect the same wording from the named functions as the tables above expect from
  // json::read_value, so a caller may use either way in without seeing other messages. The marker
  // row also puts a positional array inside an object: book is ["r","m","b"] there, so the named
  // reader has to accept both layouts for its nested record. The stroke styles are keyed by name,
  // and the fault of {"pencil":5} lies in the value under that key.
  const Row rows[] = {
      {"branch", error_of_reader<read_experimental_branch_from_value>,
       R"({"id":"a","name":"b","baseBookId":"c","baseWorldId":"d"})", ""},
      {"branch extra", error_of_reader<read_experimental_branch_from_value>, R"({"id":"a","q":1})",
       "unknown field `q`, expected one of `id`, `name`, `baseBookId`, `baseWorldId`"},
      {"file", error_of_reader<read_snapshot_file_from_value>,
       R"({"owner":"o","path":"p","sha256":"s","bytes":0})", ""},
      {"directory", error_of_reader<read_snapshot_directory_from_value>, R"({"path":"p"})",
       "missing field `owner`"},
      {"links", error_of_reader<read_world_link_preferences_from_value>,
       R"({"bookId":"b","mode":"off","rules":[],"n":1})", ""},
      {"identity", error_of_reader<world_promotion::read_identity_from_value>,
       R"({"root":"r","manifestHash":"m"})", "missing field `bookHash`"},
      {"marker", error_of_reader<world_promotion::read_promotion_restore_record_from_value>,
       marker("0", R"(["r","m","b"])"), ""},
      {"label", error_of_reader<read_map_label_from_value>, R"({"id":"l","text":"t","x":1})",
       "missing field `y`"},
      {"route", error_of_reader<read_map_route_from_value>, R"({"id":"r","firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"stroke styles", error_of_reader<read_map_stroke_styles_from_value>, R"({"pencil":5})",
       "invalid type: integer `5`, expected struct MapCreatorStrokeStyle"},
      {"calendar", error_of_reader<read_world_calendar_from_value>, R"({"months":[]})",
       "missing field `name`"},
      {"month", error_of_reader<read_calendar_month_from_value>, R"({"name":"m","days":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"era", error_of_reader<read_era_from_value>, R"({"name":"e","startsOnDay":3})", ""},
      {"event", error_of_reader<read_world_event_from_value>,
       R"({"id":"e","title":"t","day":1,"colour":"red"})", ""},
      {"event first book", error_of_reader<read_world_event_from_value>,
       R"({"id":"e","title":"t","day":1,"firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"memo", error_of_reader<read_world_voice_memo_from_value>, R"({"id":"m","speaker":"x"})",
       "unknown field `speaker`, expected one of `id`, `title`, `asset`, `durationMs`, `transcript`, `note`"},
      {"constraint", error_of_reader<read_map_constraint_from_value>,
       R"({"id":"c","kind":"north","featureId":"f","targetId":"t"})",
       "unknown variant `north`, expected one of `north-of`, `near`, `far`, `visible-from`, `reachable`"},
      {"constraint word object", error_of_reader<read_map_constraint_from_value>,
       R"({"id":"c","kind":{"near":null},"featureId":"f","targetId":"t","distance":3})", ""},
      {"anchor", error_of_reader<read_map_scale_anchor_from_value>,
       R"({"id":"a","featureId":"f","targetMapId":"m","targetFeatureId":"t","kind":"landmark","point":[10],"targetPoint":[1,2]})",
       "invalid length 1, expected an array of length 2"},
      {"anchor kind", error_of_reader<read_map_scale_anchor_from_value>, R"({"id":"a","kind":"door"})",
       "unknown variant `door`, expected `entrance` or `landmark`"},
      {"plate", error_of_reader<read_map_story_plate_from_value>, R"({"id":"p","name":"n"})",
       "missing field `view`"},
      {"wire", error_of_reader<read_custom_item_wire_from_value>, R"({"symbol":"orb","color":"red"})",
       "unknown field `color`, expected `symbol`"},
      {"binding", error_of_reader<read_world_board_binding_from_value>, R"({"kind":"chapter","id":"i"})",
       "unknown variant `chapter`, expected one of `entity`, `pin`, `event`, `section`"},
      {"binding kind", error_of_reader<deserialize_world_binding_kind_value>, R"({"pin":1})",
       "invalid type: integer `1`, expected unit"},
      {"stroke", error_of_reader<read_world_board_stroke_from_value>,
       R"({"id":"s","name":"S","color":"c","width":2})", "missing field `points`"},
      {"edge look", error_of_reader<read_world_board_edge_appearance_from_value>,
       R"({"arrows":"none","pattern":"solid","tone":"auto","weight":"fine","color":"x"})",
       "unknown field `color`, expected one of `arrows`, `pattern`, `tone`, `weight`"},
      {"identity", error_of_reader<read_board_visual_identity_from_value>,
       R"({"font":"f","accent":"a","palette":[1],"texture":"t"})",
       "invalid type: integer `1`, expected a string"},
      {"atmosphere", error_of_reader<read_world_atmosphere_from_value>,
       R"({"source":"s","image":null,"mode":"m","intensity":1,"blur":0,"overlay":0,"focalX":0,"focalY":0})",
       "missing field `scene`"},
      {"composition", error_of_reader<read_bible_composition_from_value>,
       R"({"version":2,"horizon":null,"sources":[]})",
       "Unsupported Bible composition version. Open with a compatible Sorvel."},
      {"selection", error_of_reader<read_bible_source_selection_from_value>,
       R"({"source":{"kind":"entry","id":"e"},"firstVisibleIn":0})",
       "Bible source visibility must start at Book 1 or later."},
      {"section", error_of_reader<read_series_bible_section_from_value>,
       R"({"id":"s","title":"t","pinned":true})", ""},
      {"knowledge", error_of_reader<read_world_knowledge_from_value>, R"({"propositions":[]})",
       "missing field `records`"},
      {"knowledge record", error_of_reader<read_knowledge_record_from_value>, R"({"id":"k","truth":"maybe"})",
       "unknown variant `maybe`, expected one of `true`, `false`, `unknown`"},
      {"passage", error_of_reader<read_knowledge_passage_from_value>,
       R"({"bookId":"b","sectionId":"s","nodeId":"n"})", "missing field `quote`"},
      {"quote selection", error_of_reader<read_knowledge_selection_from_value>,
       R"({"paragraphText":"p","quoteOffset":2.0})", "invalid type: floating point `2.0`, expected usize"},
      {"decision", error_of_reader<read_knowledge_decision_from_value>,
       R"({"id":"d","findingId":"f","reason":"r","note":1})", ""},
      {"review", error_of_reader<read_change_review_record_from_value>, R"({"id":"r","before":"x"})",
       "data did not match any variant of untagged enum ReviewFactValue"},
      {"assistance", error_of_reader<read_world_assistance_decision_from_value>, R"({"id":"a","scope":1})",
       "invalid type: integer `1`, expected a string"},
  };
  check(std::begin(rows), std::end(rows));
  // The table can only show that a word is accepted, so the results of the two kind readers are
  // checked here by value. One is given the object form and the other the plain word, and each
  // must arrive at the matching enumerator.
  auto near = deserialize_map_constraint_kind_value(json::parse(R"({"near":null})").value());
  // A failed read ends the test at this point and prints the reader's message, so that value()
  // below is reached only after a success.
  ASSERT_TRUE(near) << near.error();
  EXPECT_EQ(near.value(), MapConstraintKind::near);
  auto entrance = deserialize_map_anchor_kind_value(json::parse(R"("entrance")").value());
  ASSERT_TRUE(entrance) << entrance.error();
  EXPECT_EQ(entrance.value(), MapAnchorKind::entrance);
  // The parsed value is a temporary that is gone after this statement, so the styles checked below
  // must not point into it. No style is required: an empty object is a success that holds nothing,
  // not an error.
  auto styles = read_map_stroke_styles_from_value(json::parse("{}").value());
  ASSERT_TRUE(styles);
  EXPECT_TRUE(styles->empty());
}

// The chapter's object reader hands a refusal of its member reader up unchanged.
TEST(ParsedObjectReaders, ChapterObject) {
  // The kind and id are well formed and only the title has the wrong type, so the refusal has to
  // come from reading the members and not from the choice of the kind.
  auto object = json::parse(R"({"kind":"chapter","id":"c","title":7})");
  auto read = read_chapter_object(object.value());
  // Reading error() below makes sense only for a failed read, so an unexpected success stops the
  // test here.
  ASSERT_FALSE(read);
  // Both readers get the same parsed object and their messages are compared with each other, so
  // the test needn't repeat the full wording and still notices text that is added or lost on the
  // way up.
  EXPECT_EQ(read.error(), read_chapter_from_value(object.value()).error());
  // Equality alone would also hold if both readers failed for some unrelated reason. This ties the
  // shared message to the number 7 standing where a text belongs.
  EXPECT_NE(read.error().find("expected a string"), std::string::npos) << read.error();
}

}  // namespace
}  // namespace sorvel::model
