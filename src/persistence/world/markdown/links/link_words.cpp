#include "src/persistence/world/markdown/links/link_words.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "src/persistence/world/markdown/links/markdown_links.hpp"

namespace sorvel::persistence {
namespace {

// Enough to tell links apart in a sentence, little enough that an edit a few words away leaves it.
constexpr std::size_t kBeside = 32;

struct Beside {
  std::string_view before, after;
};

Beside beside(std::string_view text, const std::vector<WikiLink>& links, std::size_t i) {
  const std::size_t start = links[i].span.start, end = links[i].span.end;
  const std::size_t from = std::max(i ? links[i - 1].span.end : 0, start > kBeside ? start - kBeside : 0);
  const std::size_t to =
      std::min(i + 1 < links.size() ? links[i + 1].span.start : text.size(), end + kBeside);
  return {text.substr(from, start - from), text.substr(end, to - end)};
}

// Whether the link spells out its words ("[[target|words]]") rather than standing bare.
bool written_with_words(const WikiLink& link) {
  return link.span.end - link.span.start > link.target.size() + 4;
}

// Stored links in text order under one key, the first not yet taken handed out.
struct Queue {
  std::vector<std::size_t> at;
  std::size_t next = 0;
  std::optional<std::size_t> take(std::vector<bool>& taken) {
    while (next < at.size() && taken[at[next]]) ++next;
    if (next == at.size()) return std::nullopt;
    taken[at[next]] = true;
    return at[next];
  }
};

template <typename Key>
std::optional<std::size_t> take(std::map<Key, Queue>& queues, const Key& key, std::vector<bool>& taken) {
  const auto found = queues.find(key);
  return found == queues.end() ? std::nullopt : found->second.take(taken);
}

// A link as the diff of the two texts sees it: its entry, its words and the text beside it. A
// note link whose target names no entry is like no stored link.
struct Step {
  std::optional<std::string> id;
  std::string_view words;
  Beside side;
  bool operator==(const Step& other) const {
    return id && other.id && *id == *other.id && words == other.words && side.before == other.side.before &&
           side.after == other.side.after;
  }
};

// Beyond this many cells the middle of the two sequences is left to the pairing by text alone.
constexpr std::size_t kMostAlignedCells = std::size_t{1} << 22;

// The note's link for each stored link that a diff of the two link sequences keeps in step (a
// longest common subsequence of their steps): an edit that adds or drops a link leaves every link
// after it paired with its own stored link, even where many read alike.
std::vector<std::optional<std::size_t>> aligned(const std::vector<Step>& stored,
                                                const std::vector<Step>& note) {
  std::vector<std::optional<std::size_t>> partner(stored.size());
  std::size_t head = 0;
  while (head < stored.size() && head < note.size() && stored[head] == note[head]) {
    partner[head] = head;
    ++head;
  }
  std::size_t tail = 0;
  while (tail < stored.size() - head && tail < note.size() - head &&
         stored[stored.size() - 1 - tail] == note[note.size() - 1 - tail]) {
    partner[stored.size() - 1 - tail] = note.size() - 1 - tail;
    ++tail;
  }
  const std::size_t rows = stored.size() - head - tail, columns = note.size() - head - tail;
  if (rows == 0 || columns == 0 || rows * columns > kMostAlignedCells) return partner;
  // longest[r][c]: the longest common run of the middle's stored steps from r and note steps from c.
  std::vector<std::uint32_t> longest((rows + 1) * (columns + 1), 0);
  const auto at = [&](std::size_t r, std::size_t c) -> std::uint32_t& {
    return longest[r * (columns + 1) + c];
  };
  for (std::size_t r = rows; r-- > 0;)
    for (std::size_t c = columns; c-- > 0;)
      at(r, c) =
          stored[head + r] == note[head + c] ? at(r + 1, c + 1) + 1 : std::max(at(r + 1, c), at(r, c + 1));
  for (std::size_t r = 0, c = 0; r < rows && c < columns;) {
    if (stored[head + r] == note[head + c]) {
      partner[head + r] = head + c;
      ++r, ++c;
    } else if (at(r + 1, c) >= at(r, c + 1)) {
      ++r;
    } else {
      ++c;
    }
  }
  return partner;
}

}  // namespace

std::set<std::size_t> links_keeping_id_words(std::string_view stored, std::string_view note,
                                             const LinkTargetId& id_of) {
  std::set<std::size_t> keeping;
  const std::vector<WikiLink> kept = wiki_links(stored);
  using Side = std::tuple<std::string_view, std::string_view>;
  using Both = std::tuple<std::string_view, std::string_view, std::string_view>;
  std::map<Both, Queue> by_both;
  std::map<Side, Queue> by_before, by_after;
  std::vector<bool> with_words;
  std::set<std::string_view> linked;  // ids the stored text links to at all
  std::set<std::string_view> bare;    // ids the stored text links to bare somewhere
  for (std::size_t i = 0; i < kept.size(); ++i) {
    with_words.push_back(written_with_words(kept[i]));
    linked.insert(kept[i].target);
    if (kept[i].target != kept[i].label) continue;
    if (!with_words.back()) bare.insert(kept[i].target);
    const Beside side = beside(stored, kept, i);
    by_both[{kept[i].target, side.before, side.after}].at.push_back(i);
    by_before[{kept[i].target, side.before}].at.push_back(i);
    by_after[{kept[i].target, side.after}].at.push_back(i);
  }
  const std::vector<WikiLink> brought = wiki_links(note);
  struct Candidate {
    std::size_t at;
    std::string id;
    Beside side;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < brought.size(); ++i)
    if (auto id = id_of(brought[i].target); id && *id == brought[i].label)
      candidates.push_back({i, std::move(*id), beside(note, brought, i)});
  std::vector<bool> taken(kept.size(), false);
  std::vector<std::optional<std::size_t>> pair(candidates.size());
  {
    std::vector<Step> stored_steps, note_steps;
    for (std::size_t i = 0; i < kept.size(); ++i)
      stored_steps.push_back({std::string(kept[i].target), kept[i].label, beside(stored, kept, i)});
    for (std::size_t i = 0; i < brought.size(); ++i)
      note_steps.push_back({id_of(brought[i].target), brought[i].label, beside(note, brought, i)});
    std::vector<std::optional<std::size_t>> candidate_at(brought.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) candidate_at[candidates[c].at] = c;
    const auto partner = aligned(stored_steps, note_steps);
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (partner[i] && kept[i].target == kept[i].label && candidate_at[*partner[i]]) {
        pair[*candidate_at[*partner[i]]] = i;
        taken[i] = true;
      }
  }
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (pair[c]) continue;
    const auto& [at, id, side] = candidates[c];
    pair[c] = take(by_both, Both{id, side.before, side.after}, taken);
  }
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (pair[c]) continue;
    const auto& [at, id, side] = candidates[c];
    pair[c] = take(by_before, Side{id, side.before}, taken);
    if (!pair[c]) pair[c] = take(by_after, Side{id, side.after}, taken);
  }
  // The stored links to each id left untaken, and whether all of them give their words.
  std::map<std::string_view, bool> untaken_all_words;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (!taken[i] && kept[i].target == kept[i].label) {
      bool& all_words = untaken_all_words.try_emplace(kept[i].target, true).first->second;
      all_words = all_words && with_words[i];
    }
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const WikiLink& link = brought[candidates[c].at];
    bool keeps = false;
    if (pair[c]) {
      keeps = with_words[*pair[c]];
    } else if (written_with_words(link)) {
      // Unpaired, the link is told apart only where the stored text leaves no doubt: it links the
      // entry, and bare nowhere or only with words among the links no other link took. A link to
      // an entry the text never linked is most likely copied from another note, where the export
      // wrote a bare link in this form.
      const auto left = untaken_all_words.find(candidates[c].id);
      keeps = linked.contains(candidates[c].id) &&
              (!bare.contains(candidates[c].id) || (left != untaken_all_words.end() && left->second));
    }
    if (keeps) keeping.insert(link.span.start);
  }
  return keeping;
}

}  // namespace sorvel::persistence
