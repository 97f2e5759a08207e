#include "src/commands/portable/edited_block.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::commands::portable {

namespace j = sorvel::json;

namespace {

// The block's texts, in the order of its fields; its kind and ids are not the author's words.
void texts_of(j::Value& value, std::vector<std::string*>& out) {
  if (value.is_string()) {
    out.push_back(&value.as_string());
  } else if (value.is_array()) {
    for (auto& element : value.as_array()) texts_of(element, out);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.as_object())
      if (key != "kind" && key != "id") texts_of(member, out);
  }
}

}  // namespace

std::optional<model::ContentNode> edited_book_block(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy) {
  if (written == copy) return std::nullopt;
  // The changed stretch: what lies between the longest common start and end.
  const std::size_t shorter = std::min(written.size(), copy.size());
  std::size_t start = 0;
  while (start < shorter && written[start] == copy[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && written[written.size() - 1 - end] == copy[copy.size() - 1 - end]) ++end;
  const std::size_t from = start;
  const std::size_t to = written.size() - end;
  const std::string_view replacement = copy.substr(start, copy.size() - end - start);

  const j::Value value = j::to_value(block);
  j::Value scratch = value;
  std::vector<std::string*> texts;
  texts_of(scratch, texts);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string text = *texts[k];
    if (text.empty()) continue;
    // Only where the text would hold the whole change (a large table's cells are many).
    for (std::size_t at = written.find(text, to > text.size() ? to - text.size() : 0);
         at != std::string_view::npos && at <= from; at = written.find(text, at + 1)) {
      const std::string now = text.substr(0, from - at) + std::string(replacement) + text.substr(to - at);
      // A text the block holds twice (a note's plain text beside its runs) changes in both places
      // when the copy still reads so.
      for (const bool everywhere : {true, false}) {
        j::Value changed = value;
        std::vector<std::string*> changed_texts;
        texts_of(changed, changed_texts);
        for (std::size_t m = 0; m < changed_texts.size(); ++m)
          if (m == k || (everywhere && *changed_texts[m] == text)) *changed_texts[m] = now;
        auto node = j::read_value<model::ContentNode>(changed);
        if (node && writes_copy(*node)) return std::move(*node);
      }
    }
  }
  return std::nullopt;
}

}  // namespace sorvel::commands::portable
