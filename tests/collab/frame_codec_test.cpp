/*
 * Pins the wire format of session messages down to exact bytes, sizes and error values, then the
 * sentences shown for each error. Messages are encoded and compared as text, and frames written by
 * hand are decoded, so a change on either side of the codec shows up here. The gzip and base64
 * functions are tested alone and also build the compressed frames that the encoder would never
 * produce, such as damaged or oversized ones. Small helpers make messages of a chosen frame length
 * and unwrap results.
 */
#include "src/collab/client/frame_codec.hpp"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "json/text.hpp"

namespace sorvel::collab {
namespace {

// An Op whose frame text is exactly `size` bytes, its payload a run of one letter.
WireMsg op_of_frame_size(std::size_t size) {
  WireMsg msg;
  msg.body = op_body(json::Value(std::string()));
  // The frame around an empty string is measured first, quotes included; each 'a' then adds
  // exactly one byte, as it needs no escaping. With a base of 24 bytes, say, a size of 4096 takes
  // 4072 letters. A size below the base would wrap around in the subtraction.
  std::size_t base = std::get<std::string>(encode_wire_frame(msg, false)).size();
  msg.body.payload = json::Value(std::string(size - base, 'a'));
  return msg;
}

// On the wrong alternative this records a failure and returns an empty string, where std::get
// alone would throw and end the test. expect_error does the same with a default error.
std::string expect_frame(const CollabResult<std::string>& r) {
  EXPECT_TRUE(std::holds_alternative<std::string>(r));
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
}

CollabError expect_error(const CollabResult<WireMsg>& r) {
  EXPECT_TRUE(std::holds_alternative<CollabError>(r));
  return std::holds_alternative<CollabError>(r) ? std::get<CollabError>(r) : CollabError{};
}

TEST(FrameCodec, CompressesOnlyPayloadsAboveTheThreshold) {
  // The two sizes sit on either side of the threshold: 4096 bytes stay plain and 4097 are
  // compressed. A run of one letter shrinks well, so the size alone decides.
  std::string at = expect_frame(encode_wire_frame(op_of_frame_size(4096), true));
  EXPECT_EQ(at.size(), 4096u);
  EXPECT_EQ(at.find("\"enc\""), std::string::npos);
  std::string above = expect_frame(encode_wire_frame(op_of_frame_size(4097), true));
  // rfind from position 0 is a prefix test, which also fixes the order of the keys: v, enc, t, op.
  EXPECT_EQ(above.rfind(R"({"v":1,"enc":"gz","t":"op","op":")", 0), 0u) << above.substr(0, 60);
  // Not allowed, or not a payload kind: plain.
  EXPECT_EQ(expect_frame(encode_wire_frame(op_of_frame_size(5000), false)).size(), 5000u);
  // 200 names of 50 letters make at least 10,000 bytes, well past the threshold, so only the kind
  // of the message can keep this frame plain.
  WireMsg presence;
  presence.seq = 3;
  presence.body =
      presence_body(std::vector<Participant>(200, Participant{"id", std::string(50, 'n'), "editor"}));
  EXPECT_EQ(expect_frame(encode_wire_frame(presence, true)).find("\"enc\""), std::string::npos);
}

TEST(FrameCodec, RandomTextStaysUncompressedAndCompressedFramesKeepTheEnvelope) {
  std::string random(6000, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), static_cast<int>(random.size()));
  WireMsg state;
  state.seq = 9;
  // 6000 random bytes become 8000 base64 characters of 6 bits each. Gzip can at best win back
  // about 6000 bytes, and writing those as base64 again gives 8000 or more, so compression gains
  // nothing.
  state.body = state_body(json::Value(base64_encode(random)));
  EXPECT_EQ(expect_frame(encode_wire_frame(state, true)).find("\"enc\""), std::string::npos);

  WireMsg op;
  op.op_seq = 12;
  op.body = op_body(json::parse(R"({"kind":"commentOp","text":")" + std::string(9000, 'z') + "\"}").value());
  std::string frame = expect_frame(encode_wire_frame(op, true));
  EXPECT_EQ(frame.rfind(R"({"v":1,"enc":"gz","opSeq":12,"t":"op","op":")", 0), 0u);
  auto decoded = decode_wire_frame(frame);
  ASSERT_TRUE(std::holds_alternative<WireMsg>(decoded));
  EXPECT_EQ(std::get<WireMsg>(decoded), op);
  // The check takes the frame's text while its payload is still compressed.
  EXPECT_TRUE(is_queued_operation_kind(frame));
  // Encoding the decoded message again gives the same frame.
  EXPECT_EQ(expect_frame(encode_wire_frame(std::get<WireMsg>(decoded), true)), frame);
}

TEST(FrameCodec, TheGzipMemberHasTheFixedHeaderAndInflatesWithZlibAlone) {
  std::string member;
  ASSERT_TRUE(gzip_member("hello hello hello", member));
  // The smallest frame of a gzip member is 18 bytes: a 10-byte header and an 8-byte trailer.
  ASSERT_GE(member.size(), 18u);
  const unsigned char head[10] = {0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0xff};
  // The length is passed explicitly because the header contains zero bytes, at which a plain C
  // string would stop. A header that never varies is also what lets equal messages encode to equal
  // frames.
  EXPECT_EQ(std::string(member, 0, 10), std::string(reinterpret_cast<const char*>(head), 10));
  std::string back;
  EXPECT_TRUE(gunzip_member(member, 100, back));
  EXPECT_EQ(back, "hello hello hello");
  EXPECT_FALSE(gunzip_member(member.substr(0, member.size() - 1), 100, back));
  std::string bad_crc = member;
  // The trailer is a 4-byte checksum followed by a 4-byte length, so the fifth byte from the end
  // is the checksum's last. The data and the length still agree, and only the checksum can cause
  // the refusal.
  bad_crc[bad_crc.size() - 5] ^= 1;
  EXPECT_FALSE(gunzip_member(bad_crc, 100, back));
}

TEST(FrameCodec, Base64IsStrictAboutPaddingAndTrailingBits) {
  std::string out;
  EXPECT_EQ(base64_encode("ab"), "YWI=");
  EXPECT_TRUE(base64_decode("YWI=", out));
  EXPECT_EQ(out, "ab");
  EXPECT_FALSE(base64_decode("YWI", out));   // padding cut off
  // Two bytes fill 16 of the 18 bits in three characters, leaving two spare bits. 'I' is 8
  // (001000) with both spare bits zero; 'J' is 9 (001001) and sets one. A lenient decoder would
  // read "ab" from both.
  EXPECT_FALSE(base64_decode("YWJ=", out));  // bits beyond the bytes
  // Two complete texts joined together: padding may stand only at the very end.
  EXPECT_FALSE(base64_decode("YQ==YQ==", out));
  // The '-' belongs to the URL-safe alphabet, which is not accepted.
  EXPECT_FALSE(base64_decode("Y-I=", out));
  EXPECT_TRUE(base64_decode("", out));
}

struct DecodeCase {
  std::string frame;
  CollabError error;
};

TEST(FrameCodec, RefusesBadFramesWithTheirErrors) {
  std::string member;
  ASSERT_TRUE(gzip_member("{\"a\":12}", member));
  ASSERT_NE(member.size() % 3, 0u);  // its base64 text ends in padding
  std::string b64 = base64_encode(member);
  std::string cut = b64;
  while (!cut.empty() && cut.back() == '=') cut.pop_back();
  ASSERT_NE(cut, b64);
  // A sound gzip member around broken JSON, so that decoding gets past decompression and fails on
  // the payload itself.
  std::string not_json;
  ASSERT_TRUE(gzip_member("{nope", not_json));
  // The last two rows share an error but fail at different steps: the cut text is not valid
  // base64, while "AAAA" decodes to three bytes, too few for a gzip member.
  const DecodeCase cases[] = {
      {R"({"v":2,"t":"ended"})", CollabError::version_mismatch(2)},
      {R"({"v":1,"enc":"GZ","t":"op","op":"x"})",
       CollabError::unreadable("the other app compressed this in a way this version cannot read (GZ)")},
      {R"({"v":1,"enc":"gz","t":"presence","participants":[]})",
       CollabError::unreadable("a compressed frame arrived with nothing to decompress")},
      {R"({"v":1,"enc":"gz","t":"op","op":{"a":1}})",
       CollabError::unreadable("a compressed frame arrived with nothing to decompress")},
      {R"({"v":1,"enc":"gz","t":"op","op":")" + cut + "\"}",
       CollabError::unreadable("a compressed frame was not readable")},
      {R"({"v":1,"enc":"gz","t":"state","payload":"AAAA"})",
       CollabError::unreadable("a compressed frame was not readable")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expect_error(decode_wire_frame(c.frame)), c.error) << c.frame;
  }
  // A message is read before its version is looked at: one of another version that does not read
  // is unreadable, whatever its number.
  for (const char* frame : {R"({"v":2,"t":"wave"})", R"({"v":1,"t":"wave"})"}) {
    auto unparsed = expect_error(decode_wire_frame(frame));
    // Only the beginning is compared, leaving the detail after it free to vary.
    EXPECT_EQ(unparsed.text.rfind("could not read a message: ", 0), 0u) << frame << ": " << unparsed.text;
  }
  auto payload = expect_error(
      decode_wire_frame(R"({"v":1,"enc":"gz","t":"op","op":")" + base64_encode(not_json) + "\"}"));
  EXPECT_EQ(payload.text.rfind("could not read a compressed payload: ", 0), 0u) << payload.text;
  // enc null reads as plain.
  EXPECT_TRUE(std::holds_alternative<WireMsg>(decode_wire_frame(R"({"v":1,"enc":null,"t":"op","op":1})")));
}

TEST(FrameCodec, HoldsTheFrameAndInflatedLimits) {
  WireMsg at = op_of_frame_size(33'554'432);
  EXPECT_EQ(expect_frame(encode_wire_frame(at, false)).size(), 33'554'432u);
  WireMsg over = op_of_frame_size(33'554'433);
  // Permission to compress makes no difference: the limit applies to the plain text, although this
  // run of one letter would shrink far below it.
  for (bool allow : {false, true})
    EXPECT_EQ(std::get<CollabError>(encode_wire_frame(over, allow)),
              CollabError::too_big(33'554'433, 33'554'432));
  // Spaces alone are not a message, so getting the size error here shows that the length is
  // checked before the text is parsed.
  std::string big(33'554'433, ' ');
  EXPECT_EQ(expect_error(decode_wire_frame(big)), CollabError::too_big(33'554'433, 33'554'432));

  // A payload that inflates to exactly the limit is taken; one byte more is too big.
  std::string exact = "\"" + std::string(33'554'430, 'q') + "\"";
  for (std::size_t extra : {0u, 1u}) {
    // 33,554,430 letters and two quotes make exactly 33,554,432 bytes. The extra space after the
    // string keeps the JSON valid, so nothing but the size can refuse it, and the compressed frame
    // itself stays far below the frame limit.
    std::string content = extra ? exact + " " : exact;
    std::string member;
    ASSERT_TRUE(gzip_member(content, member));
    std::string frame = R"({"v":1,"enc":"gz","t":"broadcast","payload":")" + base64_encode(member) + "\"}";
    auto decoded = decode_wire_frame(frame);
    if (extra)
      EXPECT_EQ(expect_error(decoded), CollabError::too_big(33'554'433, 33'554'432));
    else
      EXPECT_TRUE(std::holds_alternative<WireMsg>(decoded));
  }
}

TEST(CollabErrors, MessagesCarryTheirNumbers) {
  EXPECT_EQ(collab_error_message(CollabError::too_big(40'000'000, 33'554'432)),
            "That is too big to send in one go (40000000 bytes, and the limit is 33554432).");
  EXPECT_EQ(
      collab_error_message(CollabError::version_mismatch(2)),
      "The other app is running a different version of Sorvel (it speaks session format 2). Update both, "
      "then try again.");
  EXPECT_EQ(collab_error_message(CollabError::unreadable("x")),
            "Something arrived that this version could not read: x");
}

// Every kind without a carried value, with its message.
TEST(CollabErrors, EveryKindHasItsMessage) {
  using K = CollabErrorKind;
  // The table is written by hand and the loop walks it, not the enum, so a new kind is tested only
  // once it has a row here.
  const std::pair<K, const char*> kinds[] = {
      {K::Cancelled, "The editing session was cancelled."},
      {K::InviteMismatch, "That invite code did not match. Check it with whoever is hosting, then try again."},
      {K::SessionFull, "That session is full. Ask the host to make room for you."},
      {K::SessionEnded, "That session has ended."},
      {K::Unreachable, "Could not reach that session. Check the code, and that you are online, then try again."},
      {K::AccountUnconfirmed,
       "Sorvel could not confirm your account with the session service. Sign in again, then try hosting "
       "online."},
      {K::RelayUnavailable,
       "Could not open an online editing session. The session service may be temporarily unavailable. Try "
       "starting the session again shortly."},
      {K::RelayBusy, "The online session service is busy. Try again shortly."},
      {K::SessionLimit,
       "Your account already has the maximum number of online sessions open. Stop an existing session, then "
       "try again."},
      {K::EditsPending,
       "Your latest edits are still waiting for the host. Wait for the editing session to reconnect, then try "
       "again."},
      {K::AlreadyHosting, "You are already hosting a session. Stop it before you join someone else's."},
      {K::InOtherSession, "You are in someone else's session. Leave it before you host your own."},
      {K::NotHosting, "You are not hosting a session."},
      {K::NotInSession, "You are not in a session."},
      {K::AlreadyLeft, "That person has already left the session."},
  };
  for (const auto& [kind, text] : kinds) EXPECT_EQ(collab_error_message(CollabError::of(kind)), text);
  // The kinds that carry a text.
  EXPECT_EQ(collab_error_message(CollabError{K::Other, "as given", 0, 0, 0}), "as given");
  // This kind sets the given text into a sentence of its own, while Other passes it through
  // unchanged.
  EXPECT_EQ(collab_error_message(CollabError{K::StartFailed, "Address already in use", 0, 0, 0}),
            "The session could not be started: Address already in use");
}

}  // namespace
}  // namespace sorvel::collab
