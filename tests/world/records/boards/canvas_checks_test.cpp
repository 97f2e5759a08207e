// The checks a board passes as it is read, on both roads: its rooms, map cards, strokes, cards
// and links, and groups, each refusal with its own message and the first in that order.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/world/boards/board_checks.hpp"
#include "model/world/boards/room_parts.hpp"
#include "src/domain/canvas_room_checks/canvas_room_checks.hpp"
#include "src/domain/world_board_groups/world_board_groups.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using domain::kCanvasRoomsRefused;
using domain::validate_canvas_rooms;
using testing::value_error;

// The refusal texts are kept as strings so that they can stand in the message column of the table
// and be compared with the errors returned by direct calls.
const std::string kRooms = std::string(kCanvasRoomsRefused);
const std::string kMaps = std::string(kCanvasMapCardsRefused);
const std::string kStrokes = std::string(kCanvasStrokesRefused);
// The group text comes from a function. Comparing against it shows which check refused but would
// not notice a change of wording, so a separate test pins the sentence itself.
const std::string kGroups = canvas_group_error();

// The smallest board that reads. `more` must be empty or begin with a comma, since it follows the
// name directly. The id `b` matters to the rows about parents: a room whose `parentBoardId` is `b`
// names its own board.
std::string board(const std::string& more) { return R"({"id":"b","name":"n")" + more + "}"; }
std::string nodes(const std::string& list) { return board(R"(,"nodes":[)" + list + "]"); }
// Every card made here has the id `n`. Groups rely on that to name it in `nodeIds`, and two calls
// in one list give two cards of one id.
std::string node(const std::string& kind, const std::string& more = "") {
  return R"({"id":"n","kind":")" + kind + R"(","x":0,"y":0)" + more + "}";
}
std::string room(const std::string& layer) { return board(R"(,"experience":{)" + layer + "}"); }
// `palette` goes in as raw JSON and the other three as quoted text. The result is a key with its
// object and no outer braces, so it fits straight into `room`, or after a comma into the `more` of
// a moment.
std::string identity(const std::string& font, const std::string& accent, const std::string& palette,
                     const std::string& texture, const std::string& more = "") {
  return R"("identity":{"font":")" + font + R"(","accent":")" + accent + R"(","palette":)" + palette +
         R"(,"texture":")" + texture + "\"" + more + "}";
}
// `width` and `points` are raw JSON. The defaults are valid, one point at the origin and the id
// `s`, so a row fails for the field it changes. Two calls with the default id make a duplicate.
std::string stroke(const std::string& name, const std::string& color, const std::string& width,
                   const std::string& points = "[[0,0]]", const std::string& id = "s") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","color":")" + color + R"(","width":)" + width +
         R"(,"points":)" + points + "}";
}
// No comma comes before the object, so lists of groups are joined by the caller. `more` adds the
// member lists or the note.
std::string group(const std::string& id, const std::string& more = "") {
  return R"({"id":")" + id + R"(","name":"G","x":0,"y":0)" + more + "}";
}
// The board holds one note with the id `n` unless a row passes its own cards, so `"nodeIds":["n"]`
// finds its card and `["x"]` does not.
std::string groups(const std::string& list, const std::string& node_list = node("note")) {
  return board(R"(,"nodes":[)" + node_list + R"(],"groups":[)" + list + "]");
}
// Builds a palette of n equal colours; `hexes(2)` gives `["#a0B1c2","#a0B1c2"]`. The mixed case is
// deliberate input, as colours are accepted in either case, and repeated colours are no fault.
std::string hexes(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + "\"#a0B1c2\"";
  return out + "]";
}
// `basis` is raw JSON because it is an object whose keys depend on its kind: `day` for a day,
// `eventId` for an event.
std::string moment(const std::string& id, const std::string& name, const std::string& basis,
                   const std::string& more = "") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","basis":)" + basis + more + "}";
}
const std::string kDay = R"({"kind":"day","day":1})";

// Each row reads a whole board from JSON, so this covers the checks as the reader runs them, not
// as direct calls. Most rows change one thing in an otherwise valid board, which ties the refusal
// to that change. A bad group inside a moment answers with the group message, although the moment
// belongs to the room. In the last rows two faults share a board: the stroke comes before the room
// in the text, yet the room's message is returned, so the order is that of the checks and not of
// the JSON.
TEST(CanvasChecks, EachRuleRefusesWithItsMessage) {
  // One character past the longest id accepted; the row before it passes 256.
  const std::string long_id(257, 'i');
  // Many limits are tested on both sides: a crop at x 100 passes and 100.001 fails, a palette
  // holds 12 colours but not 13, a moment's name 200 characters but not 201. The last day accepted
  // is 9007199254740991, which is 2^53 - 1, the end of the range where a double holds every whole
  // number exactly. Links are not checked for missing ends here: the reference link to a junction
  // starts from `a`, which is no card on that board, and still passes.
  testing::run_cases({
      {"a source reference of a blank board", value_error<WorldBoard>,
       nodes(node("note", R"(,"experience":{"sourceReference":{"boardId":" ","nodeId":"x"}})")), kRooms},
      {"a board id of 256", value_error<WorldBoard>,
       nodes(node("note", R"(,"experience":{"boardId":")" + std::string(256, 'i') + "\"}")), ""},
      {"a board id of 257", value_error<WorldBoard>,
       nodes(node("note", R"(,"experience":{"boardId":")" + long_id + "\"}")), kRooms},
      {"a profile on a bare image", value_error<WorldBoard>,
       nodes(node("image", R"(,"experience":{"profileId":"p"})")), ""},
      {"a profile on an image with a picture", value_error<WorldBoard>,
       nodes(node("image", R"(,"image":"a.png","experience":{"profileId":"p"})")), kRooms},
      {"a crop at its bounds", value_error<WorldBoard>,
       nodes(node("image", R"(,"experience":{"crop":{"x":100,"y":0,"zoom":3}})")), ""},
      {"a crop past x", value_error<WorldBoard>,
       nodes(node("image", R"(,"experience":{"crop":{"x":100.001,"y":0,"zoom":3}})")), kRooms},
      {"a crop zoom of 0.99", value_error<WorldBoard>,
       nodes(node("image", R"(,"experience":{"crop":{"x":0,"y":0,"zoom":0.99}})")), kRooms},
      {"a crop on a note", value_error<WorldBoard>,
       nodes(node("note", R"(,"experience":{"crop":{"x":0,"y":0,"zoom":1}})")), kRooms},
      {"a variant group of one underscore", value_error<WorldBoard>, room(R"("variantGroupId":"_a")"), ""},
      {"a variant group of two underscores", value_error<WorldBoard>, room(R"("variantGroupId":"__a")"),
       kRooms},
      {"a room its own parent", value_error<WorldBoard>, room(R"("parentBoardId":"b")"), kRooms},
      {"a scene of blank section", value_error<WorldBoard>,
       room(R"("scene":{"bookId":"b","sectionId":"   "})"), kRooms},
      {"an identity of mixed-case hex", value_error<WorldBoard>,
       room(identity("humanist", "#aBcDeF", hexes(12), "linen")), ""},
      {"a font with a capital", value_error<WorldBoard>, room(identity("Humanist", "#000000", "[]", "none")),
       kRooms},
      {"a texture with a capital", value_error<WorldBoard>,
       room(identity("editorial", "#000000", "[]", "Paper")), kRooms},
      {"an accent of three digits", value_error<WorldBoard>,
       room(identity("editorial", "#abc", "[]", "none")), kRooms},
      {"a palette of 13", value_error<WorldBoard>, room(identity("editorial", "#000000", hexes(13), "none")),
       kRooms},
      {"a colour past F", value_error<WorldBoard>, room(identity("editorial", "#00000G", "[]", "none")),
       kRooms},
      {"an ambience over http", value_error<WorldBoard>,
       room(identity("typewriter", "#000000", "[]", "none", R"(,"ambienceUrl":"http://a.org/r.ogg")")),
       kRooms},
      {"an ambience with a user", value_error<WorldBoard>,
       room(identity("typewriter", "#000000", "[]", "none", R"(,"ambienceUrl":"https://me@a.org/r.ogg")")),
       kRooms},
      {"two moments of one id", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", "A", kDay) + "," + moment("m", "B", kDay) + "]"), kRooms},
      {"a moment name of 200", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", std::string(200, 'n'), kDay) + "]"), ""},
      {"a moment name of 201", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", std::string(201, 'n'), kDay) + "]"), kRooms},
      {"the last exact day", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", "M", R"({"kind":"day","day":9007199254740991})") + "]"), ""},
      {"a day past exact", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", "M", R"({"kind":"day","day":9007199254740992})") + "]"), kRooms},
      {"a blank event", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", "M", R"({"kind":"event","eventId":" "})") + "]"), kRooms},
      {"a moment with a group of no card", value_error<WorldBoard>,
       room(R"("moments":[)" +
            moment("m", "M", kDay, R"(,"groups":[{"id":"g","name":"G","x":0,"y":0,"nodeIds":["x"]}])") + "]"),
       kGroups},
      {"a moment identity of a bad font", value_error<WorldBoard>,
       room(R"("moments":[)" + moment("m", "M", kDay, "," + identity("serif", "#000000", "[]", "none")) +
            "]"),
       kRooms},

      {"a map card", value_error<WorldBoard>,
       nodes(node("image", R"(,"studioMapId":"m","w":1200,"rotation":-360)")), ""},
      {"a map card on a note", value_error<WorldBoard>, nodes(node("note", R"(,"studioMapId":"m")")), kMaps},
      {"a blank map id", value_error<WorldBoard>, nodes(node("image", R"(,"studioMapId":" ")")), kMaps},
      {"a map card with a picture", value_error<WorldBoard>,
       nodes(node("image", R"(,"studioMapId":"m","image":"a.png")")), kMaps},
      {"a map card of no width", value_error<WorldBoard>, nodes(node("image", R"(,"studioMapId":"m","w":0)")),
       kMaps},
      {"a map card turned past 360", value_error<WorldBoard>,
       nodes(node("image", R"(,"studioMapId":"m","rotation":361)")), kMaps},

      {"a stroke of the widest", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#ABCdef", "64") + "]"), ""},
      {"a stroke too thin", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000000", "0.4") + "]"), kStrokes},
      {"a stroke of a short colour", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000", "1") + "]"), kStrokes},
      {"a stroke of a blank name", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke(" ", "#000000", "1") + "]"), kStrokes},
      {"a stroke of no points", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000000", "1", "[]") + "]"), kStrokes},
      {"a stroke off the board", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000000", "1", "[[1000000001,0]]") + "]"), kStrokes},
      {"two strokes of one id", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000000", "1") + "," + stroke("T", "#000000", "1") + "]"),
       kStrokes},

      {"a junction with text", value_error<WorldBoard>, nodes(node("junction", R"(,"text":"t")")),
       std::string(kCanvasJunctionsRefused)},
      {"a junction with a binding", value_error<WorldBoard>,
       nodes(node("junction", R"(,"binding":{"kind":"entity","id":"e"})")),
       std::string(kCanvasJunctionsRefused)},
      {"a story link to a junction", value_error<WorldBoard>,
       board(R"(,"nodes":[)" + node("junction") +
             R"(],"edges":[{"id":"e","from":"a","to":"n","kind":"story"}])"),
       std::string(kStoryLinksRefused)},
      {"a reference link to a junction", value_error<WorldBoard>,
       board(R"(,"nodes":[)" + node("junction") + R"(],"edges":[{"id":"e","from":"a","to":"n"}])"), ""},
      {"a bend off the board", value_error<WorldBoard>,
       board(R"(,"edges":[{"id":"e","from":"a","to":"b","bend":[0,-1000000001]}])"),
       std::string(kCanvasBendsRefused)},
      {"a shaped image", value_error<WorldBoard>, nodes(node("image", R"(,"shape":"diamond")")),
       std::string(kCanvasShapesRefused)},

      {"a group of the card", value_error<WorldBoard>, groups(group("g", R"(,"nodeIds":["n"])")), ""},
      {"two groups of one id", value_error<WorldBoard>, groups(group("g") + "," + group("g")), kGroups},
      {"a group named as a card", value_error<WorldBoard>, groups(group("n")), kGroups},
      {"a group of a blank name", value_error<WorldBoard>, groups(R"({"id":"g","name":" ","x":0,"y":0})"),
       kGroups},
      {"a note of 10,001", value_error<WorldBoard>,
       groups(group("g", R"(,"note":")" + std::string(10001, 'n') + "\"")), kGroups},
      {"a group off the board", value_error<WorldBoard>, groups(R"({"id":"g","name":"G","x":1e10,"y":0})"),
       kGroups},
      {"a group of a missing card", value_error<WorldBoard>, groups(group("g", R"(,"nodeIds":["x"])")),
       kGroups},
      {"a card in two groups", value_error<WorldBoard>,
       groups(group("g", R"(,"nodeIds":["n"])") + "," + group("h", R"(,"nodeIds":["n"])")), kGroups},
      {"a group in two groups", value_error<WorldBoard>,
       groups(group("g", R"(,"groupIds":["i"])") + "," + group("h", R"(,"groupIds":["i"])") + "," +
              group("i")),
       kGroups},
      {"a group inside itself", value_error<WorldBoard>, groups(group("g", R"(,"groupIds":["g"])")), kGroups},
      {"two groups inside each other", value_error<WorldBoard>,
       groups(group("g", R"(,"groupIds":["h"])") + "," + group("h", R"(,"groupIds":["g"])")), kGroups},
      {"two cards of one id among groups", value_error<WorldBoard>,
       groups(group("g"), node("note") + "," + node("note")), kGroups},

      // The first refusal in the order of the checks answers.
      {"a bad room and a bad stroke", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000", "1") + R"(],"experience":{"parentBoardId":"b"})"),
       kRooms},
      {"a bad stroke and a bad group", value_error<WorldBoard>,
       board(R"(,"strokes":[)" + stroke("S", "#000", "1") +
             R"(],"groups":[{"id":"g","name":" ","x":0,"y":0}])"),
       kStrokes},
  });
}

// A line of groups g0 > g1 > ... > g(n-1), listed last first.
WorldBoard nested_groups(int n) {
  WorldBoard b;
  b.id = "b";
  // Counting down puts the deepest group at the front of the list and `g0` at the back. The tests
  // below depend on this when they edit `groups.front()` or `groups[0]`.
  for (int i = n - 1; i >= 0; --i) {
    WorldBoardGroup g;
    g.id = "g" + std::to_string(i);
    g.name = "G";
    // Each group holds the next one, and the last holds none. With n = 3 the list is g2 without
    // members, g1 holding g2, and g0 holding g1.
    if (i + 1 < n) g.group_ids = {"g" + std::to_string(i + 1)};
    b.groups.push_back(g);
  }
  return b;
}

// The other tests compare with whatever this function returns, so this is the one place that fixes
// the words.
TEST(CanvasChecks, EveryGroupFailureIsOneSentence) {
  EXPECT_EQ(canvas_group_error(), "Canvas groups must have valid geometry and unique, acyclic membership.");
}

TEST(CanvasChecks, GroupsNestSixtyFourLevelsDeep) {
  // Depth counts the levels below a group, not the groups: 65 in a line put 64 levels below g0,
  // which passes, and a 66th makes 65.
  EXPECT_TRUE(check_canvas_groups(nested_groups(65)).ok());
  EXPECT_EQ(check_canvas_groups(nested_groups(66)).error(), kGroups);
  WorldBoard many = nested_groups(1);
  // The copied group has no members, so nesting plays no part in what follows.
  many.groups.resize(4097, many.groups[0]);
  // The copies all carry the id `g0` and would be refused as duplicates. Renumbering them leaves
  // the count of 4097 as the one thing wrong.
  for (std::size_t i = 0; i < many.groups.size(); ++i) many.groups[i].id = "g" + std::to_string(i);
  EXPECT_EQ(check_canvas_groups(many).error(), kGroups);
  // Dropping one group leaves 4096, the largest count accepted.
  many.groups.pop_back();
  EXPECT_TRUE(check_canvas_groups(many).ok());
  // A line of 65 in any order of the list; a ring closed at its deepest group is refused
  // whichever group the walk starts from.
  WorldBoard shuffled = nested_groups(65);
  // The list now starts at g34 and runs down to g0, then from g64 to g35. A walk in list order
  // first meets a group with 30 levels below it and must still reach the right depth of 64 for g0.
  std::rotate(shuffled.groups.begin(), shuffled.groups.begin() + 30, shuffled.groups.end());
  EXPECT_TRUE(check_canvas_groups(shuffled).ok());
  WorldBoard ring = nested_groups(40);
  // This closes the loop g0 > g1 > ... > g39 > g0. Forty groups are well inside the depth limit,
  // so the loop itself is the reason for refusal. No group is left without a holder, so a walk
  // that started from outermost groups alone would find nowhere to begin.
  ring.groups.front().group_ids = {"g0"};  // the list starts with the deepest group, g39
  EXPECT_EQ(check_canvas_groups(ring).error(), kGroups);
}

// The nesting walk on its own, given the group map the board check builds: loops and lines
// deeper than 64 below any group fail, a map that lacks a member fails the walk.
TEST(CanvasChecks, TheGroupNestingWalk) {
  // Builds the map from id to group and calls the walk directly. The board check has one message
  // for every group failure, so it could not show that the walk was what refused. The map points
  // into `b.groups`, which must stay in place until the walk returns.
  const auto valid = [](const WorldBoard& b, bool drop_last = false) {
    domain::BoardGroupMap by_id;
    for (const WorldBoardGroup& g : b.groups) by_id.emplace(g.id, &g);
    // The front group is the deepest, so its holder still names it after it is erased. In a line
    // of three, g1 goes on listing g2 while the map no longer has it.
    if (drop_last) by_id.erase(b.groups.front().id);
    return domain::board_group_nesting_is_valid(b.groups, by_id);
  };
  WorldBoard self = nested_groups(1);
  self.groups[0].group_ids = {"g0"};
  WorldBoard pair = nested_groups(2);
  // `groups[0]` is g1, because the list is built deepest first.
  pair.groups[0].group_ids = {"g0"};  // g1 holds g0, g0 holds g1
  EXPECT_FALSE(valid(self));
  EXPECT_FALSE(valid(pair));
  EXPECT_TRUE(valid(nested_groups(65)));
  EXPECT_FALSE(valid(nested_groups(66)));
  // The same line with its full map passes, so the failure on the next line comes from the erased
  // entry and not from the groups.
  EXPECT_TRUE(valid(nested_groups(3)));
  EXPECT_FALSE(valid(nested_groups(3), true));
}

TEST(CanvasChecks, RoomsHoldBoundedMoments) {
  // Makes a board whose room has `count` moments with `nodes_each` cards in each. Names, ids and
  // basis are valid, so the sizes decide the result.
  auto with_moments = [](std::size_t count, std::size_t nodes_each) {
    WorldBoard b;
    b.id = "b";
    // The room is optional and has to be created before moments can be added through `->`.
    b.experience.emplace();
    for (std::size_t i = 0; i < count; ++i) {
      BoardMoment m;
      m.id = "m" + std::to_string(i);
      m.name = "M";
      m.basis = knowledge_basis::Day{1};
      m.nodes.resize(nodes_each);
      // Card ids differ within a moment but repeat from one moment to the next: every moment has
      // its own `n0`. That is accepted, as the passing case of 100 moments shows.
      for (std::size_t k = 0; k < nodes_each; ++k) m.nodes[k].id = "n" + std::to_string(k);
      b.experience->moments.push_back(std::move(m));
    }
    return b;
  };
  // 128 moments pass and 129 do not, even with no cards in them.
  EXPECT_TRUE(validate_canvas_rooms(with_moments(128, 0)).ok());
  EXPECT_EQ(validate_canvas_rooms(with_moments(129, 0)).error(), kRooms);
  // 100 moments of 1,000 cards make 100,000 in all, which still passes and stays below the limit
  // on moments.
  EXPECT_TRUE(validate_canvas_rooms(with_moments(100, 1000)).ok());
  WorldBoard full = with_moments(100, 1000);
  // One more card brings the total to 100,001.
  full.experience->moments[0].nodes.emplace_back();
  // Counted before any moment is looked at: the extra card has no id and would fail nothing else.
  EXPECT_EQ(validate_canvas_rooms(full).error(), kRooms);

  WorldBoard stroked = with_moments(1, 0);
  stroked.strokes.resize(1);
  // The values are id, name, colour, width and points, and the first four are valid. What remains
  // to refuse is the number of points, 4097.
  stroked.strokes[0] = {"s", "S", "#000000", 1.0, std::vector<BoardPoint>(4097, BoardPoint{0, 0})};
  EXPECT_EQ(check_board_strokes(stroked).error(), kStrokes);
  // With 4096 points the same stroke passes.
  stroked.strokes[0].points.pop_back();
  EXPECT_TRUE(check_board_strokes(stroked).ok());
}

TEST(CanvasChecks, AmbienceAddresses) {
  // Each pair is an address and whether it is allowed. The scheme is matched without regard to
  // case, and a port, query, fragment or bracketed IPv6 host is accepted. A user or password part
  // is refused, and so is port 99999, which lies above the highest port, 65535. Text without a
  // scheme is not taken as a relative address.
  const std::pair<const char*, bool> cases[] = {
      {"https://sounds.example.org/rain.ogg", true},
      {"HTTPS://Sounds.example.org:8443/rain.ogg?x=1#t", true},
      {"https://[::1]/a", true},
      {"http://sounds.example.org/rain.ogg", false},
      {"ftp://sounds.example.org/rain.ogg", false},
      {"https://", false},
      {"https:///rain.ogg", true},  // extra slashes before the host are passed over
      {"https://me@sounds.example.org/", false},
      {"https://:secret@sounds.example.org/", false},
      {"https://sounds.example.org:99999/", false},
      {"https://sounds example.org/", false},
      {"rain.ogg", false},
      {"", false},
  };
  // The address is added to the failure text, since the loop would otherwise not show which pair
  // failed.
  for (const auto& [url, allowed] : cases) EXPECT_EQ(is_allowed_ambience_url(url), allowed) << url;
  EXPECT_TRUE(is_allowed_ambience_url("https://a.org/" + std::string(2048 - 14, 'a')));
  EXPECT_FALSE(is_allowed_ambience_url("https://a.org/" + std::string(2049 - 14, 'a')));
}

}  // namespace
}  // namespace sorvel::model
