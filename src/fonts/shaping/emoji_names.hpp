// The table of known emoji sequences: from the emoji list the program carries (one
// "SEQUENCE<TAB>NAME" line each, CR LF, in the order of Unicode's emoji test data), built once on
// first use. A grapheme cluster can be an emoji only if it is one of the table's keys.
#pragma once

#include <string_view>
#include <unordered_map>

namespace sorvel::fonts {

// Emoji sequence -> name. Keys and names refer into the text the table was built from, which
// must outlive it: only the map itself is allocated.
using EmojiNameTable = std::unordered_map<std::string_view, std::string_view>;

// Lines end at a line feed (a carriage return before it is dropped; a last piece without one
// counts when not empty); a line is split at its first tab, and one without a tab is skipped.
// The last line with a key wins.
EmojiNameTable build_emoji_name_table(std::string_view text);

// The program's embedded emoji list, and the one table built from it, on first use.
extern const std::string_view embedded_emoji_list;
const EmojiNameTable& emoji_name_table();

}  // namespace sorvel::fonts
