// The embedded Romanian dictionary: the affix text and the word-list text of Debian's
// hunspell-ro (word list version 3.3.8), as the build found them.
#pragma once

#include <string_view>

namespace sorvel::spelling {

std::string_view romanian_affix_text();
std::string_view romanian_word_list_text();

}  // namespace sorvel::spelling
