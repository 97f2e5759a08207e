// The characters of a text as the reader's checks count them: each UTF-8 sequence by its lead
// byte, a sequence cut short by the end of the text as single bytes. Pictures and names may hold
// any bytes, so nothing here refuses.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::exporting::world_reader {

inline std::u32string reader_scalars(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + len > text.size()) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
    for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace sorvel::exporting::world_reader
