/*
 * Breaks a paragraph into lines by a search over candidate breaks, and spreads the word spaces of
 * a justified line. Running sums of widths and spaces and the list of candidates are built first;
 * the search then keeps the cheapest way to reach each break and links each kept node to its
 * parent. A strict pass that refuses loose lines comes first if asked for, then one that allows
 * them, then the greedy filler. Tables, candidates and breaks all index the same span list, so the
 * spans must stay unchanged until the lines are cut from them.
 */
#include "src/domain/layout/breaking/total_fit.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

// Added for a line set wider than its measure. The strict pass also uses it as a threshold: a
// total that reaches it counts as holding such a line, so ordinary demerits have to stay well
// below it.
constexpr float forced_demerits = 1'000'000'000.0f;
// Slack for the rounding of summed floats, so that a line that fits exactly is not taken for
// overfull.
constexpr float tolerance = 0.0001f;
const TextSlot body_slot{};

// Kept small: the search copies nodes in its inner loop and keeps a few per candidate.
struct BreakNode {
  // The start node has parent index 0, which is also a valid node, so this flag and not the index
  // ends the walk back.
  bool has_parent = false;
  std::uint32_t parent = 0;
  std::uint32_t candidate = 0;
  // Lines set so far, which is also the index from 0 of the line that starts here, as
  // `LineWidthRule::width` takes it.
  std::uint32_t line = 0;
  // How many lines in a row, up to this break, end in a hyphen; a break between words sets it back
  // to 0.
  unsigned hyphens = 0;
  // The stretch (above 0) or shrink (below 0) of the line that ends here, kept so the next line
  // can be compared with it.
  float ratio = 0;
  float total = 0;
};

// Stable sort; short lists by insertion, as they nearly always are.
template <typename Less>
void stable_sort_small(std::vector<std::size_t>& items, Less less) {
  if (items.size() > 20) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    auto value = items[i];
    std::size_t j = i;
    // A strict comparison stops at an equal item, which keeps equal items in their first order.
    while (j > 0 && less(value, items[j - 1])) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = value;
  }
}

float span_width_of(const BreakInput& input, std::size_t i) {
  return measure_span_width(input.measurer, input.spans[i], body_slot, input.base_size);
}

// The width of the spans from `from` through the first that ends a word, from the prefix sums
// (measuring again here cost more than the whole search).
float next_word_width(const BreakInput& input, const BreakTables& tables, std::size_t from) {
  std::size_t end = from;
  while (end < input.spans.size() && !input.spans[end].space_after) ++end;
  // Takes in the span that ends the word. The bound covers a last span without a space after it; a
  // start at the end of the paragraph gives width 0.
  end = std::min(end + 1, input.spans.size());
  return from < end ? tables.widths[end] - tables.widths[from] : 0.0f;
}

}  // namespace

LineWidthRule LineWidthRule::first_line_and(float first_line_width, float measure) {
  LineWidthRule rule;
  rule.form = Form::first_line_and_measure;
  rule.first_line_width = first_line_width;
  rule.measure = measure;
  return rule;
}

LineWidthRule LineWidthRule::banded(float narrow_width, std::size_t first, std::size_t count, float measure,
                                    float indent) {
  LineWidthRule rule;
  rule.form = Form::banded;
  rule.narrow_width = narrow_width;
  rule.first = first;
  rule.count = count;
  rule.measure = measure;
  rule.indent = indent;
  return rule;
}

LineWidthRule LineWidthRule::leading_narrow(float narrow_width, std::size_t count, float measure) {
  LineWidthRule rule;
  rule.form = Form::leading_narrow;
  rule.narrow_width = narrow_width;
  rule.count = count;
  rule.measure = measure;
  return rule;
}

float LineWidthRule::width(std::size_t line) const {
  switch (form) {
    case Form::first_line_and_measure:
      // A first-line width of 0 or less means the first line has the full measure.
      return line == 0 && first_line_width > 0 ? first_line_width : measure;
    case Form::banded: {
      float width = line >= first && line < first + count ? narrow_width : measure;
      return line == 0 ? width - indent : width;
    }
    case Form::leading_narrow:
      return line < count ? narrow_width : measure;
  }
  return measure;
}

// Cutting "well-known" at 5 gives "well-", not "well--". Measuring and cutting both go through
// here, so a line's text is the text its width was taken from.
std::string hyphenated_prefix(std::string_view text, std::size_t p) {
  std::string prefix(text.substr(0, p));
  if (prefix.empty() || prefix.back() != '-') prefix += '-';
  return prefix;
}

// Entry k sums the spans before k, so any run of spans costs one subtraction. Widths 10, 20 and 30
// give 0, 10, 30, 60, and spans 1 and 2 together are 60 - 10 = 50.
BreakTables build_break_tables(const BreakInput& input) {
  const auto& spans = input.spans;
  std::size_t n = spans.size();
  BreakTables tables;
  tables.natural_space = input.measurer.text_width(body_slot, " ", face_regular, input.base_size);
  tables.widths.assign(n + 1, 0);
  tables.spaces.assign(n + 1, 0);
  tables.space_widths.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // A space after the last span separates nothing and is not counted; this also keeps the read
    // of span i + 1 below in range.
    bool counts = spans[i].space_after && i + 1 < n;
    tables.widths[i + 1] = tables.widths[i] + span_width_of(input, i);
    tables.spaces[i + 1] = tables.spaces[i] + (counts ? 1 : 0);
    // A space takes the scale of the span that follows it. The search has to use the same span
    // when it adds or removes a single space.
    tables.space_widths[i + 1] =
        tables.space_widths[i] + (counts ? tables.natural_space * spans[i + 1].scale : 0);
  }
  return tables;
}

// The first candidate is the paragraph's start and the last its end; the search relies on both
// places. Spans that touch without a space get no break between them.
std::vector<BreakCandidate> break_candidates(const BreakInput& input, const Hyphenator& hyphenator) {
  const auto& spans = input.spans;
  std::size_t n = spans.size();
  std::vector<BreakCandidate> candidates{{0, 0, 0, 0}};
  for (std::size_t i = 0; i < n; ++i) {
    const auto& span = spans[i];
    if (i > 0 && spans[i - 1].space_after) candidates.push_back({static_cast<std::uint32_t>(i), 0, 0, 0});
    // Only a word that is a single span is hyphenated, and never the paragraph's last span.
    bool whole_word = span.space_after && (i == 0 || spans[i - 1].space_after);
    if (i + 1 < n && whole_word && !span.keep_whole) {
      for (auto p : hyphenate_word(hyphenator, span.text)) {
        // Drops points that would leave an empty piece or cut through a grapheme cluster.
        if (p == 0 || p >= span.text.size() || !is_cluster_boundary(span.text, p)) continue;
        // Both sides are measured once here, the head with its hyphen and the rest without,
        // because the search reads them for many line starts.
        float prefix = measure_span_text(input.measurer, span, hyphenated_prefix(span.text, p), body_slot,
                                         input.base_size);
        float remainder = measure_span_text(input.measurer, span, std::string_view(span.text).substr(p),
                                            body_slot, input.base_size);
        candidates.push_back(
            {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(p), prefix, remainder});
      }
    }
  }
  candidates.push_back({static_cast<std::uint32_t>(n), 0, 0, 0});
  return candidates;
}

namespace {

// The search; `only_unforced` gives up as soon as every sequence it could still finish holds a
// forced line, whose result the strict pass would refuse anyway.
std::optional<BreakSearchResult> search(const BreakInput& input, const BreakTables& tables,
                                        const std::vector<BreakCandidate>& candidates,
                                        const LineWidthRule& rule, const LineBreakParams& params, bool strict,
                                        bool only_unforced) {
  const auto& spans = input.spans;
  const std::size_t n = spans.size();
  const std::size_t last = candidates.size() - 1;
  const float K = tables.natural_space;

  // Nodes are only appended, so parent indices stay valid while the vector grows; references into
  // it would not. Node 0 is the paragraph's start.
  std::vector<BreakNode> arena{BreakNode{}};
  arena.reserve(4 * candidates.size());
  // Arena indices of the breaks from which a line may still start.
  std::vector<std::size_t> active{0};
  std::vector<BreakNode> entries;
  std::vector<std::size_t> order;
  std::vector<bool> remove;
  std::vector<std::pair<float, std::size_t>> ranked;
  std::vector<std::size_t> active_kept;
  bool ordered = true;  // no NaN total so far: totals can be selected and sorted

  for (std::size_t bi = 1; bi <= last; ++bi) {
    const auto& b = candidates[bi];
    const std::size_t J = b.span, O = b.offset;
    const bool is_last = bi == last;
    entries.clear();
    remove.assign(active.size(), false);
    // The cheapest start whose line was overfull, used only when this break gets no entry and no
    // start is left.
    std::optional<std::size_t> fallback;

    for (std::size_t ai = 0; ai < active.size(); ++ai) {
      const BreakNode h = arena[active[ai]];
      const auto& a = candidates[h.candidate];
      const std::size_t w = a.span, I = a.offset;
      const float m = rule.width(h.line);

      // The line's content: pieces, their width C, its spaces s and the natural width L.
      float C = 0, space_width = 0, hyphen_piece = 0;
      std::int64_t s = 0;
      std::size_t pieces = 0;
      // Both ends lie in one span, so neither stored width fits. With start 3 and end 6,
      // "abcdefgh" gives "abcdef-" and from that "def-".
      if (I != 0 && w == J && O != 0) {
        auto piece = hyphenated_prefix(spans[w].text, O).substr(I);
        C = measure_span_text(input.measurer, spans[w], piece, body_slot, input.base_size);
        pieces = 1;
      } else {
        std::size_t N = w;
        if (I != 0) {
          C += a.remainder_width;
          ++pieces;
          // The sums below start at the span after the cut one, so the space that follows the cut
          // span is added by hand.
          if (spans[w].space_after && w + 1 < n) {
            ++s;
            space_width += K * spans[w + 1].scale;
          }
          N = w + 1;
        }
        if (J > N) {
          C += tables.widths[J] - tables.widths[N];
          s += tables.spaces[J] - tables.spaces[N];
          space_width += tables.space_widths[J] - tables.space_widths[N];
          pieces += J - N;
        }
        // The space at the break itself is not set. Three words before the break bring three
        // spaces from the tables, but the line shows two. At the paragraph's end the tables never
        // counted it.
        if (O == 0 && J > 0 && spans[J - 1].space_after && J < n) {
          --s;
          space_width -= K * spans[J].scale;
        }
        if (O != 0) {
          hyphen_piece = b.prefix_width;
          C += hyphen_piece;
          ++pieces;
        }
      }
      const float L = C + space_width;

      bool overfull = false, loose = false;
      float r = 0;
      // The last line, and any line when the natural space has no width, is set at natural spacing
      // with ratio 0. The negated test also makes a NaN width overfull.
      if (is_last || K <= 0) {
        overfull = !(L <= m + tolerance);
      } else if (s > 0) {
        // The needed word space in natural spaces, less 1, then scaled so that 1 is the full
        // stretch and -1 the full shrink. Measure 100, text 88, 4 spaces and a natural space of 2
        // give 3 / 2 - 1 = 0.5, and 0.5 / 1.5 is about 0.33.
        r = ((m - C) / static_cast<float>(s)) / K - 1;
        r = r >= 0 ? r / space_stretch : r / space_shrink;
        overfull = r < -1;
        loose = !overfull && r > 1.0000666f;
      } else if (m - L >= 0) {
        // Without a word space the slack is rated as if one space had to take it up: with a
        // natural space of 2, a slack of 3 gives ratio 1.
        r = (m - L) / (space_stretch * K);
        loose = r > 1.0000666f;
      } else {
        overfull = true;
      }

      bool forced = false;
      if (overfull) {
        // Later breaks would take in still more text, so this start leaves the active list after
        // the loop.
        remove[ai] = true;
        if (!fallback || h.total + forced_demerits < arena[*fallback].total + forced_demerits) {
          fallback = active[ai];
        }
        // Several pieces could have been parted at an earlier break. A single piece cannot be made
        // shorter here, so it is accepted as a forced line.
        if (pieces > 1) continue;
        forced = true;
        r = 0;
        loose = false;
      }
      bool next_would_fit = false;
      if (loose) {
        // Only this break is refused. The start stays active, and a later break may fill the line.
        if (strict) continue;
        if (O == 0) {
          // A loose line is worse when the next word would have fitted at natural spacing; that
          // adds a further 10,000,000 below. The last line is never loose, so span J exists.
          next_would_fit = L + K * spans[J].scale + next_word_width(input, tables, J) <= m + tolerance;
        } else if (L - hyphen_piece + tables.widths[J + 1] - tables.widths[J] <= m + tolerance) {
          continue;  // the whole word would have fitted
        }
      }
      // With the default limit of 2, a start that already follows two hyphenated lines cannot end
      // a third with a hyphen.
      if (O != 0 && h.hyphens >= params.max_consecutive_hyphens) continue;

      // Badness grows with the cube of the ratio: 0.5 gives 12.5 and demerits of 22.5 squared,
      // about 506; a ratio of 1 gives 110 squared, 12,100. The cap bounds what a very loose line
      // adds.
      float badness = std::min(100.0f * std::abs(r) * std::abs(r) * std::abs(r), 10'000.0f);
      float d = (badness + 10) * (badness + 10);
      if (loose) {
        d += params.loose_line_demerits;
        if (next_would_fit) d += 10'000'000.0f;
      }
      if (O != 0) {
        d += 2'500;
        if (h.hyphens > 0) d += params.consecutive_hyphen_demerits;
      } else if (is_last && h.hyphens > 0) {
        d += 5'000;
      }
      // Keeps neighbouring lines alike in spacing: ratios 0.5 and -0.5 cost 5,000. The first line
      // has no neighbour above, and the last is not stretched.
      if (!is_last && h.line > 0) d += 5'000 * (r - h.ratio) * (r - h.ratio);
      if (forced) d += forced_demerits;

      // Written in place: a node built aside and copied in stalled the loop on its stores.
      BreakNode& entry = entries.emplace_back();
      entry.has_parent = true;
      entry.parent = static_cast<std::uint32_t>(active[ai]);
      entry.candidate = static_cast<std::uint32_t>(bi);
      entry.line = h.line + 1;
      entry.hyphens = O != 0 ? h.hyphens + 1 : 0;
      entry.total = h.total + d;
      entry.ratio = r;
      // One NaN switches the rest of the search to the sorting that does not rely on ordered
      // totals.
      if (std::isnan(entry.total)) ordered = false;
    }

    std::size_t kept = 0;
    // The flags match the active list as it stood when this break began, so the list is compacted
    // before new nodes are appended.
    for (std::size_t ai = 0; ai < active.size(); ++ai) {
      if (!remove[ai]) active[kept++] = active[ai];
    }
    active.resize(kept);

    if (entries.empty()) {
      // No line can end here, but some starts are still open, so the search goes on to the next
      // break.
      if (!active.empty()) continue;
      if (!fallback) return std::nullopt;
      // Nothing else reaches this point: the fallback's line is set overfull up to this break, so
      // that the search can continue.
      const BreakNode& f = arena[*fallback];
      BreakNode entry;
      entry.has_parent = true;
      entry.parent = static_cast<std::uint32_t>(*fallback);
      entry.candidate = static_cast<std::uint32_t>(bi);
      entry.line = f.line + 1;
      entry.total = f.total + forced_demerits;
      entries.push_back(entry);
    }

    // Each (line, hyphens) group adds its best entry, the first of equal ones, in the order of
    // line and hyphens.
    if (ordered) {
      // The groups are few: one scan finds their best entries, then only those are sorted.
      order.clear();
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // Line and hyphen count are kept apart because the next line's width depends on the one
        // and the hyphen limit on the other; a dearer entry in one group may still lead to the
        // best end.
        auto group = std::find_if(order.begin(), order.end(), [&](std::size_t k) {
          return entries[k].line == entry.line && entries[k].hyphens == entry.hyphens;
        });
        if (group == order.end()) {
          order.push_back(i);
        } else if (entry.total < entries[*group].total) {
          *group = i;
        }
      }
      std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const auto &ex = entries[x], &ey = entries[y];
        return ex.line != ey.line ? ex.line < ey.line : ex.hyphens < ey.hyphens;
      });
      for (std::size_t k : order) {
        arena.push_back(entries[k]);
        active.push_back(arena.size() - 1);
      }
    } else {
      // A NaN total leaves no order to select by: the stable sort keeps the first of each group.
      order.resize(entries.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      stable_sort_small(order, [&](std::size_t x, std::size_t y) {
        const auto &ex = entries[x], &ey = entries[y];
        if (ex.line != ey.line) return ex.line < ey.line;
        if (ex.hyphens != ey.hyphens) return ex.hyphens < ey.hyphens;
        return ex.total < ey.total;
      });
      for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& entry = entries[order[k]];
        if (k > 0) {
          const auto& previous = entries[order[k - 1]];
          if (previous.line == entry.line && previous.hyphens == entry.hyphens) continue;
        }
        arena.push_back(entry);
        active.push_back(arena.size() - 1);
      }
    }
    // Demerits only add up: once no active node is below a forced line's demerits, no
    // sequence finished from here can be.
    if (only_unforced && std::none_of(active.begin(), active.end(), [&](std::size_t node) {
          return arena[node].total < forced_demerits;
        })) {
      return std::nullopt;
    }
    // Bounds the work per break. A smaller limit is faster but may drop a node that the best
    // sequence would have needed.
    if (active.size() > params.max_active_nodes) {
      // The first nodes of a stable sort by total: ties keep their place in the list.
      ranked.clear();
      for (std::size_t k = 0; k < active.size(); ++k) ranked.emplace_back(arena[active[k]].total, k);
      auto keep = static_cast<std::ptrdiff_t>(params.max_active_nodes);
      // (total, place) pairs are all distinct: selecting, then sorting the kept ones, orders
      // them as a partial sort would, in less time.
      if (ordered) {
        // More nodes are active than are kept, so the position at `keep` is a real element.
        std::nth_element(ranked.begin(), ranked.begin() + keep, ranked.end());
        std::sort(ranked.begin(), ranked.begin() + keep);
      } else {
        std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end());
      }
      active_kept.clear();
      for (std::size_t k = 0; k < params.max_active_nodes; ++k)
        active_kept.push_back(active[ranked[k].second]);
      // The list is now in order of total, not of line; later ties between entries are settled in
      // this order.
      active.swap(active_kept);
    }
  }

  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < arena.size(); ++i) {
    // Only nodes at the last candidate are complete paragraphs. Of equal totals the first one
    // found wins.
    if (arena[i].candidate == last && (!best || arena[i].total < arena[*best].total)) best = i;
  }
  if (!best) return std::nullopt;
  BreakSearchResult result;
  result.total = arena[*best].total;
  for (std::size_t node = *best;; node = arena[node].parent) {
    result.breaks.push_back(arena[node].candidate);
    // Tested after the push, so the start is included: the result runs from candidate 0 to the
    // last, and n breaks make n - 1 lines.
    if (!arena[node].has_parent) break;
  }
  std::reverse(result.breaks.begin(), result.breaks.end());
  return result;
}

}  // namespace

std::optional<BreakSearchResult> search_breaks(const BreakInput& input, const BreakTables& tables,
                                               const std::vector<BreakCandidate>& candidates,
                                               const LineWidthRule& rule, const LineBreakParams& params,
                                               bool strict) {
  // Runs to the end even when strict, so the result may hold forced lines; a caller has to compare
  // the total with the forced demerits itself.
  return search(input, tables, candidates, rule, params, strict, false);
}

namespace {

// Each pair of neighbouring breaks becomes one line, by the same cases the search measured. The
// spans are used up: whole ones are moved out.
std::vector<SpanLine> lines_from_breaks(std::vector<StyledSpan>& spans,
                                        const std::vector<BreakCandidate>& candidates,
                                        const std::vector<std::size_t>& breaks) {
  std::vector<SpanLine> lines;
  for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
    const auto& a = candidates[breaks[k]];
    const auto& b = candidates[breaks[k + 1]];
    const std::size_t w = a.span, I = a.offset, J = b.span, O = b.offset;
    SpanLine line;
    if (I != 0 && w == J && O != 0) {
      StyledSpan piece = spans[w];
      piece.text = hyphenated_prefix(spans[w].text, O).substr(I);
      // A hyphenated piece continues on the next line, so no word space follows it. The rest of a
      // cut span keeps the flag it had.
      piece.space_after = false;
      line.push_back(std::move(piece));
    } else {
      std::size_t from = w;
      if (I != 0) {
        StyledSpan rest = spans[w];
        rest.text = spans[w].text.substr(I);
        line.push_back(std::move(rest));
        from = w + 1;
      }
      // A span cut at the end of this line still lends its text to the next: copy, not move.
      for (std::size_t i = from; i < J; ++i) line.push_back(std::move(spans[i]));
      if (O != 0) {
        StyledSpan head = spans[J];
        head.text = hyphenated_prefix(spans[J].text, O);
        head.space_after = false;
        line.push_back(std::move(head));
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<SpanLine> total_fit_break(std::vector<StyledSpan> spans, const LineWidthRule& rule,
                                      const Hyphenator& hyphenator, const TextMeasurer& measurer,
                                      float base_size, const LineBreakParams& params) {
  if (spans.empty()) return {};
  BreakInput input{spans, measurer, base_size};
  auto tables = build_break_tables(input);
  auto candidates = break_candidates(input, hyphenator);
  std::optional<BreakSearchResult> chosen;
  if (params.strict_pass_first) {
    // Most paragraphs of a narrow book page need a loose line somewhere: the strict pass stops
    // where it meets the first, instead of finishing a result that would be refused.
    chosen = search(input, tables, candidates, rule, params, true, true);
    // The negated test refuses a NaN total along with one that holds a forced line.
    if (chosen && !(chosen->total < forced_demerits)) chosen.reset();
  }
  // The second pass uses the same tables and candidates but admits loose lines at a high price, so
  // only the search is repeated.
  if (!chosen) chosen = search_breaks(input, tables, candidates, rule, params, false);
  if (!chosen)
    return greedy_fill_with_hyphenation(std::move(spans), rule, hyphenator, input, tables.natural_space,
                                        params);
  return lines_from_breaks(spans, candidates, chosen->breaks);
}

std::vector<SpanLine> break_spans_into_lines(std::vector<StyledSpan> spans, float first_line_width,
                                             float measure, const Hyphenator& hyphenator,
                                             const TextMeasurer& measurer, float base_size,
                                             const LineBreakParams& params) {
  if (spans.empty()) return {};
  // Without a positive measure nothing can be fitted, so all spans come back as one line.
  if (measure <= 0) return {std::move(spans)};
  // Has to come before the breaker: the keep-whole marks are read when the hyphenation candidates
  // are collected.
  mark_exception_words(hyphenator, spans, "");
  return total_fit_break(std::move(spans), LineWidthRule::first_line_and(first_line_width, measure),
                         hyphenator, measurer, base_size, params);
}

std::optional<std::vector<float>> justified_word_space(float line_width,
                                                       const std::vector<float>& span_widths,
                                                       const std::vector<bool>& word_gaps,
                                                       float natural_space) {
  std::size_t m = span_widths.size();
  // The negated comparisons turn away NaN as well as zero and negative values. There must be
  // exactly one gap flag between each two neighbouring spans.
  if (!(line_width > 0) || m <= 1 || !(natural_space > 0) || word_gaps.size() != m - 1) return std::nullopt;
  auto flagged = static_cast<std::size_t>(std::count(word_gaps.begin(), word_gaps.end(), true));
  if (flagged == 0) return std::nullopt;
  float sum = 0;
  for (float width : span_widths) sum += width;
  // The width left over is shared evenly among the word gaps, whatever the scale of their spans.
  float d = (line_width - sum) / static_cast<float>(flagged);
  // With a natural space of 2 the share must lie between 1.5 and 5. Line width 100, spans of 88 in
  // sum and 4 word gaps give 3, which is accepted; outside the limits the line keeps its natural
  // spacing.
  if (!((1 - space_shrink) * natural_space - tolerance <= d &&
        d <= (1 + space_stretch) * natural_space + tolerance))
    return std::nullopt;
  // Gaps inside a word stay 0, so a word made of several spans is not pulled apart.
  std::vector<float> gaps(m - 1, 0);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (word_gaps[i]) gaps[i] = d;
  }
  return gaps;
}

}  // namespace sorvel::domain
