/*
 * Turns wire messages into frames and back. Encoding writes the JSON text, then tries to replace
 * the payload with its gzip-compressed, base64 form, and keeps the plain text whenever that is not
 * allowed or not worth it. Decoding undoes the steps in reverse order and hands back a message
 * that looks as if it had been sent plain. Size limits are checked both on the frame and on the
 * inflated payload, so a small frame cannot grow without bound.
 */
#include "src/collab/client/frame_codec.hpp"

#include <zlib.h>

#include <array>
#include <cstring>

#include "json/text.hpp"

namespace sorvel::collab {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time: each byte maps to its 6-bit value, or to -1 when it is outside the
// alphabet. The padding sign "=" is also -1, which is how base64_decode refuses it in the wrong
// place.
constexpr std::array<int, 256> decode_table() {
  std::array<int, 256> t{};
  for (auto& x : t) x = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  return t;
}
constexpr auto kDecode = decode_table();

}  // namespace

// Takes three bytes at a time as 24 bits and writes them as four 6-bit characters, padding the
// last group: "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". Empty input gives empty
// text.
std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to an unsigned byte come first, because a negative char would otherwise spread its
    // sign over the higher bits.
    std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                      (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t n =
        (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// On false, out may hold the bytes of the groups read so far, so callers must not use it. Empty
// text decodes to no bytes and succeeds.
bool base64_decode(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    // Padding is accepted in the final group only; an earlier "=" goes through the table and is
    // refused.
    bool last = i + 4 == text.size();
    int a = kDecode[std::uint8_t(text[i])], b = kDecode[std::uint8_t(text[i + 1])];
    if (a < 0 || b < 0) return false;
    char c3 = text[i + 2], c4 = text[i + 3];
    if (last && c3 == '=' && c4 == '=') {
      // One byte uses just the top two bits of b, so the low four must be zero. "TQ==" passes (Q
      // is 16), while "TR==" (R is 17) is refused, which leaves one accepted spelling for each
      // byte string.
      if (b & 0x0f) return false;
      out += char((a << 2) | (b >> 4));
      break;
    }
    int c = kDecode[std::uint8_t(c3)];
    if (c < 0) return false;
    if (last && c4 == '=') {
      // Two bytes leave two unused bits in c: "TWE=" passes (E is 4), "TWF=" (F is 5) does not.
      if (c & 0x03) return false;
      out += char((a << 2) | (b >> 4));
      out += char(((b & 0x0f) << 4) | (c >> 2));
      break;
    }
    int d = kDecode[std::uint8_t(c4)];
    if (d < 0) return false;
    out += char((a << 2) | (b >> 4));
    out += char(((b & 0x0f) << 4) | (c >> 2));
    out += char(((c & 0x03) << 6) | d);
  }
  return true;
}

bool gzip_member(std::string_view content, std::string& out) {
  z_stream zs{};
  // Adding 16 to the 15 window bits makes zlib write a gzip wrapper instead of its own.
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // zlib keeps a pointer to this header and reads it during deflate, so it must live until then.
  // It also has to be set before the first deflate call.
  gz_header header{};
  header.os = 255;
  header.time = 0;
  if (deflateSetHeader(&zs, &header) != Z_OK) {
    deflateEnd(&zs);
    return false;
  }
  // Room for the worst case, so that the single Z_FINISH call below can complete; the buffer is
  // cut to the bytes written afterwards.
  out.resize(deflateBound(&zs, content.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END;
}

// Inflates in chunks of 64 KiB and stops once the content passes max_out, so memory use follows
// the limit and not what the member would expand to.
bool gunzip_member(std::string_view member, std::size_t max_out, std::string& out) {
  out.clear();
  z_stream zs{};
  if (inflateInit2(&zs, 16 + 15) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  zs.avail_in = static_cast<uInt>(member.size());
  std::array<char, 65536> chunk;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_out = chunk.size();
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    std::size_t got = chunk.size() - zs.avail_out;
    // Cannot wrap, because the append below never takes out beyond max_out.
    std::size_t room = max_out - out.size();
    out.append(chunk.data(), got < room ? got : room);
    if (got > room) break;                                  // the caller sees more than it allows
    if (rc == Z_OK && got == 0 && zs.avail_in == 0) break;  // cut short
  }
  // Bytes left over after the end of the member also count as damage.
  bool whole = rc == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  // A true result therefore does not prove the member complete: the caller has to compare the size
  // with its own limit, as decode_wire_frame does.
  if (out.size() >= max_out && !whole) return true;  // limit reached: the caller decides
  return whole;
}

CollabResult<std::string> encode_wire_frame(const WireMsg& msg, bool allow_compression) {
  auto text = write_wire_msg(msg);
  if (!text.ok()) return CollabError::unreadable("could not write a message: " + text.error());
  // The limit holds for the plain text, even where compression would have brought the frame under
  // it.
  if (text->size() > kFrameLimit) return CollabError::too_big(text->size(), kFrameLimit);
  if (!allow_compression || text->size() <= kCompressionThreshold || !carries_payload(msg.body.kind))
    return std::move(text).value();
  std::string payload = json::write_compact(msg.body.payload);
  std::string member;
  if (!gzip_member(payload, member)) return std::move(text).value();
  std::string encoded = base64_encode(member);
  // The packed form must save more than 64 bytes. For a text of 5000, an encoded payload of 4936
  // stays plain (4936 + 64 = 5000) and one of 4935 is sent packed.
  if (encoded.size() + kMinimumSaving >= text->size()) return std::move(text).value();
  WireMsg packed = msg;
  packed.enc = "gz";
  packed.body = body_with_payload(msg.body, json::Value(std::move(encoded)));
  auto out = write_wire_msg(packed);
  if (!out.ok()) return CollabError::unreadable("could not write a message: " + out.error());
  return std::move(out).value();
}

CollabResult<WireMsg> decode_wire_frame(std::string_view frame) {
  if (frame.size() > kFrameLimit) return CollabError::too_big(frame.size(), kFrameLimit);
  auto read = read_wire_msg(frame);
  // The message is read before its version is looked at: a message of another format that does
  // not read as one of this format's is unreadable, not of another version.
  if (!read.ok()) return CollabError::unreadable("could not read a message: " + read.error());
  WireMsg msg = std::move(read).value();
  if (msg.v != 1) return CollabError::version_mismatch(msg.v);
  if (!msg.enc) return msg;
  if (*msg.enc != "gz")
    return CollabError::unreadable("the other app compressed this in a way this version cannot read (" +
                                   *msg.enc + ")");
  if (!carries_payload(msg.body.kind) || !msg.body.payload.is_string())
    return CollabError::unreadable("a compressed frame arrived with nothing to decompress");
  std::string member;
  if (!base64_decode(msg.body.payload.as_string(), member))
    return CollabError::unreadable("a compressed frame was not readable");
  std::string content;
  // Asking for one byte more than the limit tells content of exactly kInflatedLimit bytes, which
  // is accepted, from longer content, which is reported as too big.
  if (!gunzip_member(member, kInflatedLimit + 1, content))
    return CollabError::unreadable("a compressed frame was not readable");
  if (content.size() > kInflatedLimit) return CollabError::too_big(content.size(), kInflatedLimit);
  auto value = json::parse(content);
  if (!value.ok()) return CollabError::unreadable("could not read a compressed payload: " + value.error());
  // With enc cleared and the parsed payload put back, later code need not know that the frame was
  // compressed.
  msg.enc.reset();
  msg.body = body_with_payload(msg.body, std::move(value).value());
  return msg;
}

// Decodes the whole frame to find out, inflating it if needed; a frame that cannot be decoded
// counts as no.
bool is_queued_operation_kind(std::string_view frame) {
  auto decoded = decode_wire_frame(frame);
  if (auto* msg = std::get_if<WireMsg>(&decoded)) return is_queued_operation(*msg);
  return false;
}

}  // namespace sorvel::collab
