/*
 * Tests the count first, then scans the word table, then looks in the exclusion set, so rare words
 * never cost a scan.
 */
#include "src/domain/writing_desk/frequent_words.hpp"

#include <algorithm>

namespace sorvel::domain {

bool keep_frequent_word(const std::unordered_set<std::string>& excluded, const WordEntry& entry) {
  if (entry.count < 3) return false;
  const auto table = common_english_words();
  if (std::find(table.begin(), table.end(), entry.word) != table.end()) return false;
  return excluded.empty() || !excluded.count(std::string(entry.word));
}

}  // namespace sorvel::domain
