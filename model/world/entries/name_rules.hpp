// Form rules for the names and identities that World entries store: the identities of memos,
// segments and media links, and the file names of stored models, previews and recordings. A
// stored file name is later joined under the World's own folders, so these rules admit nothing
// but the fixed prefix, a UUID and a known extension: no separator, no "..", no other dot.
#pragma once

#include <cstddef>
#include <string_view>

namespace sorvel::model {

// A UUID in its lower-case hyphenated text form (8-4-4-4-12 hexadecimal digits), the one form
// accepted: upper-case digits, braces, a URN prefix or missing hyphens are refused.
bool is_canonical_uuid_text(std::string_view text);

// "model-", a UUID, "." and one of "glb", "obj", "stl", "ply", "zip".
bool is_reference_model_asset_name(std::string_view name);

// "model-preview-", a UUID and ".png".
bool is_reference_model_preview_name(std::string_view name);

// "voice-", a UUID, "." and one of "wav", "mp3", "m4a", "flac".
bool is_voice_memo_asset_name(std::string_view name);

}  // namespace sorvel::model
