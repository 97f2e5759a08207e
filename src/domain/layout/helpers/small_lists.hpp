// Three small list-building steps that other features call: initials of a given name for
// citations, the content documents of an imported EPUB's spine, and the entities a World id
// reference points at.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "src/domain/layout/helpers/reference_targets.hpp"

namespace sorvel::domain {

// One initial ("A.") per non-empty piece of the word between hyphen-minus signs: the piece's
// first character, whatever it is, in full upper case.
std::vector<std::string> hyphen_piece_initials(std::string_view word);

struct EpubManifestItem {
  std::string path;
  bool navigation = false;
};

// The paths of the spine's references in order; unknown ids and the navigation document are
// skipped, repeats kept.
std::vector<std::string> spine_document_paths(const std::vector<std::string>& references,
                                              const std::map<std::string, EpubManifestItem>& manifest);

}  // namespace sorvel::domain
