// Emoji in e-book XHTML: each emoji of the running text replaced by an inline picture of its
// glyph in the colour emoji font, the pictures collected for the package.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::fonts {

// Image path ("images/emoji/<glyph>-colour.png" or "-mono.png") to PNG bytes, shared by all
// documents of one export.
using EmojiImageMap = std::map<std::string, std::string>;

Result<std::string> emojify_xhtml(std::string_view document, bool mono, EmojiImageMap& images);

}  // namespace sorvel::fonts
