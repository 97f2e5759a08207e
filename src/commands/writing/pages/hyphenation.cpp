// The hyphenation command: how a word of a given language would be split at line ends.
#include "src/commands/writing/pages/hyphenation.hpp"

#include <string>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/domain/layout/hyphenation/hyphenator.hpp"

namespace sorvel::commands {

namespace {

// utf::next decodes one character and moves i past it, which is why the loop has no increment.
// Working on characters also catches spaces that take several bytes.
bool has_white_space(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    if (model::utf::is_white_space(model::utf::next(word, i))) return true;
  }
  return false;
}

app::Answer hyphenation_word(app::Call& call) {
  auto language = call.arg<std::string>("language");
  auto word = call.arg<std::string>("word");
  auto pieces = split_hyphenation_word(language, word);
  if (!pieces) return std::move(pieces).take_error();
  std::string answer = "[";
  for (const auto& piece : *pieces) {
    // Anything beyond the opening bracket means a piece is already written, so a comma is due:
    // "hy" and "phen" give ["hy","phen"].
    if (answer.size() > 1) answer += ',';
    json::append_quoted(answer, piece);
  }
  return answer + "]";
}

}  // namespace

Result<std::vector<std::string>> split_hyphenation_word(const std::string& language,
                                                        const std::string& word) {
  // The word is measured in characters and the language in bytes: 128 two-byte letters still pass
  // although they fill 256 bytes. All three tests come before the hyphenator sees the text.
  if (model::utf::character_count(word) > 128 || language.size() > 64 || has_white_space(word))
    return make_error("Choose one word.");
  return domain::hyphenation_pieces(language, word);
}

void register_hyphenation_commands(app::AppContext& app) {
  app::register_command(app, "hyphenation_word", hyphenation_word);
}

}  // namespace sorvel::commands
