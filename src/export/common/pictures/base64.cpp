/*
 * Converts between bytes and Base64 text through a 24-bit number that holds three bytes or four
 * 6-bit digits. The encoder accepts any bytes; the decoder checks each group before appending it
 * and returns an error rather than a partial result.
 */
#include "src/export/common/pictures/base64.hpp"

#include "json/utf8/digit_values.hpp"

namespace sorvel::exporting {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the other
  // bits.
  auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    // A lone "M" (0x4d) gives 0x4d0000 and the text "TQ==".
    const unsigned v = at(i) << 16 | (two ? at(i + 1) << 8 : 0);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], two ? kAlphabet[(v >> 6) & 63] : '=', '='};
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return make_error("the text length is not a multiple of four");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int pad = 0;
    if (i + 4 == text.size() && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      v <<= 6;
      if (k >= 4 - pad) continue;
      const int d = json::base64_digit(text[i + static_cast<std::size_t>(k)]);
      if (d < 0) return make_error("invalid character at offset " + std::to_string(i + static_cast<std::size_t>(k)));
      v |= static_cast<unsigned>(d);
    }
    // "TR==" would give the same byte as "TQ==", but its leftover bits are 0x1000, so it is
    // refused.
    if ((pad == 1 && (v & 0xff)) || (pad == 2 && (v & 0xffff))) return make_error("trailing bits are not zero");
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return out;
}

}  // namespace sorvel::exporting
