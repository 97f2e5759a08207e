/*
 * Works out which glyphs a font's substitutions could bring in, given the glyphs already wanted.
 * gsub_glyph_closure walks the lookup list in repeated passes; visit_lookup hands each subtable to
 * a handler by type, and the handlers add glyphs or the indices of lookups that context rules
 * call. Those two sets, shared through Walk, only grow, so a pass that changes neither means the
 * closure is complete. The first fault ends the walk, and its fixed text travels up unchanged.
 */
#include "src/export/fonts/gsub_closure.hpp"

#include <algorithm>

#include "src/export/fonts/sfnt_bytes.hpp"

namespace sorvel::exporting {
namespace {

using sfnt::Bytes;
using Fault = std::optional<std::string_view>;

// Growth has to stop by pass 31, because one pass must find nothing new for the closure to count
// as settled.
constexpr int kMaxPasses = 32;

// The state shared by the subtable handlers. Both sets are references, so what one handler inserts
// is visible to the lookups after it in the same pass.
struct Walk {
  GlyphSet& glyphs;
  std::set<std::uint16_t>& nested;
  bool lookup_is_nested = false;

  // Context rules are not matched here, so a lookup they call is taken to apply to its whole
  // coverage, whether or not those glyphs are in the set.
  bool eligible(std::uint16_t glyph) const { return lookup_is_nested || glyphs.count(glyph) > 0; }
};

// offset_field is where the 16-bit offset is stored; the offset itself counts from the start of
// the subtable.
std::optional<std::vector<std::uint16_t>> coverage_at(Bytes sub, std::uint64_t offset_field) {
  auto offset = sub.u16(offset_field);
  if (!offset || *offset > sub.size()) return std::nullopt;
  return read_coverage_glyphs(sub.from(*offset).view());
}

Fault single_subst(Bytes sub, Walk& walk) {
  if (sub.size() < 4) return "single subst truncated";
  const std::uint16_t format = sub.u16_unchecked(0);
  auto covered = coverage_at(sub, 2);
  if (!covered) return "single subst coverage";
  if (format == 1) {
    if (sub.size() < 6) return "single subst truncated";
    const std::uint16_t delta = sub.u16_unchecked(4);
    // The sum wraps at 16 bits, which lets a delta step down: glyph 10 with delta 65533 gives
    // glyph 7.
    for (std::uint16_t glyph : *covered)
      if (walk.eligible(glyph)) walk.glyphs.insert(static_cast<std::uint16_t>(glyph + delta));
    return std::nullopt;
  }
  if (format == 2) {
    if (sub.size() < 6) return "single subst truncated";
    auto substitutes = read_be_u16_array(sub.view(), 6, sub.u16_unchecked(4));
    if (!substitutes) return "single subst truncated";
    // The k-th covered glyph maps to the k-th substitute. A short array is a fault only when a
    // glyph beyond its end is eligible, so the same subtable may pass for one glyph set and fail
    // for another.
    for (std::size_t k = 0; k < covered->size(); ++k) {
      if (!walk.eligible((*covered)[k])) continue;
      if (k >= substitutes->size()) return "single subst short array";
      walk.glyphs.insert((*substitutes)[k]);
    }
    return std::nullopt;
  }
  return "unknown single subst format";
}

// The texts of one of the three "offsets to glyph arrays" subtables (multiple, alternate).
struct ArrayTexts {
  std::string_view truncated_head, unknown_format, truncated, coverage, short_offsets, out_of_range, set_truncated;
};
constexpr ArrayTexts kMultipleTexts{"multiple subst truncated", "unknown multiple subst format",
                                    "multiple subst truncated", "multiple subst coverage",
                                    "multiple subst short", "sequence out of range", "sequence truncated"};
constexpr ArrayTexts kAlternateTexts{"alternate subst truncated", "unknown alternate subst format",
                                     "alternate truncated", "alternate coverage",
                                     "alternate short", "alternate set out of range", "alternate set truncated"};

// Multiple and alternate substitution: each eligible glyph adds every glyph of its array.
Fault glyph_array_subst(Bytes sub, Walk& walk, const ArrayTexts& texts) {
  if (sub.size() < 2) return texts.truncated_head;
  if (sub.u16_unchecked(0) != 1) return texts.unknown_format;
  if (sub.size() < 4 || sub.size() < 6) return texts.truncated;
  auto offsets = read_be_u16_array(sub.view(), 6, sub.u16_unchecked(4));
  if (!offsets) return texts.truncated;
  auto covered = coverage_at(sub, 2);
  if (!covered) return texts.coverage;
  for (std::size_t k = 0; k < covered->size(); ++k) {
    if (!walk.eligible((*covered)[k])) continue;
    if (k >= offsets->size()) return texts.short_offsets;
    const std::uint16_t at = (*offsets)[k];
    if (at > sub.size()) return texts.out_of_range;
    const Bytes array = sub.from(at);
    if (array.size() < 2) return texts.set_truncated;
    auto glyphs = read_be_u16_array(array.view(), 2, array.u16_unchecked(0));
    if (!glyphs) return texts.set_truncated;
    walk.glyphs.insert(glyphs->begin(), glyphs->end());
  }
  return std::nullopt;
}

// Ligatures: the first glyph decides; the other components are never looked at.
Fault ligature_subst(Bytes sub, Walk& walk) {
  if (sub.size() < 2) return "ligature subst truncated";
  if (sub.u16_unchecked(0) != 1) return "unknown ligature subst format";
  if (sub.size() < 6) return "ligature truncated";
  auto sets = read_be_u16_array(sub.view(), 6, sub.u16_unchecked(4));
  if (!sets) return "ligature truncated";
  auto covered = coverage_at(sub, 2);
  if (!covered) return "ligature coverage";
  for (std::size_t k = 0; k < covered->size(); ++k) {
    if (!walk.eligible((*covered)[k])) continue;
    if (k >= sets->size()) return "ligature short";
    if ((*sets)[k] > sub.size()) return "ligature set out of range";
    const Bytes set = sub.from((*sets)[k]);
    if (set.size() < 2) return "ligature set truncated";
    auto ligatures = read_be_u16_array(set.view(), 2, set.u16_unchecked(0));
    if (!ligatures) return "ligature set truncated";
    // Ligature offsets count from the start of their set, not of the subtable. A ligature table
    // begins with the glyph it produces, the one value read from it.
    for (std::uint16_t at : *ligatures) {
      if (at > set.size()) return "ligature out of range";
      auto glyph = set.u16(at);
      if (!glyph) return "ligature truncated";
      walk.glyphs.insert(*glyph);
    }
  }
  return std::nullopt;
}

// Collects indices without following them. The lookups they name count as nested when visit_lookup
// next reaches them, which for an earlier index is in the following pass.
Fault add_records(Bytes data, std::uint64_t offset, std::uint64_t count, Walk& walk) {
  auto indices = read_lookup_record_indices(data.view(), offset, count);
  if (!indices) return "subst record truncated";
  walk.nested.insert(indices->begin(), indices->end());
  return std::nullopt;
}

// A rule of a (chained) context rule set: its lookup records join the nested set.
Fault context_rule(Bytes rule, bool chained, Walk& walk) {
  if (!chained) {
    if (rule.size() < 4) return "rule truncated";
    const std::uint16_t glyph_count = rule.u16_unchecked(0);
    if (glyph_count == 0) return "empty rule";
    // The count includes the first glyph, which the rule does not store, so count - 1 glyphs
    // follow the 4-byte head. With a count of 3 the records start at 4 + 2 * 2 = 8, the same as 2
    // * 3 + 2.
    return add_records(rule, 2ull * glyph_count + 2, rule.u16_unchecked(2), walk);
  }
  std::uint64_t at = 0;
  auto backtrack = rule.u16(at);
  if (!backtrack) return "chain rule truncated";
  at += 2 + 2ull * *backtrack;
  auto input = rule.u16(at);
  if (!input) return "chain rule truncated";
  if (*input == 0) return "empty chain rule";
  // The input array omits its first glyph, while backtrack and lookahead list all of theirs; the
  // zero test above keeps the subtraction from wrapping. Counts of 1, 2 and 1 put the input count
  // at byte 4, the lookahead count at 8 and the record count at 12.
  at += 2 + 2ull * (*input - 1);
  auto lookahead = rule.u16(at);
  if (!lookahead) return "chain rule truncated";
  at += 2 + 2ull * *lookahead;
  auto records = rule.u16(at);
  if (!records) return "chain rule truncated";
  return add_records(rule, at + 2, *records, walk);
}

// Formats 1 and 2 share this shape: a list of set offsets, each set a list of rule offsets. Set
// offsets count from the subtable, rule offsets from their set.
Fault context_rule_sets(Bytes sub, std::uint64_t count_at, bool chained, std::string_view truncated, Walk& walk) {
  auto count = sub.u16(count_at);
  if (!count) return truncated;
  auto sets = read_be_u16_array(sub.view(), count_at + 2, *count);
  if (!sets) return truncated;
  for (std::uint16_t set_at : *sets) {
    // A zero offset marks a set with no rules; followed as a real offset it would lead back to the
    // subtable's own head.
    if (set_at == 0) continue;
    if (set_at > sub.size()) return "rule set out of range";
    const Bytes set = sub.from(set_at);
    if (set.size() < 2) return "rule set truncated";
    auto rules = read_be_u16_array(set.view(), 2, set.u16_unchecked(0));
    if (!rules) return "rule set truncated";
    for (std::uint16_t rule_at : *rules) {
      if (rule_at > set.size()) return "rule out of range";
      if (auto fault = context_rule(set.from(rule_at), chained, walk)) return fault;
    }
  }
  return std::nullopt;
}

Fault context_subst(Bytes sub, bool chained, Walk& walk) {
  if (sub.size() < 2) return "context subtable truncated";
  switch (sub.u16_unchecked(0)) {
    case 1: return context_rule_sets(sub, 4, chained, "context truncated", walk);
    case 2:
      // Class definition offsets sit before the count and move it: one in the plain form (byte 6),
      // three in the chained form (byte 10). The classes themselves are not read.
      return chained ? context_rule_sets(sub, 10, true, "chain context truncated", walk)
                     : context_rule_sets(sub, 6, false, "context truncated", walk);
    case 3: {
      if (!chained) {
        if (sub.size() < 6) return "context truncated";
        return add_records(sub, 6 + 2ull * sub.u16_unchecked(2), sub.u16_unchecked(4), walk);
      }
      std::uint64_t at = 2;
      for (int sequence = 0; sequence < 3; ++sequence) {  // backtrack, input, lookahead coverages
        auto count = sub.u16(at);
        if (!count) return "chain context truncated";
        at += 2 + 2ull * *count;
      }
      auto records = sub.u16(at);
      if (!records) return "chain context truncated";
      return add_records(sub, at + 2, *records, walk);
    }
    default: return "unknown context subtable format";
  }
}

// Adds the substitutes without consulting coverage or eligibility, so the set may gain more than
// its glyphs call for. Reading starts at byte 4, past the format and the coverage offset.
Fault reverse_chain_subst(Bytes sub, Walk& walk) {
  if (sub.size() < 2) return "reverse chain truncated";
  if (sub.u16_unchecked(0) != 1) return "unknown reverse chain format";
  std::uint64_t at = 4;
  for (int sequence = 0; sequence < 2; ++sequence) {  // backtrack, lookahead coverages
    auto count = sub.u16(at);
    if (!count) return "reverse chain truncated";
    at += 2 + 2ull * *count;
  }
  auto count = sub.u16(at);
  if (!count) return "reverse chain truncated";
  auto substitutes = read_be_u16_array(sub.view(), at + 2, *count);
  if (!substitutes) return "reverse chain truncated";
  walk.glyphs.insert(substitutes->begin(), substitutes->end());
  return std::nullopt;
}

// Type 7 wraps another subtable behind a 32-bit offset, so it is unwrapped first and the inner
// type picks the handler. An extension inside an extension is refused, so one unwrapping is
// enough.
Fault apply_subtable(std::uint16_t type, Bytes sub, Walk& walk) {
  if (type == 7) {
    if (sub.size() < 2) return "extension truncated";
    if (sub.u16_unchecked(0) != 1) return "unknown extension format";
    if (sub.size() < 8) return "extension truncated";
    type = sub.u16_unchecked(2);
    if (type == 7) return "extension points at an extension";
    const std::uint32_t target = *sub.u32(4);
    if (target > sub.size()) return "extension target out of range";
    sub = sub.from(target);
  }
  switch (type) {
    case 1: return single_subst(sub, walk);
    case 2: return glyph_array_subst(sub, walk, kMultipleTexts);
    case 3: return glyph_array_subst(sub, walk, kAlternateTexts);
    case 4: return ligature_subst(sub, walk);
    case 5: return context_subst(sub, false, walk);
    case 6: return context_subst(sub, true, walk);
    case 8: return reverse_chain_subst(sub, walk);
    default: return "unknown GSUB lookup type";
  }
}

Fault visit_lookup(Bytes list, std::uint16_t lookup_offset, std::uint16_t index, Walk& walk) {
  // Fixed on entry: a lookup first named as nested by its own rules is treated so from the next
  // pass on.
  walk.lookup_is_nested = walk.nested.count(index) > 0;
  if (lookup_offset > list.size()) return "lookup offset out of range";
  const Bytes lookup = list.from(lookup_offset);
  if (lookup.size() < 6) return "lookup truncated";
  auto subtables = read_be_u16_array(lookup.view(), 6, lookup.u16_unchecked(4));
  if (!subtables) return "lookup subtable offsets truncated";
  const std::uint16_t type = lookup.u16_unchecked(0);
  for (std::uint16_t at : *subtables) {
    if (at > lookup.size()) return "subtable offset out of range";
    if (auto fault = apply_subtable(type, lookup.from(at), walk)) return fault;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint16_t>> read_be_u16_array(std::string_view data, std::uint64_t offset,
                                                            std::uint64_t count) {
  const Bytes bytes(data);
  // One test of the whole range lets the loop use unchecked reads. The cap on reserve limits the
  // first allocation, not the number of values read.
  if (!bytes.has(offset, 2 * count)) return std::nullopt;
  std::vector<std::uint16_t> values;
  values.reserve(std::min<std::uint64_t>(count, 4096));
  for (std::uint64_t i = 0; i < count; ++i) values.push_back(bytes.u16_unchecked(offset + 2 * i));
  return values;
}

std::optional<std::vector<std::uint16_t>> read_lookup_record_indices(std::string_view data, std::uint64_t offset,
                                                                     std::uint64_t count) {
  const Bytes bytes(data);
  if (!bytes.has(offset, 4 * count)) return std::nullopt;
  std::vector<std::uint16_t> indices;
  indices.reserve(std::min<std::uint64_t>(count, 256));
  // Each record is a sequence position and then a lookup index, 2 bytes each; the + 2 skips the
  // position.
  for (std::uint64_t i = 0; i < count; ++i) indices.push_back(bytes.u16_unchecked(offset + 4 * i + 2));
  return indices;
}

// A glyph's position in the result is its coverage index, which the handlers use to subscript
// their arrays. Format 1 is already a plain list; format 2 gives ranges, placed by their own first
// index, so they may come in any order.
std::optional<std::vector<std::uint16_t>> read_coverage_glyphs(std::string_view coverage) {
  const Bytes bytes(coverage);
  auto format = bytes.u16(0);
  auto count = bytes.u16(2);
  if (!format || !count) return std::nullopt;
  if (*format == 1) return read_be_u16_array(coverage, 4, *count);
  if (*format != 2) return std::nullopt;
  if (!bytes.has(4, 6ull * *count)) return std::nullopt;
  std::vector<std::uint16_t> glyphs;
  std::vector<bool> filled;
  for (std::uint32_t r = 0; r < *count; ++r) {
    const std::uint64_t at = 4 + 6ull * r;
    const std::uint16_t start = bytes.u16_unchecked(at), end = bytes.u16_unchecked(at + 2);
    const std::uint32_t first_index = bytes.u16_unchecked(at + 4);
    if (end < start) return std::nullopt;
    // Glyphs 20 to 22 with first index 5 fill slots 5, 6 and 7. The sum is taken in 32 bits, so an
    // index past 65535 is refused instead of wrapping.
    const std::uint32_t last_index = first_index + (end - start);
    if (last_index > 65535) return std::nullopt;
    if (glyphs.size() <= last_index) {
      glyphs.resize(last_index + 1);
      filled.resize(last_index + 1);
    }
    for (std::uint32_t g = start; g <= end; ++g) {
      glyphs[first_index + (g - start)] = static_cast<std::uint16_t>(g);
      filled[first_index + (g - start)] = true;
    }
  }
  // A slot that no range filled would read as glyph 0, so a gap in the indices rejects the table.
  // Overlaps are accepted, and the later range wins.
  if (std::find(filled.begin(), filled.end(), false) != filled.end()) return std::nullopt;
  return glyphs;
}

std::optional<std::string_view> gsub_glyph_closure(std::string_view gsub, GlyphSet& glyphs) {
  const Bytes table(gsub);
  if (table.size() < 2) return "GSUB header truncated";
  if (table.u16_unchecked(0) != 1) return "unknown GSUB major version";
  if (table.size() < 10) return "GSUB header truncated";
  const std::uint16_t list_offset = table.u16_unchecked(8);
  if (list_offset > table.size()) return "LookupList offset out of range";
  const Bytes list = table.from(list_offset);
  if (list.size() < 2) return "LookupList truncated";
  auto lookups = read_be_u16_array(list.view(), 2, list.u16_unchecked(0));
  if (!lookups) return "LookupList truncated";

  std::set<std::uint16_t> nested;
  Walk walk{glyphs, nested};
  std::size_t nested_before = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const std::size_t glyphs_before = glyphs.size();
    for (std::size_t i = 0; i < lookups->size(); ++i)
      if (auto fault = visit_lookup(list, (*lookups)[i], static_cast<std::uint16_t>(i), walk)) return fault;
    // A new nested index alone forces another pass, because that lookup may have been visited
    // before it was known to be nested. Comparing sizes is enough, as nothing is removed from
    // either set.
    if (glyphs.size() == glyphs_before && nested.size() == nested_before) return std::nullopt;
    nested_before = nested.size();
  }
  return "substitution closure did not settle";
}

}  // namespace sorvel::exporting
