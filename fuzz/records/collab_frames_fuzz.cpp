// libFuzzer target for the collaboration wire: the frame decoder, the message and relay
// message readers, the host's handshake and guest-frame handling on a live session, and the address checks.
// A frame that decodes must encode again, compressed or not, to a frame that decodes to the
// same message.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "src/collab/client/frame_codec.hpp"
#include "src/collab/relay/relay_address.hpp"
#include "src/collab/relay/relay_messages.hpp"
#include "src/collab/server/guest_frames.hpp"
#include "src/collab/server/host_handshake.hpp"
#include "src/collab/server/invitations.hpp"

namespace {

using namespace sorvel::collab;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "collab_frames_fuzz: %s\n", what);
  std::abort();
}

class NullSink : public GuestSink {
 public:
  void send(std::string frame) override {
    if (std::holds_alternative<CollabError>(decode_wire_frame(frame)))
      fail("the host sent a frame it cannot read");
  }
  void close() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto decoded = decode_wire_frame(in);
  if (auto* msg = std::get_if<WireMsg>(&decoded)) {
    if (msg->enc) fail("a decoded message still carries an encoding");
    for (bool compress : {false, true}) {
      auto frame = encode_wire_frame(*msg, compress);
      if (auto* text = std::get_if<std::string>(&frame)) {
        auto again = decode_wire_frame(*text);
        if (!std::holds_alternative<WireMsg>(again) || !(std::get<WireMsg>(again) == *msg))
          fail("a message does not survive its own frame");
      }
    }
    (void)is_queued_operation_kind(in);
  }
  (void)sorvel::collab::read_wire_msg(in);

  auto session = new_host_session("ABCD2345", "Host", "Book", nullptr);
  CodeAttempts attempts;
  auto sink = std::make_shared<NullSink>();
  auto joined = host_connection_handshake(*session, attempts, "peer", in, sink);
  if (joined.result == HandshakeResult::Joined) host_handle_guest_frame(*session, joined.guest_id, 0, in);

  if (auto relay = parse_relay_msg(in)) {
    auto again = parse_relay_msg(write_relay_msg(*relay));
    if (!again || !(*again == *relay)) fail("a relay message does not survive being written");
  }
  (void)relay_room_error(in);
  if (auto url = usable_relay_url(in)) (void)check_relay_address(*url);
  (void)check_relay_address(in);
  if (author_code_or_generated(in).empty()) fail("an author's code came back empty");
  return 0;
}
