// Map labels, routes and their points, stroke styles, and the story layer's constraints,
// anchors, plates and custom-item metadata.
#include "model/world/maps/map.hpp"

#include "model/world/records/parsed_value_readers.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Labels and routes are the lenient records here. A key they don't know, such as a label's
// `rotation`, is passed over, and a route needs nothing but its `id`. Values are still checked
// strictly, so the number in quotes "12" is no f64.
TEST(MapRecords, LabelsAndRoutes) {
  // Each row gives a description, the reader to run, the JSON text and the error expected, where
  // an empty error means the text is read. Faults come up in reading order: `{"firstVisibleIn":0}`
  // is refused for the 0, not for the missing id, because a value is checked when met and absent
  // keys only at the end. The first book runs from 1 up to what 32 bits hold, so 4294967296, one
  // past the largest, is refused, while null is accepted. By position a route starts with its
  // first book and then its id, hence `[null,"r"]`.
  testing::run_cases({
      {"label with a rotation", value_error<MapLabel>, R"({"id":"l","text":"Keep","x":1,"y":2,"rotation":9})",
       ""},
      {"label x as text", value_error<MapLabel>, R"({"id":"l","text":"t","x":"12","y":2})",
       "invalid type: string \"12\", expected f64"},
      {"null size", value_error<MapLabel>, R"({"id":"l","text":"t","x":1,"y":2,"size":null})",
       "invalid type: null, expected f64"},
      {"label without id and text", value_error<MapLabel>, R"({"x":1,"y":2})", "missing field `id`"},
      {"label of four values", value_error<MapLabel>, R"(["l","t",1,2])", ""},
      {"label of three values", value_error<MapLabel>, R"(["l","t",1])",
       "invalid length 3, expected struct MapLabel with 7 elements"},
      {"route without id", value_error<MapRoute>,
       R"({"name":"n","points":[],"color":"c","lineStyle":"s","width":1,"mode":"m","terrain":1})",
       "missing field `id`"},
      {"terrain as a word", value_error<MapRoute>, R"({"id":"r","terrain":"forest"})",
       "invalid type: string \"forest\", expected f64"},
      {"terrain 0.5", value_error<MapRoute>, R"({"id":"r","terrain":0.5})", ""},
      {"first book 0", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"first book 0 before a missing id", value_error<MapRoute>, R"({"firstVisibleIn":0})",
       "First permitted book must be a positive whole number"},
      {"first book 1", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":1})", ""},
      {"first book null", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":null})", ""},
      {"first book 2.5", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":2.5})",
       "invalid type: floating point `2.5`, expected u32"},
      {"first book beyond 32 bits", value_error<MapRoute>, R"({"id":"r","firstVisibleIn":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"null points", value_error<MapRoute>, R"({"id":"r","points":null})",
       "invalid type: null, expected a sequence"},
      {"points by key and by position", value_error<MapRoute>, R"({"id":"r","points":[{"x":1,"y":2},[3,4]]})",
       ""},
      {"point as a number", value_error<MapRoute>, R"({"id":"r","points":[5]})",
       "invalid type: integer `5`, expected struct MapPoint"},
      {"route of its first book and id", value_error<MapRoute>, R"([null,"r"])", ""},
      {"route positional first book 0", value_error<MapRoute>, R"([0,"r"])",
       "First permitted book must be a positive whole number"},
  });
  // The whole number 12 is read into a floating-point member. An absent size or curve becomes 0.0,
  // while an absent font stays unset. Absence is not the same as null here: the row with a null
  // size above is refused.
  const MapLabel label = value_read<MapLabel>(R"({"id":"l","text":"t","x":12,"y":2})");
  EXPECT_EQ(label.x, 12.0);
  EXPECT_EQ(label.size, 0.0);
  EXPECT_EQ(label.curve, 0.0);
  EXPECT_FALSE(label.font);
  // Comparing with a default-constructed route that has only its id set checks the other members
  // together, so a reader that filled an absent key with something other than the member's default
  // would fail here.
  const MapRoute route = value_read<MapRoute>(R"({"id":"r"})");
  MapRoute bare;
  bare.id = "r";
  EXPECT_EQ(route, bare);
  // The only point is given by position, `[1,2]`, among keys that are otherwise read by name.
  // Optional links such as the entity, layer and events are filled in so that the round trip below
  // has to carry them.
  const MapRoute full = value_read<MapRoute>(
      R"({"firstVisibleIn":2,"id":"r","name":"n","points":[[1,2]],"color":"c","lineStyle":"dash","width":2,)"
      R"("entity":"e","layer":"l","departsEventId":"d","arrivesEventId":"a","mode":"ship","terrain":0.25})");
  EXPECT_EQ(full.first_visible_in, 2u);
  testing::expect_round_trip(full);
  testing::expect_round_trip(label);
}

TEST(MapRecords, StrokeStylesAreOrderedByName) {
  // The input names the styles in the order pencil, brush and the empty name, so the order checked
  // below can't come from the text. The first is given by keys and the second by position.
  auto styles = read_map_creator_style_map<MapCreatorStrokeStyle>(
      json::parse(R"({"pencil":{"fill":false},"brush":[true,"#000"],"":{}})").value());
  // Both this check and the size check stop the test on failure. They must come before the
  // iterator checks, since `std::next` on the first entry is valid only when the map isn't empty.
  ASSERT_TRUE(styles.ok()) << styles.error();
  ASSERT_EQ(styles->size(), 3u);
  // The empty name is a valid key and sorts before every other, so the entries run "", "brush",
  // "pencil".
  EXPECT_EQ(styles->begin()->first, "");
  EXPECT_EQ(std::next(styles->begin())->first, "brush");
  EXPECT_TRUE(read_map_creator_style_map<MapCreatorStrokeStyle>(json::parse("{}").value())->empty());
  // One bad entry refuses the whole map. The error is the style reader's own text and doesn't say
  // which name it was found under.
  auto bad = read_map_creator_style_map<MapCreatorStrokeStyle>(json::parse(R"({"pencil":3})").value());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid type: integer `3`, expected struct MapCreatorStrokeStyle");
  // The second entry is the brush, whose two-element array set only fill and color; smoothing and
  // taper must be left unset. A null in place of a whole style, as in the next check, is refused,
  // although null is accepted for a member inside one.
  EXPECT_EQ(std::next(styles->begin())->second, (MapCreatorStrokeStyle{true, "#000", {}, {}}));
  EXPECT_EQ(
      read_map_creator_style_map<MapCreatorStrokeStyle>(json::parse(R"({"coast":null})").value()).error(),
      "invalid type: null, expected struct MapCreatorStrokeStyle");
}

TEST(MapRecords, StrokeStylesSetOnlyWhatTheyHold) {
  // Nothing in a stroke style is required, so `{}` and `[]` are both read, and an unknown key such
  // as `width` is ignored. An array may stop early but may not run past the four members, so five
  // elements are refused.
  testing::run_cases({
      {"empty style", value_error<MapCreatorStrokeStyle>, "{}", ""},
      {"empty style array", value_error<MapCreatorStrokeStyle>, "[]", ""},
      {"all null", value_error<MapCreatorStrokeStyle>,
       R"({"fill":null,"color":null,"smoothing":null,"taper":null,"width":3})", ""},
      {"fill as text", value_error<MapCreatorStrokeStyle>, R"({"fill":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"smoothing as text", value_error<MapCreatorStrokeStyle>, R"([null,null,"0.5"])",
       "invalid type: string \"0.5\", expected f64"},
      {"style array of five", value_error<MapCreatorStrokeStyle>, R"([true,"#335",0.5,false,1])",
       "invalid length 5, expected fewer elements in array"},
  });
  // An empty object equals a default style: fill stays unset and doesn't turn into false.
  EXPECT_EQ(value_read<MapCreatorStrokeStyle>("{}"), MapCreatorStrokeStyle{});
  EXPECT_EQ(json::write_compact(MapCreatorStrokeStyle{}), "{}");
  // The null in first place leaves fill unset, so its key is not written, and neither is taper,
  // which the array never reaches. Smoothing is read from the whole number 2 but written as 2.0
  // because it is held as a floating-point value.
  EXPECT_EQ(json::write_compact(value_read<MapCreatorStrokeStyle>(R"([null,"#335",2])")),
            R"({"color":"#335","smoothing":2.0})");
  // A fill of false is a set value and has to survive the round trip, unlike an unset fill, which
  // is left out of the text.
  testing::expect_round_trip(MapCreatorStrokeStyle{false, "#fff", 0.25, true});
}

// The tail of the error for an unknown constraint key, naming the keys in declared order. As this
// is a plain character pointer, the row that uses it wraps its first piece in `std::string`; two
// character pointers can't be joined with `+`.
const char* kConstraintKeys = "expected one of `id`, `kind`, `featureId`, `targetId`, `distance`";

// Builds the text of an anchor that is valid except perhaps for its point, which is inserted as
// raw JSON. `anchor("[10]")` gives `"point":[10],"targetPoint":[0,0]`, so an error in a row using
// it can come only from the point.
std::string anchor(const std::string& point) {
  return R"({"id":"a","featureId":"f","targetMapId":"m","targetFeatureId":"g","kind":"entrance","point":)" +
         point + R"(,"targetPoint":[0,0]})";
}

// Unlike labels and routes, these records refuse a key they don't know, even with a null value, as
// the view's `zoom` shows.
TEST(MapRecords, StoryRecordsRefuseUnknownKeys) {
  // An unknown key or bad value is reported when met, before any missing field:
  // `{"id":"c","note":"x"}` also lacks a kind, yet the note is named. Of several missing fields
  // the first declared is named, so `{"id":"a"}` asks for `featureId`. An array may leave off
  // trailing optional members, so a constraint may have four values but not three, whereas a point
  // must have exactly two. A kind may also be an object with the kind as key and null as value. A
  // floor must fit 0 to 255: 256 and -1 are invalid values, 1.5 an invalid type.
  testing::run_cases({
      {"constraint without distance", value_error<MapConstraint>,
       R"({"id":"c","kind":"near","featureId":"f","targetId":"t"})", ""},
      {"constraint kind north", value_error<MapConstraint>,
       R"({"id":"c","kind":"north","featureId":"f","targetId":"t"})",
       "unknown variant `north`, expected one of `north-of`, `near`, `far`, `visible-from`, `reachable`"},
      {"constraint kind as an object", value_error<MapConstraint>,
       R"({"id":"c","kind":{"near":null},"featureId":"f","targetId":"t"})", ""},
      {"constraint note", value_error<MapConstraint>, R"({"id":"c","note":"x"})",
       std::string("unknown field `note`, ") + kConstraintKeys},
      {"constraint ends after its target", value_error<MapConstraint>, R"(["c","far","f","t"])", ""},
      {"constraint of three values", value_error<MapConstraint>, R"(["c","far","f"])",
       "invalid length 3, expected struct MapConstraint with 5 elements"},
      {"anchor point [10]", value_error<MapScaleAnchor>, anchor("[10]"),
       "invalid length 1, expected an array of length 2"},
      {"anchor point []", value_error<MapScaleAnchor>, anchor("[]"),
       "invalid length 0, expected an array of length 2"},
      {"anchor point of three", value_error<MapScaleAnchor>, anchor("[10,20,30]"),
       "invalid length 3, expected fewer elements in array"},
      {"anchor target point of three", value_error<MapScaleAnchor>,
       R"({"id":"a","featureId":"f","targetMapId":"m","targetFeatureId":"g","kind":"entrance",)"
       R"("point":[0,0],"targetPoint":[1,2,3]})",
       "invalid length 3, expected fewer elements in array"},
      {"anchor point as an object", value_error<MapScaleAnchor>, anchor(R"({"x":10,"y":20})"),
       "invalid type: map, expected an array of length 2"},
      {"anchor point of a text", value_error<MapScaleAnchor>, anchor(R"([1,"2"])"),
       "invalid type: string \"2\", expected f64"},
      {"anchor without target point", value_error<MapScaleAnchor>,
       R"({"id":"a","featureId":"f","targetMapId":"m","targetFeatureId":"g","kind":"landmark","point":[1,2]})",
       "missing field `targetPoint`"},
      {"anchor without featureId and kind", value_error<MapScaleAnchor>, R"({"id":"a"})",
       "missing field `featureId`"},
      {"anchor kind", value_error<MapScaleAnchor>, R"({"kind":"door"})",
       "unknown variant `door`, expected `entrance` or `landmark`"},
      {"anchor of six values", value_error<MapScaleAnchor>, R"(["a","f","m","g","entrance",[1,2]])",
       "invalid length 6, expected struct MapScaleAnchor with 7 elements"},
      {"plate without view", value_error<MapStoryPlate>, R"({"id":"p","name":"n"})", "missing field `view`"},
      {"plate with null monochrome", value_error<MapStoryPlate>,
       R"({"id":"p","name":"n","view":{"perspective":"reader"},"monochrome":null})", ""},
      {"plate monochrome yes", value_error<MapStoryPlate>, R"({"monochrome":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"plate view as text", value_error<MapStoryPlate>, R"({"view":"top"})",
       "invalid type: string \"top\", expected struct MapStoryView"},
      {"plate unknown key before a missing one", value_error<MapStoryPlate>, R"({"id":"p","layer":1})",
       "unknown field `layer`, expected one of `id`, `name`, `view`, `monochrome`"},
      {"plate ends after its view", value_error<MapStoryPlate>, R"(["p","n",["author"]])", ""},
      // MapStoryView.
      {"view of a reader", value_error<MapStoryView>, R"({"perspective":"reader"})", ""},
      {"view perspective top", value_error<MapStoryView>, R"({"perspective":"top"})",
       "unknown variant `top`, expected one of `author`, `reader`, `character`"},
      {"view without perspective", value_error<MapStoryView>, R"({"characterId":"c"})",
       "missing field `perspective`"},
      {"view with a zoom", value_error<MapStoryView>, R"({"perspective":"author","zoom":null})",
       "unknown field `zoom`, expected one of `perspective`, `characterId`, `at`, `floor`"},
      {"view floor 255", value_error<MapStoryView>, R"({"perspective":"author","floor":255})", ""},
      {"view floor 256", value_error<MapStoryView>, R"({"perspective":"author","floor":256})",
       "invalid value: integer `256`, expected u8"},
      {"view floor -1", value_error<MapStoryView>, R"({"perspective":"author","floor":-1})",
       "invalid value: integer `-1`, expected u8"},
      {"view floor 1.5", value_error<MapStoryView>, R"({"perspective":"author","floor":1.5})",
       "invalid type: floating point `1.5`, expected u8"},
      {"view at null", value_error<MapStoryView>, R"({"perspective":"author","at":null,"characterId":null})",
       ""},
      {"view at week", value_error<MapStoryView>, R"({"perspective":"author","at":{"kind":"week"}})",
       "unknown variant `week`, expected one of `day`, `event`, `order`"},
      {"empty view array", value_error<MapStoryView>, "[]",
       "invalid length 0, expected struct MapStoryView with 4 elements"},
      {"view array of five", value_error<MapStoryView>, R"(["author",null,null,1,2])",
       "invalid length 5, expected fewer elements in array"},
      {"wire", value_error<Wire>, R"({"symbol":"orb"})", ""},
      {"empty wire", value_error<Wire>, "{}", "missing field `symbol`"},
      {"wire with a colour", value_error<Wire>, R"({"symbol":"orb","color":"red"})",
       "unknown field `color`, expected `symbol`"},
      {"wire symbol", value_error<Wire>, R"({"symbol":"gem"})",
       "unknown variant `gem`, expected one of `crystal`, `orb`, `relic`, `device`, `portal`, `sigil`, "
       "`vessel`, "
       "`plant`"},
      {"empty wire array", value_error<Wire>, "[]", "invalid length 0, expected struct Wire with 1 element"},
  });
  const MapConstraint c =
      value_read<MapConstraint>(R"({"id":"c","kind":"near","featureId":"f","targetId":"t","distance":3})");
  EXPECT_EQ(c.distance, 3.0);
  // A null distance reads as no distance at all, the same as leaving the key out.
  EXPECT_FALSE(
      value_read<MapConstraint>(R"({"id":"c","kind":"near","featureId":"f","targetId":"t","distance":null})")
          .distance);
  const MapScaleAnchor a = value_read<MapScaleAnchor>(anchor("[10,20]"));
  EXPECT_EQ(a.point, (MapPair{10.0, 20.0}));
  testing::expect_round_trip(c);
  testing::expect_round_trip(a);
  testing::expect_round_trip(
      value_read<MapStoryPlate>(R"({"id":"p","name":"n","view":{"perspective":"character","characterId":"c",)"
                                R"("at":{"kind":"day","day":3},"floor":2}})"));
  // A null `at` leaves the member unset, so the view equals one that never had the key, and
  // writing it back gives the perspective alone.
  const MapStoryView reader = value_read<MapStoryView>(R"({"perspective":"reader","at":null})");
  EXPECT_EQ(reader, (MapStoryView{MapPerspective::reader, {}, {}, {}}));
  EXPECT_EQ(json::write_compact(reader), R"({"perspective":"reader"})");
  // Everything here is by position: the perspective as an object with a null value, then the
  // character, then `at` as an array with its kind first and the event after it. The floor is left
  // off the end.
  EXPECT_EQ(value_read<MapStoryView>(R"([{"character":null},"c",["event","e"]])").at,
            KnowledgeBasis{knowledge_basis::Event{"e"}});

  // The story layer reads its constraints, anchors and plates through these records.
  EXPECT_EQ(
      value_error<MapStory>(R"({"version":1,"constraints":[{"id":"c","kind":"north"}]})"),
      "unknown variant `north`, expected one of `north-of`, `near`, `far`, `visible-from`, `reachable`");
  // The inner `[]` is one anchor with no elements, not an empty list of anchors, so the anchor's
  // length error is what the story reports.
  EXPECT_EQ(value_error<MapStory>(R"({"version":1,"anchors":[[]]})"),
            "invalid length 0, expected struct MapScaleAnchor with 7 elements");
  EXPECT_EQ(value_error<MapStory>(R"({"version":1,"plates":[{"id":"p"}]})"), "missing field `name`");
  // The constraint is given by position and the anchor and plate by keys, so one story mixes both
  // forms before the round trip.
  testing::expect_round_trip(value_read<MapStory>(
      R"({"version":1,"features":[{"featureId":"f"}],"constraints":[["c","near","f","g",2]],"anchors":[)" +
      anchor("[1,2]") + R"(],"plates":[{"id":"p","name":"n","view":{"perspective":"author"}}]})"));

  // The result is the symbol itself, not a record holding it.
  EXPECT_EQ(read_custom_item_metadata(json::parse(R"({"symbol":"orb"})").value()).value(),
            MapCustomItemSymbol::orb);
  EXPECT_EQ(read_custom_item_metadata(json::Value("orb")).error(), "Custom item metadata must be an object");
  // The array holds a valid symbol and is still refused, with the same message as the bare text
  // above. The `Wire` reader, by contrast, goes as far as counting an array's elements, so the
  // demand for an object has to be made apart from it.
  EXPECT_EQ(read_custom_item_metadata(json::parse(R"(["orb"])").value()).error(),
            "Custom item metadata must be an object");
  // An empty object meets the demand for an object and then fails on its missing field, with the
  // same text as the empty wire row.
  EXPECT_EQ(read_custom_item_metadata(json::parse("{}").value()).error(), "missing field `symbol`");
}

}  // namespace
}  // namespace sorvel::model
