// World records read from parsed values in the reading that collects ignored paths: which keys
// each takes, what null and absence give, which refuse keys of their own instead of collecting
// them.
#include <gtest/gtest.h>

#include <limits>
#include <span>

#include "model/bible/bible.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/maps/map_story.hpp"
#include "model/world/reader_selection.hpp"
#include "model/world/world.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;

// Records the path of each key the reader skipped, in the order the reader reports them. Nothing
// is sorted or made unique, so a test sees the reports as they came.
struct IgnoredPaths : json::UnknownKeySink {
  std::vector<std::string> paths;
  // The span does not own its segments, so the path is turned into text during the call instead of
  // being kept.
  void unknown_key(std::span<const json::PathSegment> path) override {
    // The leading slash is added here, which gives paths such as `/relations/2/weight`, where 2 is
    // the index in the list.
    paths.push_back("/" + json::format_path(path));
  }
};

// A World holding the record under `key` as its only element: read with ignored-path collection.
struct RelationsHolder {
  // Relations and layers let unknown keys through and report them, while reference models refuse
  // them. Holding both sorts in one record lets the tests compare the two behaviours under the
  // same options.
  std::vector<WorldRelation> relations;
  std::vector<MapCreatorLayer> layers;
  std::vector<WorldReferenceModel> models;
  bool operator==(const RelationsHolder&) const = default;
};
SORVEL_JSON_RECORD(RelationsHolder);
// The fields are all defaulted because no text below names all three lists: one leaves out
// `models`, the other gives nothing else. A missing list reads as an empty one.
SORVEL_JSON_RECORD_TABLE(RelationsHolder, "World", json::RecordOptions{},
                         json::field<&RelationsHolder::relations>("relations", json::defaulted),
                         json::field<&RelationsHolder::layers>("layers", json::defaulted),
                         json::field<&RelationsHolder::models>("models", json::defaulted));

// Gives the empty text on success and the reader's error otherwise. `ignored` is an output: its
// former content is replaced on both outcomes, so a caller may use the same vector again.
std::string read_collecting(const std::string& text, std::vector<std::string>& ignored) {
  IgnoredPaths sink;
  json::ReadOptions options;
  // The options hold a pointer to the local sink, so the sink has to live until the read has
  // returned.
  options.unknown_keys = &sink;
  // The text has to be valid JSON, since the parse result is unwrapped before the record is read.
  // Errors given back therefore concern the record and not the syntax.
  auto read = json::read_value<RelationsHolder>(json::parse(text).value(), options);
  // Copied before the outcome is looked at, so that a failed read also shows which paths were
  // collected before it stopped.
  ignored = sink.paths;
  return read ? std::string() : read.error();
}

// Absence and null are separate cases. A relation's `label` may be either, but a calibration's
// `unit` may be left out and not be null. When several required keys are missing, the first in
// declared order is named: a relation without `from` and `kind` reports `from`. Integer fields
// take no fraction, even a zero one, so 30.0 days is refused, and their range is that of the type:
// 4294967296 is one above the largest u32, 256 one above the largest u8.
TEST(WorldValueReaders, FollowTheirTables) {
  // A row gives a name, the reader, the JSON text and the expected error, empty when the text
  // reads. Records also read from arrays in declared order. For the three fields of
  // MapActorPosition, two elements give "invalid length 2" and four give "expected fewer
  // elements". An optional last element may be missing or null, as in the constraints of four and
  // five. Reading checks shape and not sense: a segment from 1500 to 1 passes.
  testing::run_cases({
      {"relation without labels", value_error<WorldRelation>, R"({"id":"r","from":"a","to":"b","kind":"k"})",
       ""},
      {"relation label null", value_error<WorldRelation>,
       R"({"id":"r","from":"a","to":"b","kind":"k","label":null})", ""},
      {"relation kind null", value_error<WorldRelation>, R"({"id":"r","from":"a","to":"b","kind":null})",
       "invalid type: null, expected a string"},
      {"relation without from and kind", value_error<WorldRelation>, R"({"id":"r","to":"b"})",
       "missing field `from`"},
      {"track of id and name", value_error<Track>, R"({"id":"t","name":"T"})", ""},
      {"template without fields", value_error<WorldPropertyTemplate>,
       R"({"id":"p","kind":"place","name":"N"})", "missing field `fields`"},
      {"template of no fields", value_error<WorldPropertyTemplate>,
       R"({"id":"p","kind":"place","name":"N","fields":[]})", ""},
      {"month of 30 days", value_error<CalendarMonth>, R"({"name":"M","days":30})", ""},
      {"month of 30.0 days", value_error<CalendarMonth>, R"({"name":"M","days":30.0})",
       "invalid type: floating point `30.0`, expected u32"},
      {"month of -1 days", value_error<CalendarMonth>, R"({"name":"M","days":-1})",
       "invalid value: integer `-1`, expected u32"},
      {"month of 2^32 days", value_error<CalendarMonth>, R"({"name":"M","days":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"limit of 5", value_error<SystemLimit>, R"({"metric":"m","max":5})", ""},
      {"limit of null", value_error<SystemLimit>, R"({"metric":"m","max":null})",
       "invalid type: null, expected f64"},
      {"stroke of a three-number point", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":1,"points":[[1,2,3]]})",
       "invalid length 3, expected fewer elements in array"},
      {"stroke without points", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":1,"points":[]})", ""},
      {"ground of kind alone", value_error<WorldBoardGround>, R"({"kind":"plain"})", ""},
      {"ground image null", value_error<WorldBoardGround>, R"({"kind":"plain","image":null})",
       "invalid type: null, expected a string"},
      {"layer without locked", value_error<MapCreatorLayer>, R"({"id":"l","name":"n","visible":true})",
       "missing field `locked`"},
      {"label of x and y", value_error<FeatureLabel>, R"({"x":1,"y":2})", ""},
      {"label with a null extra key", value_error<FeatureLabel>, R"({"x":1,"y":2,"note":null})",
       "unknown field `note`, expected one of `x`, `y`, `rotation`, `hidden`, `manual`"},
      {"calibration without unit", value_error<MapScaleCalibration>,
       R"({"start":{"x":0,"y":0},"end":{"x":1,"y":0},"distance":3})", ""},
      {"calibration unit null", value_error<MapScaleCalibration>,
       R"({"start":{"x":0,"y":0},"end":{"x":1,"y":0},"distance":3,"unit":null})",
       "invalid type: null, expected a string"},
      {"actor position of 3 and 4.5", value_error<MapActorPosition>,
       R"({"actorId":"a","point":[3,4.5],"floor":0})", ""},
      {"actor position point of one", value_error<MapActorPosition>,
       R"({"actorId":"a","point":[3],"floor":0})", "invalid length 1, expected an array of length 2"},
      {"actor position point of three", value_error<MapActorPosition>,
       R"({"actorId":"a","point":[3,4,5],"floor":0})", "invalid length 3, expected fewer elements in array"},
      {"actor position floor 256", value_error<MapActorPosition>,
       R"({"actorId":"a","point":[3,4],"floor":256})", "invalid value: integer `256`, expected u8"},
      {"actor position floor 1.5", value_error<MapActorPosition>,
       R"({"actorId":"a","point":[3,4],"floor":1.5})", "invalid type: floating point `1.5`, expected u8"},
      {"actor position array of four", value_error<MapActorPosition>, R"(["a",[3,4],0,1])",
       "invalid length 4, expected fewer elements in array"},
      {"actor position array of two", value_error<MapActorPosition>, R"(["a",[3,4]])",
       "invalid length 2, expected struct MapActorPosition with 3 elements"},
      {"actor position extra key", value_error<MapActorPosition>,
       R"({"actorId":"a","point":[3,4],"floor":0,"z":1})",
       "unknown field `z`, expected one of `actorId`, `point`, `floor`"},
      {"constraint of four", value_error<MapConstraint>, R"(["k","near","a","b"])", ""},
      {"constraint of five with null", value_error<MapConstraint>, R"(["k","near","a","b",null])", ""},
      {"constraint of an unknown kind", value_error<MapConstraint>, R"(["k","beside","a","b"])",
       "unknown variant `beside`, expected one of `north-of`, `near`, `far`, `visible-from`, `reachable`"},
      {"model without preview", value_error<WorldReferenceModel>,
       R"({"asset":"a.glb","name":"n","preview":null})", ""},
      {"model without asset and name", value_error<WorldReferenceModel>, R"({})", "missing field `asset`"},
      {"segment of 1500.0", value_error<VoiceSegment>, R"({"id":"v","startMs":1500.0,"endMs":1,"text":"t"})",
       "invalid type: floating point `1500.0`, expected u32"},
      {"segment ending before it starts", value_error<VoiceSegment>,
       R"({"id":"v","startMs":1500,"endMs":1,"text":"t"})", ""},
      {"segment without text", value_error<VoiceSegment>, R"({"id":"v","startMs":1,"endMs":2})",
       "missing field `text`"},
      {"choice with a note", value_error<world_reader::Choice>, R"({"entryId":"e","asset":"a","note":"n"})",
       "unknown field `note`, expected `entryId` or `asset`"},
      {"choice of three", value_error<world_reader::Choice>, R"(["e","a","x"])",
       "invalid length 3, expected fewer elements in array"},
      {"cards with rows", value_error<CardSelection>, R"({"columnIds":[],"rows":[]})",
       "unknown field `rows`, expected `columnIds`"},
      {"cards from an empty array", value_error<CardSelection>, "[]",
       "invalid length 0, expected struct CardSelection with 1 element"},
      {"illustration of four", value_error<IllustrationWire>, R"(["p","h",1,1])",
       "invalid length 4, expected struct IllustrationWire with 6 elements"},
      {"illustration width 640.0", value_error<IllustrationWire>, R"(["p","h",640.0,1,"alt"])",
       "invalid type: floating point `640.0`, expected u32"},
      {"illustration with a caption", value_error<IllustrationWire>,
       R"({"pngBase64":"p","sha256":"h","width":1,"height":1,"alt":"a","caption":"c"})",
       "unknown field `caption`, expected one of `pngBase64`, `sha256`, `width`, `height`, `alt`, "
       "`branchLabel`"},
  });
}

TEST(WorldValueReaders, OpenRecordsCollectUnknownKeysAndClosedOnesRefuseThem) {
  std::vector<std::string> ignored;
  // The two plain relations come first so that the reported index has to be 2. With `weight` on
  // the first relation, an index that stayed at 0 would go unnoticed.
  EXPECT_EQ(
      read_collecting(
          R"({"relations":[{"id":"a","from":"x","to":"y","kind":"k"},{"id":"b","from":"x","to":"y","kind":"k"},
                               {"id":"r","from":"a","to":"b","kind":"k","weight":3}],
                               "layers":[{"id":"l","name":"n","visible":true,"locked":false,"colour":"red"}]})",
          ignored),
      "");
  // The sink keeps the order of the reports, so `layers` really is reported before `relations`,
  // although both the text and the table name `relations` first.
  EXPECT_EQ(ignored, (std::vector<std::string>{"/layers/0/colour", "/relations/2/weight"}));

  // A closed record refuses a key for its name alone: `size` is null here and still an error.
  EXPECT_EQ(read_collecting(R"({"models":[{"asset":"a","name":"n","size":null}]})", ignored),
            "unknown field `size`, expected one of `asset`, `name`, `preview`");
  // The vector held two paths from the read above, so this also shows that it was replaced. The
  // refused key comes back as the error and is not collected as well.
  EXPECT_TRUE(ignored.empty());
}

TEST(WorldValueReaders, StoryRecordsAsDocumentTrees) {
  // JSON has no NaN, so the trees and texts below have to show null in its place.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Just the two names are set. The expected tree still holds `actors` and `beats` as empty
  // arrays, while the other unset members leave no key.
  MapScene scene;
  scene.id = "s";
  scene.name = "S";
  MapStoryView view;
  view.perspective = MapPerspective::reader;
  MapFeatureStory story;
  story.feature_id = "f";
  // The member carries an underscore because `private` is a C++ keyword; its JSON key is plain
  // `private`. It is set to false to show that a set value is written even when it is false.
  story.private_ = false;
  // The distance is set to zero on purpose: being set decides whether the key is written, so 0.0
  // must not be dropped like an unset distance.
  MapConstraint constraint{"k", MapConstraintKind::visible_from, "f", "g", 0.0};
  struct Row {
    const char* what;
    std::string tree;
    std::string expected;
  };
  // The rows through to_value come out with sorted keys, so `floor` stands before `point`. The
  // last row writes the same actor straight from the record, and there `point` comes first.
  // Anything that compares the two forms as text has to allow for this.
  const Row rows[] = {
      {"a bare scene, keys in byte order", json::write_compact(json::to_value(scene)),
       R"({"actors":[],"beats":[],"id":"s","name":"S"})"},
      {"a reader's view", json::write_compact(json::to_value(view)), R"({"perspective":"reader"})"},
      {"a private feature story kept false", json::write_compact(json::to_value(story)),
       R"({"featureId":"f","private":false})"},
      {"an actor off the map", json::write_compact(json::to_value(MapActorPosition{"a", {nan, 2.0}, 1})),
       R"({"actorId":"a","floor":1,"point":[null,2.0]})"},
      {"a constraint at distance 0", json::write_compact(json::to_value(constraint)),
       R"({"distance":0.0,"featureId":"f","id":"k","kind":"visible-from","targetId":"g"})"},
      // The text writers keep the declared order.
      {"an actor off the map as text", json::write_compact(MapActorPosition{"a", {nan, 2.0}, 1}),
       R"({"actorId":"a","point":[null,2.0],"floor":1})"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.tree, r.expected) << r.what;
}

}  // namespace
}  // namespace sorvel::model
