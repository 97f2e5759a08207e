// Extended grapheme clusters of UTF-8 text (Unicode text segmentation through ICU).
// Text is cut at these clusters before a face is chosen, an emoji is recognised or a word
// is broken, so a cluster never lands in two faces or on two lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace sorvel::fonts {

struct ClusterRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The clusters in order, covering the text exactly; an empty text gives none.
std::vector<ClusterRange> grapheme_clusters(std::string_view text);

// The code points of a text.
std::u32string code_points(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace sorvel::fonts
