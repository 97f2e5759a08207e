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

// A backslash before every printable ASCII character other than letters, digits and the space.
std::string escape_ascii_punctuation(std::string_view text);

// Letters, digits, "-", ".", "_" and "~" kept; every other byte as "%XX" (upper-case hex).
std::string percent_encode_asset(std::string_view name);

// "![alt](<prefix + encoded reference>)" for a safe asset name; otherwise the sentence
// "Image reference retained in world.json: " and the reference, escaped.
std::string portable_image_markdown(std::string_view reference, std::string_view alt,
                                    std::string_view prefix);

// The Markdown text with every image whose destination is a safe asset name pointed under
// `prefix`; the image's text and title are kept, escaped so that they read back unchanged. Code
// spans and fenced code blocks are left as they are.
std::string rewrite_portable_image_links(std::string_view markdown, std::string_view prefix);

}  // namespace sorvel::persistence
