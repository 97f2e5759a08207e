// Note lines written and read as their plain texts, for tests of where lines go rather than how
// they are set.
#pragma once

#include <string>
#include <vector>

#include "src/domain/layout/page/running_heads.hpp"

namespace sorvel::testing {

inline std::vector<domain::NoteLine> note_lines(std::vector<std::string> texts) {
  std::vector<domain::NoteLine> lines;
  for (auto& text : texts) lines.push_back({std::move(text)});
  return lines;
}

inline std::vector<std::string> note_texts(const std::vector<domain::NoteLine>& lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.plain);
  return texts;
}

}  // namespace sorvel::testing
