/*
 * Cuts a picture's text out of its source by counting brackets, and passes inline Markdown to the
 * domain reader.
 */
#include "src/persistence/world/markdown/vault/note_inline_text.hpp"

#include <algorithm>

#include "src/domain/world/markdown/inline_plain_text.hpp"

namespace sorvel::persistence {

std::string_view picture_text_source(std::string_view picture) {
  std::size_t at = 2;
  for (int depth = 1; at < picture.size(); ++at) {
    if (picture[at] == '\\') {
      ++at;
      continue;
    }
    if (picture[at] == '[') ++depth;
    if (picture[at] == ']' && --depth == 0) break;
  }
  // A backslash as the last byte carries `at` past the size, hence the clamp: "![a\" gives "a\".
  return picture.size() < 2 ? std::string_view() : picture.substr(2, std::min(at, picture.size()) - 2);
}

std::string inline_plain_text(std::string_view text) {
  return domain::inline_plain_text(text, {.markup = true, .line_break = ' '});
}

}  // namespace sorvel::persistence
