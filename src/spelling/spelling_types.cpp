/*
 * Turns the checkers' answers into JSON text and decodes UTF-8 into scalars that carry both byte
 * and UTF-16 offsets. The JSON writers build their strings by hand and leave the quoting of free
 * text to json::append_quoted. The decoder accepts any bytes and closes its list with an end
 * marker that callers must leave out when they walk the characters.
 */
#include "src/spelling/spelling_types.hpp"

#include "json/text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::spelling {

// For automatic and platform_handled, status.text is ignored even if set. A local status with
// "ro-RO" gives {"kind":"local","language":"ro-RO"}.
std::string status_json(const SpellingDictionaryStatus& status) {
  std::string out = "{\"kind\":";
  switch (status.kind) {
    case DictionaryKind::pinned:
      out += "\"pinned\",\"language\":";
      json::append_quoted(out, status.text);
      break;
    case DictionaryKind::local:
      out += "\"local\",\"language\":";
      json::append_quoted(out, status.text);
      break;
    case DictionaryKind::automatic:
      out += "\"automatic\"";
      break;
    case DictionaryKind::unavailable:
      out += "\"unavailable\",\"requested\":";
      json::append_quoted(out, status.text);
      break;
    case DictionaryKind::platform_handled:
      out += "\"platformHandled\"";
      break;
    case DictionaryKind::unusable:
      out += "\"unusable\",\"requested\":";
      json::append_quoted(out, status.text);
      break;
  }
  return out + "}";
}

// A text without mistakes stays as an empty array, which keeps positions aligned: one range {6, 4}
// and then a clean text give [[{"start":6,"length":4}],[]].
std::string batch_json(const BatchResult& batch) {
  std::string out = "[";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i) out += ',';
    out += '[';
    for (std::size_t j = 0; j < batch[i].size(); ++j) {
      if (j) out += ',';
      out += "{\"start\":" + std::to_string(batch[i][j].start) +
             ",\"length\":" + std::to_string(batch[i][j].length) + "}";
    }
    out += ']';
  }
  return out + "]";
}

std::string words_json(const std::vector<std::string>& words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, words[i]);
  }
  return out + "]";
}

// For "aș😀" the entries start at bytes 0, 1, 3 and units 0, 1, 2; the marker follows at byte 7,
// unit 4.
std::vector<Scalar> utf8_scalars(const std::string& text) {
  std::vector<Scalar> out;
  out.reserve(text.size() + 1);
  std::uint32_t unit = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes that the lead byte promises; 4 stands for a byte that
    // cannot begin a sequence.
    std::size_t need = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 4;
    char32_t code = 0xFFFD;
    std::size_t len = 1;
    if (need == 0) {
      code = b;
    } else if (need < 4 && i + need < text.size()) {
      // Keeps the lead byte's payload bits: ș is C8 99, so 0xC8 & 0x1F is 8, and (8 << 6) | 0x19
      // is 0x219.
      char32_t c = b & (0x3F >> need);
      bool good = true;
      for (std::size_t k = 1; good && k <= need; ++k) {
        auto n = static_cast<unsigned char>(text[i + k]);
        good = (n & 0xC0) == 0x80;
        c = (c << 6) | (n & 0x3F);
      }
      static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      // Overlong forms, surrogates and values past U+10FFFF are refused. len then stays 1, so
      // decoding resumes at the very next byte: C0 80 reads as two U+FFFD.
      if (good && c >= kMin[need] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
        code = c;
        len = need + 1;
      }
    }
    out.push_back({code, static_cast<std::uint32_t>(i), unit});
    unit += code > 0xFFFF ? 2 : 1;
    i += len;
  }
  out.push_back({0, static_cast<std::uint32_t>(text.size()), unit});  // the end of the text
  return out;
}

std::string trim_white_space(const std::string& text) { return std::string(model::utf::trim(text)); }

}  // namespace sorvel::spelling
