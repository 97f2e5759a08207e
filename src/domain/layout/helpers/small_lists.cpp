#include "src/domain/layout/helpers/small_lists.hpp"

#include "json/utf8/utf8.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

std::vector<std::string> hyphen_piece_initials(std::string_view word) {
  std::vector<std::string> initials;
  std::size_t start = 0;
  while (start <= word.size()) {
    auto cut = word.find('-', start);
    auto piece = word.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    if (!piece.empty()) {
      std::size_t i = 0;
      next_character(piece, i);
      initials.push_back(full_uppercase(piece.substr(0, i)) + ".");
    }
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return initials;
}

std::vector<std::string> spine_document_paths(const std::vector<std::string>& references,
                                              const std::map<std::string, EpubManifestItem>& manifest) {
  std::vector<std::string> paths;
  for (const auto& id : references) {
    auto item = manifest.find(id);
    if (item == manifest.end() || item->second.navigation) continue;
    paths.push_back(item->second.path);
  }
  return paths;
}

std::string to_bengali_digits(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size();) {
    json::append_utf8(out, next_character(digits, i) + 0x9B6);
  }
  return out;
}

std::vector<ReferenceTarget> id_reference_targets(const std::vector<EntityIdEntry>* entries,
                                                  std::size_t limit) {
  std::vector<ReferenceTarget> targets;
  if (!entries) return targets;
  for (const auto& entry : *entries) {
    if (targets.size() >= limit) break;
    ReferenceTarget target;
    target.path = "/entities/" + std::to_string(entry.position);
    const json::Value* name = entry.entity.find("name");
    if (name && name->is_string()) {
      const std::string& text = name->as_string();
      std::size_t i = 0;
      for (std::size_t count = 0; i < text.size() && count < 240; ++count) next_character(text, i);
      target.name = text.substr(0, i);
    }
    targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace sorvel::domain
