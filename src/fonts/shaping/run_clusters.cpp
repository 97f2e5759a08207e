#include "src/fonts/shaping/run_clusters.hpp"

#include "model/story/utf.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace {

bool holds_bengali(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = model::utf::next(text, i);
    if (c >= 0x980 && c <= 0x9FF) return true;
  }
  return false;
}

}  // namespace

std::vector<model::TextRun> keep_split_graphemes_whole(const std::vector<model::TextRun>& runs,
                                                       std::string_view joined,
                                                       const std::vector<ListedCluster>& clusters) {
  std::vector<model::TextRun> out;
  std::size_t begin = 0;
  for (const model::TextRun& run : runs) {
    std::size_t end = begin + run.text.size();
    std::size_t from = begin, to = end;
    for (const ListedCluster& cluster : clusters) {
      std::size_t cluster_end = cluster.start + cluster.text.size();
      // A cluster continued from an earlier run: its rest is left out here.
      if (cluster.start < begin && cluster_end > from) from = std::min(cluster_end, end);
      // A cluster starting in this run: copied whole, even beyond the run's end.
      if (cluster.start >= begin && cluster.start < end && cluster_end > to) to = cluster_end;
    }
    model::TextRun copy = run;
    copy.text = from < to ? std::string(joined.substr(from, to - from)) : std::string();
    out.push_back(std::move(copy));
    begin = end;
  }
  return out;
}

std::vector<model::TextRun> regroup_runs_at_clusters(const std::vector<model::TextRun>& runs) {
  if (runs.size() <= 1) return runs;
  std::string joined;
  std::vector<std::size_t> boundaries;
  for (const model::TextRun& run : runs) {
    joined += run.text;
    boundaries.push_back(joined.size());
  }
  std::vector<ListedCluster> listed;
  for (const ClusterRange& cluster : grapheme_clusters(joined)) {
    bool crossed = false;
    for (std::size_t boundary : boundaries)
      crossed = crossed || (boundary > cluster.begin && boundary < cluster.end);
    if (!crossed) continue;
    std::string_view text = std::string_view(joined).substr(cluster.begin, cluster.end - cluster.begin);
    if (holds_bengali(text) || emoji_glyph_for_cluster(text))
      listed.push_back({cluster.begin, std::string(text)});
  }
  if (listed.empty()) return runs;
  return keep_split_graphemes_whole(runs, joined, listed);
}

bool emoji_appearance_is_monochrome(const std::optional<std::string>& emoji_appearance) {
  return emoji_appearance && *emoji_appearance == "monochrome";
}

}  // namespace sorvel::fonts
