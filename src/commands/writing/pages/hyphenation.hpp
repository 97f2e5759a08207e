#pragma once

#include <string>
#include <vector>

#include "src/app/app_context.hpp"

namespace sorvel::commands {

// The word cut at every hyphenation point the language's hyphenator finds, the pieces in
// order; "Choose one word." for a word of more than 128 characters or holding white space,
// or a language text of more than 64 bytes.
Result<std::vector<std::string>> split_hyphenation_word(const std::string& language, const std::string& word);

void register_hyphenation_commands(app::AppContext& app);

}  // namespace sorvel::commands
