#include "src/commands/portable/edited_block.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/story/utf.hpp"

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

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    model::utf::next(text, i);
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& characters, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += characters[i];
  return out;
}

std::optional<model::ContentNode> edited_texts(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy);

// A redacted block's copy shows each hidden character as a full block: the edit is found in the
// block as its copy shows it, then the hidden characters are put back around it and the hidden
// stretches after it moved by as many characters as it added or took away.
std::optional<model::ContentNode> edited_redacted(
    const model::RedactedBlock& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy) {
  static constexpr std::string_view kHidden = "\xE2\x96\x88";
  auto hidden = [&](std::uint64_t at) {
    return std::any_of(block.redacted_ranges.begin(), block.redacted_ranges.end(),
                       [&](const model::RedactedRange& r) { return r.start <= at && at < r.end; });
  };
  model::RedactedBlock shown = block;
  std::vector<std::uint64_t> first_of;  // the place of each run's first character
  std::uint64_t place = 0;
  for (auto& run : shown.runs) {
    first_of.push_back(place);
    std::string text;
    for (const auto character : characters(run.text)) text += hidden(place++) ? kHidden : character;
    run.text = std::move(text);
  }
  std::optional<model::ContentNode> found;
  edited_texts(model::ContentNode{shown}, written, copy, [&](const model::ContentNode& node) {
    const auto* changed = std::get_if<model::RedactedBlock>(&node);
    if (changed == nullptr || changed->runs.size() != shown.runs.size()) return false;
    model::RedactedBlock out = block;
    bool edited = false;
    for (std::size_t k = 0; k < shown.runs.size(); ++k) {
      if (changed->runs[k].text == shown.runs[k].text) continue;
      if (edited) return false;  // the change lies in one text
      edited = true;
      const auto was = characters(shown.runs[k].text);
      const auto original = characters(block.runs[k].text);
      const auto now = characters(changed->runs[k].text);
      const std::size_t shorter = std::min(was.size(), now.size());
      std::size_t start = 0;
      while (start < shorter && was[start] == now[start]) ++start;
      std::size_t end = 0;
      while (end < shorter - start && was[was.size() - 1 - end] == now[now.size() - 1 - end]) ++end;
      const std::uint64_t from = first_of[k] + start;
      const std::uint64_t to = first_of[k] + was.size() - end;
      for (auto& range : out.redacted_ranges) {
        if (range.start >= to) {
          range.start = range.start + now.size() - was.size();
          range.end = range.end + now.size() - was.size();
        } else if (range.end > from) {
          return false;  // a hidden word itself changed
        }
      }
      out.runs[k].text = joined(original, 0, start) + joined(now, start, now.size() - end) +
                         joined(original, original.size() - end, original.size());
    }
    if (!writes_copy(model::ContentNode{out})) return false;
    found = model::ContentNode{std::move(out)};
    return true;
  });
  return found;
}

}  // namespace

std::optional<model::ContentNode> edited_book_block(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy) {
  if (const auto* redacted = std::get_if<model::RedactedBlock>(&block))
    return edited_redacted(*redacted, written, copy, writes_copy);
  return edited_texts(block, written, copy, writes_copy);
}

bool keeps_most_of(std::string_view written, std::string_view copy) {
  const std::size_t shorter = std::min(written.size(), copy.size());
  std::size_t start = 0;
  while (start < shorter && written[start] == copy[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && written[written.size() - 1 - end] == copy[copy.size() - 1 - end]) ++end;
  return 2 * (start + end) >= std::max(written.size(), copy.size());
}

std::vector<PairedBlock> pair_edited_blocks(
    std::size_t units, std::size_t first_block, std::size_t end_block,
    const std::function<std::size_t(std::size_t)>& units_of,
    const std::function<std::optional<model::ContentNode>(std::size_t block, std::size_t at,
                                                          std::size_t count, bool in_place)>& edited) {
  std::vector<PairedBlock> out;
  std::size_t from = 0;      // the first unit not yet paired
  std::size_t expected = 0;  // where the next block stands when each before it is one unit or its own
  for (std::size_t block = first_block; block < end_block; ++block) {
    const std::size_t count = units_of(block);
    if (count == 0) {
      ++expected;
      continue;
    }
    // A few blocks of new text may stand before it.
    bool paired = false;
    for (std::size_t at = from; at + count <= units && at <= expected + 3 && !paired; ++at) {
      if (auto node = edited(block, at, count, at == expected)) {
        out.push_back({at, count, block, std::move(*node)});
        from = expected = at + count;
        paired = true;
      }
    }
    if (!paired) expected += count;
  }
  return out;
}

namespace {

std::optional<model::ContentNode> edited_texts(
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

}  // namespace
}  // namespace sorvel::commands::portable
