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

bool face_covers_cluster(const LoadedFace* face, std::string_view cluster) {
  std::size_t i = 0;
  while (i < cluster.size()) {
    char32_t c = next_code_point(cluster, i);
    if (is_coverage_ignorable(c)) continue;
    if (face == nullptr || !face->covers(c)) return false;
  }
  return true;
}

}  // namespace

std::vector<CoverageRun> split_runs_by_coverage(std::string_view text,
                                                std::span<const LoadedFace* const> faces) {
  std::vector<CoverageRun> runs;
  const LoadedFace* primary = faces.empty() ? nullptr : faces[0];
  for (const ClusterRange& cluster : grapheme_clusters(text)) {
    std::string_view piece = text.substr(cluster.begin, cluster.end - cluster.begin);
    std::size_t index = 0;
    if (!face_covers_cluster(primary, piece)) {
      for (std::size_t k = 1; k < faces.size(); ++k) {
        if (face_covers_cluster(faces[k], piece)) {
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

}  // namespace sorvel::fonts
