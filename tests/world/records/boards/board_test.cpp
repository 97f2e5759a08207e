// Board bindings, strokes, edge looks, canvas identities and the theme's atmosphere.
#include "model/world/boards/board.hpp"

#include "json/field_identifiers.hpp"
#include "model/world/boards/note_origin.hpp"
#include "model/world/world.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// This is the tail of the message for an unknown atmosphere key. The row that uses it puts
// "unknown field `hue`, " in front, so the names and their order here have to match the reader's
// text to the letter.
const char* kAtmosphereKeys =
    "expected one of `source`, `scene`, `image`, `mode`, `intensity`, `blur`, `overlay`, `grain`, `focalX`, "
    "`focalY`";

// The points are spliced in as raw JSON, so a row can pass a list, an object or a point of the
// wrong length. The colour `#000` is accepted here because reading a stroke by itself checks its
// shape; the same short colour is refused once the stroke is part of a board.
std::string stroke(const std::string& points) {
  return R"({"id":"s","name":"n","color":"#000","width":2,"points":)" + points + "}";
}

// Each row gives a name, the reader to run, the JSON text and the refusal expected from it, with
// an empty text where the read should pass. The records differ in strictness: a stroke passes over
// the unknown key `layer`, while an edge look, an identity and an atmosphere refuse one. When
// several keys are missing, the first in the record's own order is named, so `{}` as a binding
// reports `kind` and not `id`. Records may also come as arrays by position, where a binding may
// leave out its last two values but not its `id`.
TEST(BoardRecords, FollowTheirKeyTables) {
  testing::run_cases({
      {"binding with a label", value_error<WorldBoardBinding>, R"({"kind":"pin","id":"p","label":"x"})", ""},
      {"binding kind chapter", value_error<WorldBoardBinding>, R"({"kind":"chapter","id":"c"})",
       "unknown variant `chapter`, expected one of `entity`, `pin`, `event`, `section`"},
      {"binding without kind and id", value_error<WorldBoardBinding>, "{}", "missing field `kind`"},
      {"binding of two values", value_error<WorldBoardBinding>, R"(["event","e"])", ""},
      {"binding of one value", value_error<WorldBoardBinding>, R"(["event"])",
       "invalid length 1, expected struct WorldBoardBinding with 4 elements"},
      {"stroke without points", value_error<WorldBoardStroke>,
       R"({"id":"s","name":"n","color":"c","width":1})", "missing field `points`"},
      {"stroke with no points", value_error<WorldBoardStroke>, stroke("[]"), ""},
      {"stroke point of three", value_error<WorldBoardStroke>, stroke("[[1,2,3]]"),
       "invalid length 3, expected fewer elements in array"},
      {"stroke point of one", value_error<WorldBoardStroke>, stroke("[[1]]"),
       "invalid length 1, expected an array of length 2"},
      {"stroke point as an object", value_error<WorldBoardStroke>, stroke(R"([{"x":1,"y":2}])"),
       "invalid type: map, expected an array of length 2"},
      {"stroke points as an object", value_error<WorldBoardStroke>, stroke("{}"),
       "invalid type: map, expected a sequence"},
      {"stroke with an extra key", value_error<WorldBoardStroke>, stroke("[]").insert(1, R"("layer":3,)"),
       ""},
      {"stroke as text", value_error<WorldBoardStroke>, R"("s")",
       "invalid type: string \"s\", expected struct WorldBoardStroke"},
      {"edge without tone", value_error<WorldBoardEdgeAppearance>,
       R"({"arrows":"end","pattern":"dashed","weight":"bold"})", "missing field `tone`"},
      {"edge with a colour", value_error<WorldBoardEdgeAppearance>, R"({"arrows":"end","color":"red"})",
       "unknown field `color`, expected one of `arrows`, `pattern`, `tone`, `weight`"},
      {"edge arrows", value_error<WorldBoardEdgeAppearance>, R"({"arrows":"start"})",
       "unknown variant `start`, expected one of `none`, `end`, `both`"},
      {"edge tone", value_error<WorldBoardEdgeAppearance>, R"({"tone":"red"})",
       "unknown variant `red`, expected one of `auto`, `teal`, `blue`, `violet`, `rose`, `amber`"},
      {"edge by position", value_error<WorldBoardEdgeAppearance>, R"(["both","dotted","auto","fine"])", ""},
      {"identity with null ambience", value_error<BoardVisualIdentity>,
       R"({"font":"f","accent":"a","palette":["#fff"],"texture":"t","ambienceUrl":null})", ""},
      {"identity palette of a number", value_error<BoardVisualIdentity>, R"({"palette":[1]})",
       "invalid type: integer `1`, expected a string"},
      {"identity null palette", value_error<BoardVisualIdentity>, R"({"palette":null})",
       "invalid type: null, expected a sequence"},
      {"identity with a mood", value_error<BoardVisualIdentity>, R"({"mood":1})",
       "unknown field `mood`, expected one of `font`, `accent`, `palette`, `texture`, `ambienceUrl`"},
      {"atmosphere without scene and grain", value_error<WorldAtmosphere>,
       R"({"source":"s","mode":"m","intensity":1,"blur":0,"overlay":0,"focalX":0,"focalY":0})",
       "missing field `scene`"},
      {"atmosphere with a hue", value_error<WorldAtmosphere>, R"({"hue":1})",
       std::string("unknown field `hue`, ") + kAtmosphereKeys},
      {"atmosphere intensity as text", value_error<WorldAtmosphere>, R"({"intensity":"1"})",
       "invalid type: string \"1\", expected f64"},
  });
  // Both optional texts are left out of the JSON and come back empty. The four members here are
  // the same four that the length message counts.
  EXPECT_EQ(value_read<WorldBoardBinding>(R"({"kind":"pin","id":"p"})"),
            (WorldBoardBinding{WorldBindingKind::pin, "p", "", ""}));
  const WorldBoardStroke s = value_read<WorldBoardStroke>(stroke("[[0,0],[10.5,3]]"));
  // This is an ASSERT so that the test stops here if a point is missing, before the next line
  // indexes `points[1]`.
  ASSERT_EQ(s.points.size(), 2u);
  EXPECT_EQ(s.points[1], (std::array<double, 2>{10.5, 3.0}));
  // Whole numbers in the text are read into doubles, so `"intensity":1` compares equal to 1.0.
  // `image` is the one key left out.
  const WorldAtmosphere a = value_read<WorldAtmosphere>(
      R"({"source":"s","scene":"c","mode":"m","intensity":1,"blur":0,"overlay":0,"grain":0,"focalX":0.5,"focalY":0})");
  EXPECT_EQ(a.intensity, 1.0);
  // A missing `image` reads as no image, whereas a missing `scene` is an error in the table above.
  EXPECT_FALSE(a.image);
  // The table shows that a null `ambienceUrl` is accepted; this shows that leaving the key out is
  // accepted too and yields no address.
  EXPECT_FALSE(value_read<BoardVisualIdentity>(R"({"font":"f","accent":"a","palette":[],"texture":"t"})")
                   .ambience_url);
  testing::expect_round_trip(s);
  testing::expect_round_trip(a);
  // This value comes from the array form, so the round trip also covers a record that was not read
  // from an object.
  testing::expect_round_trip(value_read<WorldBoardEdgeAppearance>(R"(["both","dotted","auto","fine"])"));
}

// A scene is strict in both forms: an unknown key is refused, and an array must hold exactly two
// values. Its texts are not looked into here, so a blank `sectionId` passes; the room checks on a
// whole board are what refuse it.
TEST(BoardRecords, RoomScenes) {
  testing::run_cases({
      {"scene", value_error<BoardScene>, R"({"bookId":"b","sectionId":"s"})", ""},
      {"scene of empty texts", value_error<BoardScene>, R"({"bookId":"","sectionId":"  "})", ""},
      {"scene with a chapter", value_error<BoardScene>, R"({"bookId":"b","sectionId":"s","chapter":1})",
       "unknown field `chapter`, expected `bookId` or `sectionId`"},
      {"scene without its ids", value_error<BoardScene>, "{}", "missing field `bookId`"},
      {"scene without section", value_error<BoardScene>, R"({"bookId":"b"})", "missing field `sectionId`"},
      {"scene section null", value_error<BoardScene>, R"({"bookId":"b","sectionId":null})",
       "invalid type: null, expected a string"},
      {"scene of one value", value_error<BoardScene>, R"(["b"])",
       "invalid length 1, expected struct BoardScene with 2 elements"},
      {"scene of three values", value_error<BoardScene>, R"(["b","s","x"])",
       "invalid length 3, expected fewer elements in array"},
      {"scene as text", value_error<BoardScene>, R"("b")",
       "invalid type: string \"b\", expected struct BoardScene"},
  });
  // By position the first value is the book and the second the section. Whichever form was read,
  // writing gives the object form with its keys in this order.
  const BoardScene scene = value_read<BoardScene>(R"(["b","s"])");
  EXPECT_EQ(scene, (BoardScene{"b", "s"}));
  EXPECT_EQ(json::write_compact(scene), R"({"bookId":"b","sectionId":"s"})");
  testing::expect_round_trip(scene);
}

// A note origin's keys and a binding's kind names are matched by their own routines, which every
// reader of the two goes through.
TEST(BoardRecords, OriginKeysAndBindingKindNames) {
  // The order of this list is part of the test: each key must map to its own position, so
  // `surface` must give 3. A key added in the middle shifts the numbers of those after it.
  const char* keys[] = {"bookId", "sectionId", "sectionTitle", "surface", "capturedAt"};
  for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(world_note_origin_field_from_key(keys[i]).value(), i);
  // Keys match exactly, with no folding of case, trimming or snake case. An unknown key is still a
  // successful result that holds `kNoField`, which is why `value()` can be called on it.
  for (const char* other : {"BookId", "surface ", "", "captured_at"})
    EXPECT_EQ(world_note_origin_field_from_key(other).value(), json::kNoField) << other;
  // Function addresses are compared, so the record's table must point at this very routine and not
  // at another that gives equal answers.
  EXPECT_EQ(json::field_identifier_of(*sorvel_json_record(json::Exact<WorldNoteOrigin>{})),
            &world_note_origin_field_from_key);

  // The index follows the order in which the kinds are listed in the refusal text, from `entity`
  // at 0 to `section` at 3.
  EXPECT_EQ(world_binding_kind_index_from_name("entity").value(), 0u);
  EXPECT_EQ(world_binding_kind_index_from_name("section").value(), 3u);
  // Unlike an unknown origin key, an unknown kind name is an error, and a capital letter is enough
  // to make it unknown.
  EXPECT_EQ(world_binding_kind_index_from_name("Pin").error(),
            "unknown variant `Pin`, expected one of `entity`, `pin`, `event`, `section`");
  EXPECT_EQ(json::variant_identifier_of(sorvel_json_enum_info_WorldBindingKind),
            &world_binding_kind_index_from_name);
}

}  // namespace
}  // namespace sorvel::model
