#include "src/fonts/shaping/coverage_runs.hpp"

#include "model/story/utf.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

bool is_coverage_ignorable(char32_t c) {
  return model::utf::is_white_space(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x34F ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0100 && c <= 0xE01EF);
}

namespace {

// Whether `covers` shows every character of the cluster that is not ignorable.
template <typename Covers>
bool covers_cluster(std::string_view cluster, Covers covers) {
  std::size_t i = 0;
  while (i < cluster.size()) {
    char32_t c = model::utf::next(cluster, i);
    if (!is_coverage_ignorable(c) && !covers(c)) return false;
  }
  return true;
}

// `covers(k, c)`: whether face k of the n shows character c.
template <typename Covers>
std::vector<CoverageRun> coverage_runs(std::string_view text, std::size_t n, Covers covers) {
  std::vector<CoverageRun> runs;
  for (const ClusterRange& cluster : grapheme_clusters(text)) {
    std::string_view piece = text.substr(cluster.begin, cluster.end - cluster.begin);
    auto face_covers = [&](std::size_t k) {
      return covers_cluster(piece, [&](char32_t c) { return covers(k, c); });
    };
    std::size_t index = 0;
    if (n == 0 || !face_covers(0)) {
      for (std::size_t k = 1; k < n; ++k) {
        if (face_covers(k)) {
          index = k;
          break;
        }
      }
    }
    if (!runs.empty() && runs.back().face_index == index) {
      runs.back().end = cluster.end;
    } else {
      runs.push_back({cluster.begin, cluster.end, index});
    }
  }
  return runs;
}

}  // namespace

std::vector<CoverageRun> split_runs_by_coverage(std::string_view text,
                                                std::span<const LoadedFace* const> faces) {
  return coverage_runs(text, faces.size(),
                       [&](std::size_t k, char32_t c) { return faces[k] != nullptr && faces[k]->covers(c); });
}

std::vector<CoverageRun> split_runs_by_coverage(std::string_view text, const LoadedFace& primary,
                                                std::span<const FacePtr> fallbacks) {
  return coverage_runs(text, fallbacks.size() + 1, [&](std::size_t k, char32_t c) {
    return face_covers_char(k == 0 ? primary : *fallbacks[k - 1], c);
  });
}

}  // namespace sorvel::fonts
