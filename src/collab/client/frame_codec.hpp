// A frame is one wire message as it travels: its JSON text, with the payload of a large
// payload-carrying message gzip-compressed and in base64 when the receiver accepts "gz".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/collab/client/collab_error.hpp"
#include "src/collab/client/wire_msg.hpp"

namespace sorvel::collab {

inline constexpr std::uint64_t kFrameLimit = 33'554'432;
inline constexpr std::uint64_t kInflatedLimit = 33'554'432;
inline constexpr std::size_t kCompressionThreshold = 4'096;
inline constexpr std::size_t kMinimumSaving = 64;

CollabResult<std::string> encode_wire_frame(const WireMsg& msg, bool allow_compression);
CollabResult<WireMsg> decode_wire_frame(std::string_view frame);
bool is_queued_operation_kind(std::string_view frame);

// The pieces of a compressed payload, apart for their own tests.
std::string base64_encode(std::string_view bytes);
// Standard alphabet with "=" padding required; refuses non-zero bits beyond the bytes.
bool base64_decode(std::string_view text, std::string& out);
// One gzip member: header 1F 8B 08 00, time 0, extra flags 0, system 255; deflate level 6.
bool gzip_member(std::string_view content, std::string& out);
// Inflates one whole gzip member, reading at most max_out bytes of content; false when damaged.
bool gunzip_member(std::string_view member, std::size_t max_out, std::string& out);

}  // namespace sorvel::collab
