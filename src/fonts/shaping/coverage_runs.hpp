// Cutting text into runs that one face can show: the primary face where it can, else the
// first fallback face that shows a whole grapheme cluster.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

// Characters that never decide a face and are never reported missing: white space,
// controls, soft hyphen, joiners and marks of direction, variation selectors, BOM.
bool is_coverage_ignorable(char32_t c);

struct CoverageRun {
  std::size_t begin = 0;  // byte range of the text, whole grapheme clusters
  std::size_t end = 0;
  std::size_t face_index = 0;  // 0 the primary face, k >= 1 the k-th face after it
};

// The runs cover the text exactly; an empty text gives none.
// For the coverage report: faces[0] is the primary face, each tested on its character map; a
// null entry (a file that could not be parsed) covers nothing.
std::vector<CoverageRun> split_runs_by_coverage(std::string_view text,
                                                std::span<const LoadedFace* const> faces);
// For setting text: the primary face and the fallbacks after it, tested with face_covers_char.
std::vector<CoverageRun> split_runs_by_coverage(std::string_view text, const LoadedFace& primary,
                                                std::span<const FacePtr> fallbacks);

}  // namespace sorvel::fonts
