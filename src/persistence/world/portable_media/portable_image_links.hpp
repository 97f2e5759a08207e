// Image links of the readable Markdown pages of a portable World folder: a picture of the World's
// images folder is linked under a path prefix ("world/" or "../world/"); any other reference is
// kept as plain text, since `world.json` still holds it.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::persistence {

// At most 255 bytes, not blank after trimming, not "." or "..", and no "/", ":", "\", control
// character (below U+0020, or U+007F to U+009F).
bool is_safe_asset_name(std::string_view name);

// A backslash before every printable ASCII character other than letters, digits and the space, so
// that the text reads literally inside Markdown.
std::string escape_markdown_text(std::string_view text);

// An asset name as a link target: letters, digits, "-", ".", "_" and "~" kept; every other byte
// as "%XX" (upper-case hex).
std::string percent_encode_asset_name(std::string_view name);

// A picture's title as it stands between the quotes of a Markdown image: the ampersand, the
// backslash, the quote and line breaks as character references.
std::string escape_image_title(std::string_view title);

// "![alt](<prefix + encoded reference>)" for a safe asset name; otherwise the sentence
// "Image reference retained in world.json: " and the reference, escaped.
std::string world_image_markdown(std::string_view reference, std::string_view alt, std::string_view prefix);

// The Markdown text with every inline image whose destination is a safe asset name pointed under
// `prefix`; the image's words (without their emphasis, code or link markup) and its title are
// kept, escaped so that they read back unchanged. Everything else, code spans and fenced code
// blocks among it, passes through byte for byte.
std::string rewrite_markdown_image_links(std::string_view markdown, std::string_view prefix);

}  // namespace sorvel::persistence
