// The records of a World reader selection.
#include "model/world/reader_selection.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// Checks the reading and writing of a choice made of two texts, which may come as an object or as
// an array of exactly two values.
TEST(ReaderSelectionRecords, ReferenceChoices) {
  // Arrays that are too long and too short fail with different messages. Keys outside the pair are
  // refused, and an entryId of 1 is reported as a wrong type even though referenceId is missing,
  // because the value is judged as it is read.
  testing::run_cases({
      {"choice", value_error<ReferenceChoice>, R"({"entryId":"e","referenceId":"r"})", ""},
      {"choice of two texts", value_error<ReferenceChoice>, R"(["e","r"])", ""},
      {"choice of three values", value_error<ReferenceChoice>, R"(["e","r","x"])",
       "invalid length 3, expected fewer elements in array"},
      {"choice of one value", value_error<ReferenceChoice>, R"(["e"])",
       "invalid length 1, expected struct ReferenceChoice with 2 elements"},
      {"choice without reference", value_error<ReferenceChoice>, R"({"entryId":"e"})",
       "missing field `referenceId`"},
      {"choice without entry", value_error<ReferenceChoice>, R"({"referenceId":"r"})",
       "missing field `entryId`"},
      {"choice with a title", value_error<ReferenceChoice>,
       R"({"entryId":"e","referenceId":"r","title":"t"})",
       "unknown field `title`, expected `entryId` or `referenceId`"},
      {"choice entry of a number", value_error<ReferenceChoice>, R"({"entryId":1})",
       "invalid type: integer `1`, expected a string"},
      {"choice as null", value_error<ReferenceChoice>, "null",
       "invalid type: null, expected struct ReferenceChoice"},
  });
  const ReferenceChoice c = value_read<ReferenceChoice>(R"(["e","r"])");
  EXPECT_EQ(c, (ReferenceChoice{"e", "r"}));
  // The array form is accepted on reading, but the written form is the object, entryId first.
  EXPECT_EQ(json::write_compact(c), R"({"entryId":"e","referenceId":"r"})");
  testing::expect_round_trip(c);
}

}  // namespace
}  // namespace sorvel::model
