// A board note's origin: five texts that may each be left out, none of them null.
#include "model/world/boards/note_origin.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Leaving a text out and giving it as null are different things here: a missing key leaves the
// text unset, while null for surface is refused.
TEST(NoteOrigins, EveryTextMayBeLeftOutButNoneIsNull) {
  testing::run_cases({
      {"empty object", value_error<WorldNoteOrigin>, "{}", ""},
      {"empty array", value_error<WorldNoteOrigin>, "[]", ""},
      {"null surface", value_error<WorldNoteOrigin>, R"({"surface":null})",
       "invalid type: null, expected a string"},
      {"an unknown key holding a list", value_error<WorldNoteOrigin>, R"({"extra":{"a":[1,2]}})", ""},
      {"bookId twice", value_error<WorldNoteOrigin>, R"({"bookId":"a","bookId":"b"})", ""},
      {"array of six", value_error<WorldNoteOrigin>, R"(["a","b","c","d","e","f"])",
       "invalid length 6, expected fewer elements in array"},
  });
  // An array fills the texts by position, so an empty one leaves all five unset and equals a
  // default record.
  EXPECT_EQ(value_read<WorldNoteOrigin>("[]"), WorldNoteOrigin{});
  EXPECT_EQ(json::write_compact(WorldNoteOrigin{}), "{}");
  // The two elements land in bookId and sectionId; the unset texts are left out of the output, not
  // written as null.
  EXPECT_EQ(json::write_compact(value_read<WorldNoteOrigin>(R"(["b","s"])")),
            R"({"bookId":"b","sectionId":"s"})");
  // Neither surface nor capturedAt is held to a word list or a date format.
  const WorldNoteOrigin any_surface = value_read<WorldNoteOrigin>(
      R"({"capturedAt":"yesterday","surface":"margin scribble","sectionTitle":"One"})");
  EXPECT_EQ(json::write_compact(any_surface),
            R"({"sectionTitle":"One","surface":"margin scribble","capturedAt":"yesterday"})");
  // Five different texts, so a dropped or swapped member would show.
  testing::expect_round_trip(WorldNoteOrigin{"b", "s", "t", "desk", "2026-01-01"});
}

}  // namespace
}  // namespace sorvel::model
