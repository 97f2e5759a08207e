// The total-fit breaker's last resort: lines filled one after another, with hyphenation of the
// span that does not fit and a repair of loose lines.
#include <deque>

#include "src/domain/layout/breaking/total_fit.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

const TextSlot body_slot{};

}  // namespace

std::vector<SpanLine> greedy_fill_with_hyphenation(std::vector<StyledSpan> spans, const LineWidthRule& rule,
                                                   const Hyphenator& hyphenator, const BreakInput& input,
                                                   float natural_space, const LineBreakParams& params) {
  const float K = natural_space;
  auto width_of = [&](const StyledSpan& span) {
    return measure_span_width(input.measurer, span, body_slot, input.base_size);
  };
  std::deque<StyledSpan> queue(std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
  std::vector<SpanLine> lines;
  std::vector<bool> hyphenated_lines;
  unsigned consecutive = 0;

  while (!queue.empty()) {
    const float X = rule.width(lines.size());
    float F = 0;
    bool hyphenated = false;
    bool ended_at_word = false;
    SpanLine line;

    // 1. Filling.
    while (!queue.empty()) {
      const StyledSpan& front = queue.front();
      bool ends_word = front.space_after || queue.size() == 1;
      bool at_word_start = line.empty() || line.back().space_after;
      if ((front.keep_whole || !ends_word) && at_word_start) {
        std::size_t end = 0;
        float sum = 0;
        while (true) {
          sum += width_of(queue[end]);
          if (queue[end].space_after || end + 1 == queue.size()) break;
          ++end;
        }
        float needed = line.empty() ? sum : F + K * front.scale + sum;
        if (!line.empty() && needed > X) {
          ended_at_word = true;
          break;
        }
        for (std::size_t k = 0; k <= end; ++k) {
          line.push_back(std::move(queue.front()));
          queue.pop_front();
        }
        F = needed;
        continue;
      }
      float width = width_of(front);
      float needed = line.empty() ? width : F + K * front.scale + width;
      if (needed > X) break;
      line.push_back(std::move(queue.front()));
      queue.pop_front();
      F = needed;
    }

    if (!ended_at_word && !queue.empty()) {
      // 2. Hyphenating the span that did not fit.
      const StyledSpan& front = queue.front();
      if (hyphenator.pattern_set && queue.size() > 1 && !front.keep_whole &&
          consecutive < params.max_consecutive_hyphens && X > 0 && F / X < 0.92f) {
        float room = line.empty() ? X : X - F - K * front.scale;
        std::optional<std::size_t> chosen;
        float chosen_width = 0;
        for (auto p : hyphenate_word(hyphenator, front.text)) {
          if (p == 0 || p >= front.text.size() || !is_cluster_boundary(front.text, p)) continue;
          float w = measure_span_text(input.measurer, front, hyphenated_prefix(front.text, p), body_slot,
                                      input.base_size);
          if (w <= room) {
            chosen = p;
            chosen_width = w;
          }
        }
        if (chosen) {
          StyledSpan head = front;
          head.text = hyphenated_prefix(front.text, *chosen);
          head.space_after = false;
          queue.front().text = front.text.substr(*chosen);
          F += chosen_width + (line.empty() ? 0 : K * head.scale);
          line.push_back(std::move(head));
          hyphenated = true;
        }
      }
      // 3. An empty line takes the span alone, however wide.
      if (!hyphenated && line.empty()) {
        line.push_back(std::move(queue.front()));
        queue.pop_front();
      }
    }

    // 4. Loose-line repair: pull the last word of the previous line down.
    const std::size_t c = line.size();
    if (!hyphenated && !queue.empty() && c > 1 &&
        2.5f * K + 0.0001f < (X - F) / static_cast<float>(c - 1) + K && !lines.empty() &&
        !hyphenated_lines.back() && lines.back().size() > 1) {
      SpanLine& previous = lines.back();
      std::size_t word_start = 0;
      for (std::size_t k = previous.size() - 1; k > 0; --k) {
        if (previous[k - 1].space_after) {
          word_start = k;
          break;
        }
      }
      if (word_start > 0) {
        float sum = 0;
        for (std::size_t k = word_start; k < previous.size(); ++k) sum += width_of(previous[k]);
        if (F + sum + K * line.front().scale <= X) {
          line.insert(line.begin(),
                      std::make_move_iterator(previous.begin() + static_cast<std::ptrdiff_t>(word_start)),
                      std::make_move_iterator(previous.end()));
          previous.erase(previous.begin() + static_cast<std::ptrdiff_t>(word_start), previous.end());
        }
      }
    }

    // 5. The line is done.
    lines.push_back(std::move(line));
    hyphenated_lines.push_back(hyphenated);
    consecutive = hyphenated ? consecutive + 1 : 0;
  }
  return lines;
}

}  // namespace sorvel::domain
