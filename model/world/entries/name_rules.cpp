/*
 * Checks stored names and identities purely by their form, without looking at whether such a file
 * exists. The three file name checks share one helper that matches prefix, UUID and dot and hands
 * back the extension, which each then compares with its own accepted list. Comparison is exact, so
 * upper-case extensions are refused.
 */
#include "model/world/entries/name_rules.hpp"

#include <initializer_list>

namespace sorvel::model {

namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text == w) return true;
  }
  return false;
}

// `prefix`, a UUID, then `rest` beginning with a dot; `rest` after the dot is the extension.
bool prefixed_uuid_name(std::string_view name, std::string_view prefix, std::string_view& extension) {
  constexpr std::size_t kUuid = 36;
  // This minimum length also keeps the index of the dot below within the name; for "model-" it is
  // 6 + 36 + 1 = 43.
  if (name.size() < prefix.size() + kUuid + 1 || name.substr(0, prefix.size()) != prefix) return false;
  if (!is_canonical_uuid_text(name.substr(prefix.size(), kUuid))) return false;
  if (name[prefix.size() + kUuid] != '.') return false;
  extension = name.substr(prefix.size() + kUuid + 1);
  return true;
}

}  // namespace

bool is_canonical_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !is_lower_hex(text[i])) return false;
  }
  return true;
}

bool is_reference_model_asset_name(std::string_view name) {
  std::string_view ext;
  // The extension is set only when the helper succeeds, so it must be tested second.
  return prefixed_uuid_name(name, "model-", ext) && one_of(ext, {"glb", "obj", "stl", "ply", "zip"});
}

bool is_reference_model_preview_name(std::string_view name) {
  std::string_view ext;
  return prefixed_uuid_name(name, "model-preview-", ext) && ext == "png";
}

bool is_voice_memo_asset_name(std::string_view name) {
  std::string_view ext;
  return prefixed_uuid_name(name, "voice-", ext) && one_of(ext, {"wav", "mp3", "m4a", "flac"});
}

}  // namespace sorvel::model
