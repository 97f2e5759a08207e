/*
 * Checks how the kind of a relay message is read from a JSON value or from raw bytes, and how the
 * keys of an open-room message are recognised. A kind may arrive as its exact name or as its
 * index, and refusals are compared word for word. Unknown keys, unlike unknown kinds, are not an
 * error and map to `ignored`.
 */
#include "src/domain/story_blocks/relay_identifiers.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::domain {
namespace {

// This is the tail of the message, so it starts with the comma that follows the refused name. The
// names stand in index order, from openRoom at 0 to guestGone at 9.
const std::string kExpected =
    ", expected one of `openRoom`, `joinRoom`, `toGuest`, `toAll`, `dropGuest`, `roomOpen`, `roomErr`, "
    "`guestArrived`, `fromGuest`, `guestGone`";

TEST(RelayIdentifiers, KindsFromValues) {
  struct Case {
    const char* json;
    int kind;  // -1: refused with `error`
    std::string error;
  };
  // The number 3 is an index, but the string "3" is looked up as a name and refused. Whole
  // floating point numbers such as 2.0 are refused too. An index that is too large and a negative
  // one give different errors: 10 is a bad value, -1 a bad type.
  const Case cases[] = {
      {R"("openRoom")", 0, ""},
      {R"("guestGone")", 9, ""},
      {R"("\u006fpenRoom")", 0, ""},  // compared after the escapes are decoded
      {R"("OpenRoom")", -1, "unknown variant `OpenRoom`" + kExpected},
      {R"("openroom")", -1, "unknown variant `openroom`" + kExpected},
      {R"("toAll ")", -1, "unknown variant `toAll `" + kExpected},
      {R"("")", -1, "unknown variant ``" + kExpected},
      {R"("3")", -1, "unknown variant `3`" + kExpected},
      {"0", 0, ""},
      {"3", 3, ""},
      {"9", 9, ""},
      {"10", -1, "invalid value: integer `10`, expected variant index 0 <= i < 10"},
      {"-1", -1, "invalid type: integer `-1`, expected variant identifier"},
      {"1.5", -1, "invalid type: floating point `1.5`, expected variant identifier"},
      {"2.0", -1, "invalid type: floating point `2.0`, expected variant identifier"},
      {"true", -1, "invalid type: boolean `true`, expected variant identifier"},
      {"null", -1, "invalid type: null, expected variant identifier"},
      {"[]", -1, "invalid type: sequence, expected variant identifier"},
      {"{}", -1, "invalid type: map, expected variant identifier"},
  };
  for (const auto& c : cases) {
    const auto value = json::parse(c.json);
    ASSERT_TRUE(value.ok()) << c.json;
    const auto kind = relay_body_kind_from_value(value.value());
    if (c.kind >= 0) {
      ASSERT_TRUE(kind.ok()) << c.json << ": " << kind.error();
      // Comparing as an integer ties the order of the enumerators to the indices, so reordering
      // them breaks these cases.
      EXPECT_EQ(static_cast<int>(kind.value()), c.kind) << c.json;
    } else {
      ASSERT_FALSE(kind.ok()) << c.json;
      EXPECT_EQ(kind.error(), c.error);
    }
  }
}

TEST(RelayIdentifiers, BytesAndOpenRoomKeys) {
  EXPECT_EQ(relay_body_kind_from_bytes("guestArrived").value(), RelayBodyKind::guest_arrived);
  // The byte FF cannot occur in UTF-8, so the message shows U+FFFD in its place, the bytes EF BF
  // BD. Both hex escapes end at the G, which is not a hex digit.
  EXPECT_EQ(relay_body_kind_from_bytes("to\xFFGuest").error(),
            "unknown variant `to\xEF\xBF\xBDGuest`" + kExpected);
  EXPECT_EQ(open_room_field_from_key("token"), OpenRoomField::token);
  EXPECT_EQ(open_room_field_from_key("name"), OpenRoomField::name);
  EXPECT_EQ(open_room_field_from_key("bookTitle"), OpenRoomField::book_title);
  // Keys must match exactly, so a change of case, the snake_case spelling and a trailing space are
  // all ignored.
  for (const char* key : {"Token", "booktitle", "book_title", "name ", ""}) {
    EXPECT_EQ(open_room_field_from_key(key), OpenRoomField::ignored) << key;
  }
}

}  // namespace
}  // namespace sorvel::domain
