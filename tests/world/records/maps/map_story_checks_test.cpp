// A studio map's story read from its parsed value: the shape check refuses a misplaced kind of
// value before any record is read, the records refuse unknown and missing keys, and the content
// check refuses each broken rule with its label, in the order the story is checked.
#include "model/world/maps/map_story_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/domain/map_story_validation/map_story_shape.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

// The frame that the story refusals share; the label alone tells the rules apart. Several rules
// can have one label, so a row has to break just the rule it names.
std::string invalid(const std::string& label) {
  return "The map has invalid story " + label + "; the saved map has not been changed.";
}

// Gives an empty text both for a sound story and for null, which holds no story. The `parse: `
// prefix keeps a slip in a row's JSON from passing for a refusal by the story reader.
std::string read_story(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error();
  auto r = read_map_story_field(v.value());
  return r ? std::string() : r.error();
}

// The shape check and the record readers split the work, and the message tells which of them
// spoke. A state without `appearance` or `basis`, or a plate without `view`, fails as an object
// shape. A scene without `beats` gets past the shape and fails later with a missing field. Null
// counts as absent for `features`, `whenTrue` and a view's `at`, but not for an item of a list.
TEST(MapStoryShape, AMisplacedKindOfValueIsRefusedBeforeAnyRecordIsRead) {
  const std::string object = invalid("object shape");
  const std::string list = invalid("list shape");
  const std::string basis = invalid("time basis");
  const std::string fields = invalid("time basis fields");
  // A story whose single state already has its appearance, so the rows can vary the basis alone.
  // `members` follows that appearance directly and must begin with a comma, or be empty to leave
  // the basis out.
  auto state = [](const std::string& members) {
    return R"({"version":1,"features":[{"featureId":"f","states":[{"id":"s","note":"","appearance":{})" +
           members + "}]}]}";
  };
  // The order of the lists can be seen in the row broken in two places: `features` is an object
  // and `plates` holds a number, and the list message for `features` answers. For a basis the kind
  // is checked before its keys, and a key of another kind is refused by the shape check, while a
  // missing `day` is left to the record reader.
  testing::run_cases({
      {"only a version", read_story, R"({"version":1})", ""},
      {"null, no story and no check", read_story, "null", ""},
      {"an array", read_story, R"([1])", object},
      {"a string", read_story, R"("story")", object},
      {"features as an object", read_story, R"({"version":1,"features":{}})", list},
      {"features null", read_story, R"({"version":1,"features":null})", ""},
      {"a feature that is a number", read_story, R"({"version":1,"features":[3]})", object},
      {"whenTrue null", read_story, R"({"version":1,"features":[{"featureId":"f","whenTrue":null}]})", ""},
      {"whenTrue a string", read_story, R"({"version":1,"features":[{"featureId":"f","whenTrue":"x"}]})",
       object},
      {"whenFalse a list", read_story, R"({"version":1,"features":[{"featureId":"f","whenFalse":[]}]})",
       object},
      {"states a string", read_story, R"({"version":1,"features":[{"featureId":"f","states":"s"}]})", list},
      {"a state without appearance", read_story,
       R"({"version":1,"features":[{"featureId":"f","states":[{"id":"s","note":"","basis":{"kind":"day","day":1}}]}]})",
       object},
      {"a state without basis", read_story, state(""), object},
      {"a day basis", read_story, state(R"(,"basis":{"kind":"day","day":3})"), ""},
      {"a basis of kind week", read_story, state(R"(,"basis":{"kind":"week"})"), basis},
      {"a basis of kind 1", read_story, state(R"(,"basis":{"kind":1,"day":3})"), basis},
      {"a basis without kind", read_story, state(R"(,"basis":{"day":3})"), basis},
      {"a day basis with an event", read_story, state(R"(,"basis":{"kind":"day","day":3,"eventId":"e"})"),
       fields},
      {"an order basis with its two keys", read_story,
       state(R"(,"basis":{"kind":"order","bookId":"b","sectionId":"s"})"), ""},
      {"a day basis without a day", read_story, state(R"(,"basis":{"kind":"day"})"), "missing field `day`"},
      {"a scene that is null", read_story, R"({"version":1,"scenes":[null]})", object},
      {"actors as a number", read_story,
       R"({"version":1,"scenes":[{"id":"s","name":"n","actors":1,"beats":[]}]})", list},
      {"an actor that is a list", read_story,
       R"({"version":1,"scenes":[{"id":"s","name":"n","actors":[[]],"beats":[]}]})", object},
      {"positions as a number", read_story,
       R"({"version":1,"scenes":[{"id":"s","name":"n","actors":[],"beats":[{"id":"b","name":"n","seconds":0,"positions":4}]}]})",
       list},
      {"a scene without beats", read_story, R"({"version":1,"scenes":[{"id":"s","name":"n","actors":[]}]})",
       "missing field `beats`"},
      {"a constraint that is text", read_story, R"({"version":1,"constraints":["c"]})", object},
      {"anchors as text", read_story, R"({"version":1,"anchors":"a"})", list},
      {"a plate without view", read_story, R"({"version":1,"plates":[{"id":"p","name":"n"}]})", object},
      {"a view at null", read_story,
       R"({"version":1,"plates":[{"id":"p","name":"n","view":{"perspective":"author","at":null}}]})", ""},
      {"a view at a day of another kind", read_story,
       R"({"version":1,"plates":[{"id":"p","name":"n","view":{"perspective":"author","at":{"kind":"hour"}}}]})",
       basis},
      {"broken in features and in plates", read_story, R"({"version":1,"features":{},"plates":[1]})", list},
      // After the shape, the records: unknown keys and enumeration spellings are refused.
      {"a sixth list", read_story, R"({"version":1,"notes":[]})",
       "unknown field `notes`, expected one of `version`, `features`, `scenes`, `constraints`, `anchors`, "
       "`plates`"},
      {"an appearance with a colour", read_story,
       R"({"version":1,"features":[{"featureId":"f","whenTrue":{"colour":"red"}}]})",
       "unknown field `colour`, expected one of `name`, `visible`, `blocked`"},
      {"a beat with a sound", read_story,
       R"({"version":1,"scenes":[{"id":"s","name":"n","actors":[],"beats":[{"id":"b","name":"n","seconds":0,"positions":[],"sound":1}]}]})",
       "unknown field `sound`, expected one of `id`, `name`, `seconds`, `positions`, `closedDoorIds`"},
      {"a constraint north-of in capitals", read_story,
       R"({"version":1,"constraints":[{"id":"c","kind":"North-of","featureId":"f","targetId":"g"}]})",
       "unknown variant `North-of`, expected one of `north-of`, `near`, `far`, `visible-from`, `reachable`"},
  });
}

// A story that passes, holding one of everything; each row breaks one rule.
const char* const kSoundStory = R"({"version":1,
  "features":[{"featureId":"f","propositionId":"p","whenTrue":{"name":"Open"},"whenFalse":{},
               "states":[{"id":"s1","basis":{"kind":"day","day":-3},"appearance":{"visible":false},"note":"n"}]}],
  "scenes":[{"id":"sc","name":"Night","bookId":"b","sectionId":"c","metresPerUnit":2,"walkingMetresPerSecond":1.4,
             "actors":[{"id":"a","name":"Ann","entityId":"e"},{"id":"b","name":"Bo"}],
             "beats":[{"id":"b1","name":"Start","seconds":0,"positions":[{"actorId":"a","point":[0,10000],"floor":4}],
                       "closedDoorIds":["d1","d2"]}]}],
  "constraints":[{"id":"c1","kind":"near","featureId":"f","targetId":"g","distance":20000}],
  "anchors":[{"id":"an","featureId":"f","targetMapId":"m","targetFeatureId":"g","kind":"entrance",
              "point":[1,2],"targetPoint":[3,4]}],
  "plates":[{"id":"pl","name":"Plate","view":{"perspective":"character","characterId":"a",
             "at":{"kind":"event","eventId":"ev"},"floor":4}}]})";

// Reads the story anew at each call, so a caller may change its copy freely. Several of its
// numbers lie right on a limit: a point at 10000, floor 4 and a distance of 20000. The rows below
// step just past them with 10000.5, floor 5 and 20000.5. If the read fails, the test is marked as
// failed and an empty story is returned.
MapStory sound_story() {
  auto v = json::parse(kSoundStory);
  EXPECT_TRUE(v.ok());
  auto r = read_map_story_field(v.value());
  EXPECT_TRUE(r.ok() && r.value()) << (r ? "no story" : r.error());
  return r && r.value() ? *std::move(r).value() : MapStory{};
}

// A feature story with nothing but its id, for the rows that need thousands of them. Everything
// else stays absent, so nothing in it can break a rule of its own.
MapFeatureStory feature_story(std::string id) {
  MapFeatureStory f;
  f.feature_id = std::move(id);
  return f;
}

// An actor with an id and a name but no entity, used to fill a scene past its limit without
// another fault.
MapSceneActor actor(std::string id) {
  MapSceneActor a;
  a.id = std::move(id);
  a.name = "n";
  return a;
}

// Runs the content check on a story in memory, without the shape check and the readers. This lets
// the rows try values that have been changed after reading.
std::string check(const MapStory& story) {
  auto r = validate_map_story(story);
  return r ? std::string() : r.error();
}

// The story is changed in one place for each row and must then give that rule's label. The rows
// follow the order of the check, but most hold a single fault and so do not prove that order; the
// row for the version, which also has a blank feature id, does.
TEST(MapStoryCheck, EachBrokenRuleGivesItsLabelInTheCheckOrder) {
  struct Row {
    const char* name;
    std::function<void(MapStory&)> change;
    std::string message;
  };
  // The return type has to be spelled out as a reference: without it the lambda would return a
  // copy, and a row's change would be lost. Each use asks for the element again, because
  // `push_back` may move the list and leave an older reference dangling.
  auto feature = [](MapStory& s) -> MapFeatureStory& { return (*s.features)[0]; };
  auto scene = [](MapStory& s) -> MapScene& { return (*s.scenes)[0]; };
  auto beat = [](MapStory& s) -> MapSceneBeat& { return (*s.scenes)[0].beats[0]; };
  // A rule may depend on what else the record says. A `near` constraint needs its distance while a
  // `reachable` one passes without it, and a character's plate needs a character. An actor is
  // looked up among the actors of its own scene, so a position for `z` fails although the id
  // itself is well formed.
  const std::vector<Row> rows = {
      {"the sound story", [](MapStory&) {}, ""},
      {"version 2, features broken too",
       [&](MapStory& s) {
         // The second fault would give the label `features`. Getting `version` instead shows that
         // the version is checked first.
         s.version = 2;
         feature(s).feature_id = " ";
       },
       invalid("version")},
      {"a blank feature id", [&](MapStory& s) { feature(s).feature_id = "\u3000"; }, invalid("features")},
      {"two stories of one feature", [&](MapStory& s) { s.features->push_back(feature(s)); },
       invalid("features")},
      {"10001 feature stories",
       [&](MapStory& s) {
         // With the story already there this makes 10,001. The ids run from `g0` to `g9999`, so
         // none is repeated and the number alone is at fault.
         for (int i = 0; i < 10000; ++i) s.features->push_back(feature_story("g" + std::to_string(i)));
       },
       invalid("features")},
      {"a blank proposition", [&](MapStory& s) { feature(s).proposition_id = ""; },
       invalid("feature references or appearance")},
      {"a true name of 513 characters",
       [&](MapStory& s) { feature(s).when_true->name = std::string(513, 'n'); },
       invalid("feature references or appearance")},
      {"two states of one id", [&](MapStory& s) { feature(s).states->push_back((*feature(s).states)[0]); },
       invalid("feature states")},
      {"10001 states over two features",
       [&](MapStory& s) {
         // The limit of 10,000 states holds for the story as a whole. This feature gets exactly
         // 10,000 and the first one has 1, so neither list is too long by itself, but together
         // they reach 10,001.
         MapFeatureStory more = feature_story("g");
         more.states.emplace();
         for (int i = 0; i < 10000; ++i) {
           more.states->push_back((*feature(s).states)[0]);
           // The copied state still has the id `s1`. Without a new id each, the states would be
           // refused as repeats and the row would not test their number, since both faults have
           // the same label.
           more.states->back().id = "t" + std::to_string(i);
         }
         s.features->push_back(more);
       },
       invalid("feature states")},
      {"a day past 2^53 - 1",
       [&](MapStory& s) { (*feature(s).states)[0].basis = knowledge_basis::Day{9'007'199'254'740'992}; },
       invalid("feature state")},
      {"an event basis of no id",
       [&](MapStory& s) { (*feature(s).states)[0].basis = knowledge_basis::Event{" "}; },
       invalid("feature state")},
      {"a note of 16001 characters",
       [&](MapStory& s) { (*feature(s).states)[0].note = std::string(16001, 'n'); },
       invalid("feature state")},
      {"two scenes of one id", [&](MapStory& s) { s.scenes->push_back(scene(s)); }, invalid("scenes")},
      {"a blank book", [&](MapStory& s) { scene(s).book_id = " "; }, invalid("scene settings")},
      {"no metres per unit", [&](MapStory& s) { scene(s).metres_per_unit = 0; }, invalid("scene settings")},
      {"walking past a million", [&](MapStory& s) { scene(s).walking_metres_per_second = 1e6 + 1; },
       invalid("scene settings")},
      {"two actors of one id", [&](MapStory& s) { scene(s).actors[1].id = "a"; }, invalid("scene actors")},
      {"101 actors",
       [&](MapStory& s) {
         // The scene has two actors already, so 99 more make 101. Their ids start with `x` and
         // cannot meet `a` or `b`.
         for (int i = 0; i < 99; ++i) scene(s).actors.push_back(actor("x" + std::to_string(i)));
       },
       invalid("scene actors")},
      {"a blank actor entry", [&](MapStory& s) { scene(s).actors[0].entity_id = ""; },
       invalid("actor details")},
      {"two beats of one id", [&](MapStory& s) { scene(s).beats.push_back(beat(s)); },
       invalid("scene beats")},
      {"a beat at -1 seconds", [&](MapStory& s) { beat(s).seconds = -1; },
       invalid("beat settings or positions")},
      {"one actor placed twice", [&](MapStory& s) { beat(s).positions.push_back(beat(s).positions[0]); },
       invalid("beat settings or positions")},
      {"a position of no actor of the scene", [&](MapStory& s) { beat(s).positions[0].actor_id = "z"; },
       invalid("actor position or reference")},
      {"a position on floor 5", [&](MapStory& s) { beat(s).positions[0].floor = 5; },
       invalid("actor position or reference")},
      {"a position past 10000",
       [&](MapStory& s) {
         // Half a unit past the largest coordinate. The sound story has 10000 in the same point
         // and passes, so the limit itself is allowed.
         beat(s).positions[0].point = {10000.5, 0};
       },
       invalid("actor position or reference")},
      {"a door closed twice", [&](MapStory& s) { beat(s).closed_door_ids->push_back("d1"); },
       invalid("closed doors")},
      {"a blank door", [&](MapStory& s) { beat(s).closed_door_ids->push_back(""); }, invalid("closed doors")},
      {"two constraints of one id", [&](MapStory& s) { s.constraints->push_back((*s.constraints)[0]); },
       invalid("constraints")},
      {"a near rule without distance", [&](MapStory& s) { (*s.constraints)[0].distance.reset(); },
       invalid("constraint distance or references")},
      {"a reachable rule without distance",
       [&](MapStory& s) {
         (*s.constraints)[0].kind = MapConstraintKind::reachable;
         (*s.constraints)[0].distance.reset();
       },
       ""},
      {"a distance past 20000", [&](MapStory& s) { (*s.constraints)[0].distance = 20000.5; },
       invalid("constraint distance or references")},
      {"two anchors of one id", [&](MapStory& s) { s.anchors->push_back((*s.anchors)[0]); },
       invalid("anchors")},
      {"an anchor to no map", [&](MapStory& s) { (*s.anchors)[0].target_map_id = ""; },
       invalid("anchor references or coordinates")},
      {"an anchor point below 0",
       [&](MapStory& s) {
         (*s.anchors)[0].target_point = {-1, 0};
       },
       invalid("anchor references or coordinates")},
      {"two plates of one id", [&](MapStory& s) { s.plates->push_back((*s.plates)[0]); }, invalid("plates")},
      {"a character view of no character", [&](MapStory& s) { (*s.plates)[0].view.character_id.reset(); },
       invalid("plate view")},
      {"a view of floor 5", [&](MapStory& s) { (*s.plates)[0].view.floor = 5; }, invalid("plate view")},
      {"a view at an order of no section",
       [&](MapStory& s) {
         (*s.plates)[0].view.at = knowledge_basis::Order{"b", " "};
       },
       invalid("plate view")},
  };
  // Each row starts from a fresh sound story, so a change cannot carry over and decide the result
  // of a later row.
  for (const Row& row : rows) {
    MapStory story = sound_story();
    row.change(story);
    EXPECT_EQ(check(story), row.message) << row.name;
  }
}

// The two rules every list and every story time goes through, and the bounds at their edges.
TEST(MapStoryCheck, IdentifierListsAndTimesAtTheirBounds) {
  // `story_ids_valid` takes a function that finds the id in an item, so one rule serves lists of
  // different records. Here the items are the ids themselves, and the function hands them back by
  // reference.
  const auto text = [](const std::string& s) -> const std::string& { return s; };
  // An id of 256 characters is accepted, and `a` and `A` count as two ids, so the comparison
  // regards case. The next lines refuse one character more, a blank id and a true repeat.
  EXPECT_TRUE(story_ids_valid(std::vector<std::string>{std::string(256, 'i'), "a", "A"}, text));
  EXPECT_FALSE(story_ids_valid(std::vector<std::string>{std::string(257, 'i')}, text));
  EXPECT_FALSE(story_ids_valid(std::vector<std::string>{"  "}, text));
  EXPECT_FALSE(story_ids_valid(std::vector<std::string>{"a", "a"}, text));
  // A list without items has no id that could be wrong, so it passes; whether a list may be empty
  // is not decided here.
  EXPECT_TRUE(story_ids_valid(std::vector<std::string>{}, text));
  // 2^53 - 1 is the end of the range in which a double holds each whole number exactly. The bound
  // is the same on the negative side, so a day before zero is as good as one after it.
  EXPECT_TRUE(knowledge_basis_valid(knowledge_basis::Day{9'007'199'254'740'991}));
  EXPECT_TRUE(knowledge_basis_valid(knowledge_basis::Day{-9'007'199'254'740'991}));
  EXPECT_FALSE(knowledge_basis_valid(knowledge_basis::Day{-9'007'199'254'740'992}));
  // An order needs both of its ids; a sound book does not make up for an empty section.
  EXPECT_FALSE(knowledge_basis_valid(knowledge_basis::Order{"b", ""}));

  struct Row {
    const char* name;
    std::function<void(MapStory&)> change;
    bool valid;
  };
  auto feature = [](MapStory& s) -> MapFeatureStory& { return (*s.features)[0]; };
  auto beat = [](MapStory& s) -> MapSceneBeat& { return (*s.scenes)[0].beats[0]; };
  // These rows mark where a rule ends, so most of them must pass. A time of -0 is not below zero
  // and is accepted. A reader's plate needs no character, unlike a character's. An anchor may lie
  // at 10000 but not at 10001.
  const std::vector<Row> rows = {
      {"only the version",
       [](MapStory& s) {
         // Assigning an empty story drops every list, so the row shows that absent lists are
         // accepted and that version 1 is enough.
         s = MapStory{};
         s.version = 1;
       },
       true},
      {"one state id in two features",
       [&](MapStory& s) {
         // The copy keeps the state id `s1`, so both features now hold it. That is allowed, since
         // state ids have to differ within one feature only. The feature id is changed because two
         // stories of one feature would be refused.
         MapFeatureStory other = feature(s);
         other.feature_id = "g";
         s.features->push_back(other);
       },
       true},
      {"a note of 16000 characters",
       [&](MapStory& s) { (*feature(s).states)[0].note = std::string(16000, 'n'); }, true},
      {"a beat at -0 seconds", [&](MapStory& s) { beat(s).seconds = -0.0; }, true},
      {"an anchor at x 10000",
       [&](MapStory& s) {
         (*s.anchors)[0].point = {10000, 0};
       },
       true},
      {"an anchor at x 10001",
       [&](MapStory& s) {
         (*s.anchors)[0].point = {10001, 0};
       },
       false},
      {"a reader plate without a character",
       [&](MapStory& s) {
         (*s.plates)[0].view.perspective = MapPerspective::reader;
         (*s.plates)[0].view.character_id.reset();
       },
       true},
  };
  for (const Row& row : rows) {
    MapStory story = sound_story();
    row.change(story);
    EXPECT_EQ(validate_map_story(story).ok(), row.valid) << row.name;
  }
}

// The content check runs as the story is read, so a read story is always a sound one.
TEST(MapStoryCheck, ReadingAStoryRunsTheContentCheck) {
  // The shape here is sound and the version is a number, so the refusal comes from the content
  // check, which `read_map_story_field` runs itself.
  EXPECT_EQ(read_story(R"({"version":2})"), invalid("version"));
  EXPECT_EQ(
      read_story(R"({"version":1,"plates":[{"id":"p","name":"n","view":{"perspective":"character"}}]})"),
      invalid("plate view"));
  // A default JSON value reads as no story. That is a success with an empty optional, so a caller
  // has to look at both the result and the optional inside it.
  auto none = read_map_story_field(json::Value());
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none.value().has_value());
  // An empty list stays empty, an absent one none; both are written as they were.
  auto v = json::parse(R"({"version":1,"scenes":[]})");
  auto story = read_map_story_field(v.value());
  // Both layers are asserted before the story is used: the read must have succeeded, and it must
  // hold a story.
  ASSERT_TRUE(story.ok() && story.value()) << (story ? "no story" : story.error());
  // An empty list of a story is kept on writing, unlike the empty `stamps` of a drawn map.
  // Treating empty and absent lists alike would change the saved text.
  EXPECT_EQ(json::write_compact(*story.value()), R"({"version":1,"scenes":[]})");
}

// The shape check on its own: it looks at kinds only, so a day basis without its day and a list
// left out pass it, and the typed reading is left to refuse what is missing.
TEST(MapStoryShape, TheShapeCheckLooksAtKindsOnly) {
  // Calls the shape check directly on the parsed value, with no record reader after it, so an
  // empty result says nothing about missing or unknown members.
  auto shape = [](std::string_view text) {
    auto v = json::parse(text);
    auto r = domain::check_map_story_shape(v.value());
    return r ? std::string() : r.error();
  };
  // The scene has no `beats`, and the check lets it pass. Through `read_story` the same text gives
  // a missing field, which shows where one check ends and the other begins.
  EXPECT_EQ(shape(R"({"version":1,"scenes":[{"id":"s","name":"n","actors":[]}]})"), "");
  // The version is missing too, but that is not a question of kinds, so the number given for
  // `plates` is what gets refused.
  EXPECT_EQ(shape(R"({"features":[],"plates":7})"), invalid("list shape"));
  auto day = json::parse(R"({"kind":"day"})");
  EXPECT_TRUE(domain::check_story_time_basis_shape(day.value()).ok());
  // A null pointer stands for a member that is not there, and it gives an empty list. A caller can
  // go through the result without asking first whether the member exists.
  auto listed = domain::story_list_or_empty(nullptr);
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed.value().empty());
  // A member that is present but not a list must not be taken for an empty one, or a misplaced
  // number would pass unnoticed.
  const json::Value number(2.0);
  EXPECT_EQ(domain::story_list_or_empty(&number).error(), invalid("list shape"));
}

// The story record read by key: its six keys only, `version` required.
TEST(MapStoryRecord, ReadsItsSixKeysOnly) {
  // A null list is accepted like an absent one, but an empty object is refused for its missing
  // version.
  const std::pair<std::string, std::string> rows[] = {
      {R"({"version":1})", ""},
      {R"({"version":1,"features":null,"plates":[]})", ""},
      {"{}", "missing field `version`"},
      {R"({"version":1,"notes":[]})",
       "unknown field `notes`, expected one of `version`, `features`, `scenes`, `constraints`, `anchors`, "
       "`plates`"},
  };
  // `read_map_story_from_value` reads the record itself, whereas `read_map_story_field` also takes
  // null for no story. The message for an unknown key is the same through both.
  for (const auto& [text, want] : rows) {
    auto story = read_map_story_from_value(json::parse(text).value());
    EXPECT_EQ(story ? std::string() : story.error(), want) << text;
  }
}

}  // namespace
}  // namespace sorvel::model
