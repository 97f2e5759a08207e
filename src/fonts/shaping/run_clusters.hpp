// Keeping a grapheme cluster that must not be cut (an emoji, or one holding Bengali script)
// inside one text run when a paragraph's runs cut through it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"

namespace sorvel::fonts {

struct ListedCluster {
  std::size_t start = 0;  // offset in the joined text
  std::string text;
};

// Each run keeps its own range of the joined text, except that a listed cluster starting in it
// is copied whole and the part of a cluster continued from an earlier run is left out.
std::vector<model::TextRun> keep_split_graphemes_whole(const std::vector<model::TextRun>& runs,
                                                       std::string_view joined,
                                                       const std::vector<ListedCluster>& clusters);

std::vector<model::TextRun> regroup_runs_at_clusters(const std::vector<model::TextRun>& runs);

// The export setting asks for grey emoji: present and exactly "monochrome".
bool emoji_appearance_is_monochrome(const std::optional<std::string>& emoji_appearance);

}  // namespace sorvel::fonts
