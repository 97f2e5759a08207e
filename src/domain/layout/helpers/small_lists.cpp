#include "src/domain/layout/helpers/small_lists.hpp"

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

}  // namespace sorvel::domain
