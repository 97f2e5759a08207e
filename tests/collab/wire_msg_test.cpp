/*
 * Checks how wire messages are read from JSON text, written back in a fixed key order, and sorted
 * into operations that are queued and those that are not. The main table sends each accepted text
 * through read_wire_msg, write_wire_msg and a second read, so one row tests both directions. Other
 * tests pin exact error texts and the numbers the key tables give. The tests share no state, and
 * most of them grow by adding a row.
 */
#include "src/collab/client/wire_msg.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <tuple>
#include <utility>

#include "json/text.hpp"
#include "model/feature/collab/collab_wire.hpp"

namespace sorvel::collab {
namespace {

// One row of the table; a row that must be refused leaves rewritten empty, since it is not
// compared.
struct ReadCase {
  const char* text;
  bool ok;
  const char* rewritten;  // the text written back, when it reads
};

// Frames as they arrive, with what each must read as.
TEST(WireMsg, ReadsTheTableOfFramesAndWritesThemBackInKeyOrder) {
  // The rows fix several rules. Unknown keys are dropped, and the keys of a payload come back
  // sorted. A null "seq" or "resumeToken" counts as absent, but a null "op" is a payload and is
  // kept, and a null "accepts" is refused. Version 2 still reads, so the version is not judged at
  // this level. The number limits are tested at their edges: 18446744073709551615 is the largest
  // 64-bit value and reads, one more is refused, and a version of 4294967296 is one past 32 bits.
  // A participant in array form needs exactly three elements.
  const ReadCase cases[] = {
      {R"({"v":1,"t":"hello","code":"ab","name":"Ann"})", true,
       R"({"v":1,"t":"hello","code":"ab","name":"Ann"})"},
      {R"({"name":"Ann","t":"hello","accepts":["gz","x"],"v":1,"code":"ab"})", true,
       R"({"v":1,"t":"hello","code":"ab","name":"Ann","accepts":["gz","x"]})"},
      {R"({"v":1,"t":"helloOk","selfId":"a","hostName":"H","bookTitle":"B","resumeToken":null})", true,
       R"({"v":1,"t":"helloOk","selfId":"a","hostName":"H","bookTitle":"B"})"},
      {R"({"v":1,"t":"bye","extra":[1,2]})", true, R"({"v":1,"t":"bye"})"},
      {R"({"v":1,"t":"ended","x":1})", true, R"({"v":1,"t":"ended"})"},
      {R"({"v":1,"seq":null,"opSeq":3,"t":"op","op":null})", true, R"({"v":1,"opSeq":3,"t":"op","op":null})"},
      {R"({"t":"broadcast","payload":{"b":1,"a":2},"seq":7,"enc":"gz","v":1})", true,
       R"({"v":1,"enc":"gz","seq":7,"t":"broadcast","payload":{"a":2,"b":1}})"},
      {R"({"v":1,"t":"presence","participants":[{"role":"host","id":"host","name":"H"}]})", true,
       R"({"v":1,"t":"presence","participants":[{"id":"host","name":"H","role":"host"}]})"},
      {R"({"v":1,"t":"resume","code":"C","resumeToken":"r","lastSeq":18446744073709551615})", true,
       R"({"v":1,"t":"resume","code":"C","resumeToken":"r","lastSeq":18446744073709551615})"},
      {R"({"v":2,"t":"ended"})", true, R"({"v":2,"t":"ended"})"},
      // A participant in its array form, and one with a key of no meaning to it.
      {R"({"v":1,"t":"presence","participants":[["g1","Ann","editor"],{"id":"h","name":"H","role":"host","x":1}]})",
       true,
       R"({"v":1,"t":"presence","participants":[{"id":"g1","name":"Ann","role":"editor"},{"id":"h","name":"H","role":"host"}]})"},
      {R"({"v":1,"t":"helloErr","reason":"full","code":1})", true,
       R"({"v":1,"t":"helloErr","reason":"full"})"},
      // Refused forms.
      {R"({"t":"bye"})", false, ""},
      {R"({"v":1})", false, ""},
      {R"({"v":1,"t":"hello","code":"c"})", false, ""},
      {R"({"v":1,"t":"hello","code":"c","name":"n","accepts":null})", false, ""},
      {R"({"v":1,"t":"op"})", false, ""},
      {R"({"v":1,"seq":-1,"t":"bye"})", false, ""},
      {R"({"v":1,"seq":1.5,"t":"bye"})", false, ""},
      {R"({"v":1,"t":"opAck","ackSeq":18446744073709551616})", false, ""},
      {R"({"v":4294967296,"t":"bye"})", false, ""},
      {R"({"v":1,"t":"bye","t":"ended"})", false, ""},
      {R"({"v":1,"t":"Bye"})", false, ""},
      {R"({"v":1,"t":"bye"} x)", false, ""},
      {R"([1])", false, ""},
      {R"({"v":1,"t":"resume","code":"C","lastSeq":1})", false, ""},
      {R"({"v":1,"t":"helloErr","reason":null})", false, ""},
      {R"({"v":1,"t":"presence","participants":[{"id":"a","name":"b"}]})", false, ""},
      {R"({"v":1,"t":"presence","participants":[["a","b"]]})", false, ""},
      {R"({"v":1,"t":"presence","participants":[["a","b","c","d"]]})", false, ""},
      {R"({"v":1,"t":"presence","participants":[{"id":"a","name":null,"role":"c"}]})", false, ""},
      {R"({"v":1,"t":"resumeErr","reason":7})", false, ""},
  };
  for (const auto& c : cases) {
    auto msg = read_wire_msg(c.text);
    // The error text is asked for only when the read failed. A mismatch ends the whole test, so
    // rows after it are not tried.
    ASSERT_EQ(msg.ok(), c.ok) << c.text << (msg.ok() ? "" : " -> " + msg.error());
    // A refused row has no message to write back, so it is done here.
    if (!c.ok) continue;
    auto written = write_wire_msg(*msg);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, c.rewritten);
    // What is written reads back to the same message, and the front end gets the same object.
    auto again = read_wire_msg(*written);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *msg);
    // The value for the front end is compared with the written text, so both must agree in key
    // order too, not only in content.
    EXPECT_EQ(wire_msg_to_value(*msg), *written);
  }
}

TEST(WireMsg, AnUnknownTagIsNamedWithTheKindsInOrder) {
  auto msg = read_wire_msg(R"({"v":1,"t":"wave"})");
  ASSERT_FALSE(msg.ok());
  // Searching for the names together with their separators pins their order and quoting, while the
  // rest of the error text stays free.
  EXPECT_NE(msg.error().find("`hello`, `op`, `opAck`, `bye`, `resume`"), std::string::npos) << msg.error();
}

// A participant that cannot be read fails the presence message with the record reader's own text.
TEST(WireMsg, AParticipantErrorIsTheRecordReadersText) {
  // The three rows fail in different ways: a value of the wrong type, a key that is missing, and
  // an array that is too short. The array form has no keys to miss, so its error speaks of the
  // length.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"v":1,"t":"presence","participants":[{"id":"a","name":null,"role":"c"}]})",
       "invalid type: null, expected a string"},
      {R"({"v":1,"t":"presence","participants":[{"id":"a","name":"b"}]})", "missing field `role`"},
      {R"({"v":1,"t":"presence","participants":[["a","b"]]})",
       "invalid length 2, expected struct Participant with 3 elements"},
  };
  for (const auto& [text, error] : cases) {
    auto msg = read_wire_msg(text);
    ASSERT_FALSE(msg.ok()) << text;
    EXPECT_EQ(msg.error(), error) << text;
  }
}

// The session bodies are read by their key tables: keys met in order, other keys (a key in another
// letter case too) ignored, and the required keys checked once every key was read.
TEST(WireMsg, SessionBodiesAreReadByTheirKeyTables) {
  auto hello_ok = read_wire_msg(R"({"v":1,"t":"helloOk","selfId":"g","hostName":"H","bookTitle":"B"})");
  ASSERT_TRUE(hello_ok.ok()) << hello_ok.error();
  // "accepts" and "resumeToken" are optional in helloOk: left out, they read as an empty list and
  // as no token.
  EXPECT_TRUE(hello_ok->body.accepts.empty());
  EXPECT_FALSE(hello_ok->body.offered_token);
  // The first row also lacks "code" and "name", yet the error is about "accepts", because a bad
  // value stops the reading before the required keys are checked. In the second row "selfid" is
  // skipped as an unknown key, so "selfId" is reported missing.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"v":1,"t":"hello","accepts":5})", "invalid type: integer `5`, expected a sequence"},
      {R"({"v":1,"t":"helloOk","selfid":"g","hostName":"H","bookTitle":"B"})", "missing field `selfId`"},
      {R"({"v":1,"t":"resume","code":"c","resumeToken":"r"})", "missing field `lastSeq`"},
      {R"({"v":1,"t":"resume","code":"c","resumeToken":"r","lastSeq":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"v":1,"t":"resumeOk","selfId":"g","hostName":"H","bookTitle":"B","replaying":-2})",
       "invalid value: integer `-2`, expected u64"},
  };
  for (const auto& [text, error] : cases) {
    auto msg = read_wire_msg(text);
    ASSERT_FALSE(msg.ok()) << text;
    EXPECT_EQ(msg.error(), error) << text;
  }
}

// Each key table numbers its keys in the body's order; any other key, one in another letter case
// too, gets the number after the last field.
TEST(WireMsg, TheKeyTablesNumberTheirKeys) {
  using FromKey = std::size_t (*)(std::string_view);
  // The hello body has three fields, numbered 0 to 2, so "t" gets 3; helloOk has five, so "selfid"
  // gets 5. A trailing space, as in "code ", also makes a key unknown.
  const std::tuple<FromKey, const char*, std::size_t> cases[] = {
      {model::hello_field_from_key, "code", 0},
      {model::hello_field_from_key, "accepts", 2},
      {model::hello_field_from_key, "t", 3},
      {model::hello_ok_field_from_key, "selfId", 0},
      {model::hello_ok_field_from_key, "resumeToken", 4},
      {model::hello_ok_field_from_key, "selfid", 5},
      {model::resume_field_from_key, "lastSeq", 2},
      {model::resume_field_from_key, "code ", 3},
      {model::resume_ok_field_from_key, "replaying", 3},
      {model::resume_ok_field_from_key, "seq", 4},
  };
  for (const auto& [from_key, key, number] : cases) EXPECT_EQ(from_key(key), number) << key;
}

TEST(WireMsg, QueuedOperationsAreTheThreeKindsExactly) {
  // Builds an op message around a payload and leaves the other members at their defaults. The
  // payload must be valid JSON, since value() is taken without a check.
  auto op = [](const char* payload) {
    WireMsg m;
    m.body = op_body(json::parse(payload).value());
    return m;
  };
  EXPECT_TRUE(is_queued_operation(op(R"({"kind":"commentOp"})")));
  EXPECT_TRUE(is_queued_operation(op(R"({"kind":"suggestionOp","x":1})")));
  EXPECT_TRUE(is_queued_operation(op(R"({"kind":"action"})")));
  EXPECT_FALSE(is_queued_operation(op(R"({"kind":"CommentOp"})")));
  EXPECT_FALSE(is_queued_operation(op(R"({"kind":"typing"})")));
  // The kind counts only as the "kind" member of an object; a bare string or an array holding the
  // same word does not qualify.
  EXPECT_FALSE(is_queued_operation(op(R"("commentOp")")));
  EXPECT_FALSE(is_queued_operation(op(R"(["action"])")));
  WireMsg b;
  // The payload alone does not decide: the same "action" object inside a broadcast is not a queued
  // operation.
  b.body = broadcast_body_of(json::parse(R"({"kind":"action"})").value());
  EXPECT_FALSE(is_queued_operation(b));
}

}  // namespace
}  // namespace sorvel::collab
