/*
 * Answers character-to-glyph questions straight from the raw cmap bytes of a font, without
 * building a map of its own. read_cmap_subtables walks the encoding records and gives each
 * subtable a view into the table, so those bytes must outlive the subtables. glyph_for picks a
 * reader by format and reads the view afresh on each call. list_mappings works out which codes a
 * format covers and asks glyph_for about them, so listing and lookup agree. Damaged data leads to
 * an empty answer or a shorter list, not to an error.
 */
#include "src/export/fonts/cmap_table.hpp"

#include "src/export/fonts/sfnt_bytes.hpp"

namespace sorvel::exporting {
namespace {

using sfnt::Bytes;

// Formats 8 and 14 pass although glyph_for maps nothing in them, because a format missing here
// ends the walk in read_cmap_subtables and loses the records after it.
bool known_format(std::uint16_t format) {
  switch (format) {
    case 0: case 2: case 4: case 6: case 8: case 10: case 12: case 13: case 14: return true;
    default: return false;
  }
}

// Glyph 0 means "missing" in a cmap, so the format readers pass their result through here to turn
// it into nothing.
std::optional<std::uint16_t> mapped(std::optional<std::uint16_t> glyph) {
  return glyph && *glyph != 0 ? glyph : std::nullopt;
}

std::optional<std::uint16_t> format0(Bytes t, char32_t c) {
  if (c > 255 || !t.has(6 + c, 1)) return std::nullopt;
  return mapped(static_cast<std::uint16_t>(static_cast<unsigned char>(t.view()[6 + c])));
}

// Mixed one-byte and two-byte codes: the high byte picks a subheader, the low byte an entry in its
// range. Keys hold the subheader index times 8, so a key of 16 means subheader 2, found at 518 +
// 16 = 534.
std::optional<std::uint16_t> format2(Bytes t, char32_t c) {
  if (c > 0xFFFF) return std::nullopt;
  const std::uint32_t high = c > 0xFF ? c >> 8 : c;
  auto key = t.u16(6 + 2ull * high);
  if (!key) return std::nullopt;
  const std::uint32_t sub = *key / 8;
  std::uint32_t low;
  if (c <= 0xFF) {
    if (sub != 0) return std::nullopt;  // a lead byte, not a character of its own
    low = c;
  } else {
    if (sub == 0) return std::nullopt;
    low = c & 0xFF;
  }
  const std::uint64_t header = 6 + 512 + 8ull * sub;
  auto first = t.u16(header), count = t.u16(header + 2), delta = t.u16(header + 4), range = t.u16(header + 6);
  if (!first || !count || !delta || !range || low < *first || low >= std::uint32_t(*first) + *count)
    return std::nullopt;
  // The range offset counts from its own field at header + 6, not from the start of the subtable.
  auto glyph = t.u16(header + 6 + *range + 2ull * (low - *first));
  if (!glyph || *glyph == 0) return std::nullopt;
  return mapped(static_cast<std::uint16_t>(*glyph + *delta));
}

std::optional<std::uint16_t> format4(Bytes t, char32_t c) {
  if (c > 0xFFFF) return std::nullopt;
  auto seg_x2 = t.u16(6);
  if (!seg_x2) return std::nullopt;
  const std::uint32_t segments = *seg_x2 / 2;
  const std::uint64_t ends = 14, starts = 16 + 2ull * segments, deltas = starts + 2ull * segments,
                      ranges = deltas + 2ull * segments;
  // One check covers all four segment arrays and the two bytes between the end and start codes;
  // the unchecked reads below depend on it.
  if (!t.has(ends, 8ull * segments + 2)) return std::nullopt;
  // Binary search for the first segment whose end is at or above the character.
  std::uint32_t lo = 0, hi = segments;
  while (lo < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (t.u16_unchecked(ends + 2ull * mid) < c) lo = mid + 1; else hi = mid;
  }
  if (lo == segments) return std::nullopt;
  const std::uint16_t start = t.u16_unchecked(starts + 2ull * lo);
  if (c < start) return std::nullopt;
  const std::uint16_t delta = t.u16_unchecked(deltas + 2ull * lo);
  const std::uint16_t range = t.u16_unchecked(ranges + 2ull * lo);
  // The sum is cut to 16 bits, which is how a delta moves codes down: 0x41 with delta 0xFFC2 gives
  // 0x10003, so glyph 3.
  if (range == 0) return mapped(static_cast<std::uint16_t>(c + delta));
  auto glyph = t.u16(ranges + 2ull * lo + range + 2ull * (c - start));
  // A stored 0 is unmapped whatever the delta; adding the delta first would turn it into a real
  // glyph.
  if (!glyph || *glyph == 0) return std::nullopt;
  return mapped(static_cast<std::uint16_t>(*glyph + delta));
}

// Formats 6 and 10 hold one dense glyph array and differ in field positions and widths. With first
// code 32 and count 95, code 65 reads entry 33.
std::optional<std::uint16_t> trimmed(Bytes t, char32_t c, std::uint64_t first_at, std::uint64_t count_at,
                                     std::uint64_t glyphs_at, bool wide) {
  auto field = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
    if (wide) return t.u32(at);
    if (auto narrow = t.u16(at)) return *narrow;
    return std::nullopt;
  };
  auto first = field(first_at), count = field(count_at);
  if (!first || !count || c < *first || c - *first >= *count) return std::nullopt;
  return mapped(t.u16(glyphs_at + 2ull * (c - *first)));
}

// Binary search over groups of start, end and glyph, which relies on ascending end codes. For a
// group starting at 0x1F600 with glyph 500, 0x1F602 gives 502 in format 12, but 500 in format 13,
// where the whole group shares one glyph.
std::optional<std::uint16_t> groups(Bytes t, char32_t c, bool constant) {
  auto count = t.u32(12);
  // The whole group array is checked here, so the reads below dereference without a test.
  if (!count || !t.has(16, 12ull * *count)) return std::nullopt;
  std::uint32_t lo = 0, hi = *count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (*t.u32(16 + 12ull * mid + 4) < c) lo = mid + 1; else hi = mid;
  }
  if (lo == *count) return std::nullopt;
  const std::uint64_t at = 16 + 12ull * lo;
  const std::uint32_t start = *t.u32(at), glyph = *t.u32(at + 8);
  if (c < start) return std::nullopt;
  const std::uint64_t id = constant ? glyph : std::uint64_t(glyph) + (c - start);
  if (id > 0xFFFF) return std::nullopt;
  return mapped(static_cast<std::uint16_t>(id));
}

}  // namespace

bool CmapSubtable::is_unicode() const {
  return platform == 0 || (platform == 3 && encoding == 1) ||
         (platform == 3 && encoding == 10 && (format == 12 || format == 13));
}

std::optional<std::uint16_t> CmapSubtable::glyph_for(char32_t c) const {
  const Bytes t(data);
  switch (format) {
    case 0: return format0(t, c);
    case 2: return format2(t, c);
    case 4: return format4(t, c);
    case 6: return trimmed(t, c, 6, 8, 10, false);
    case 10: return trimmed(t, c, 12, 16, 20, true);
    case 12: return groups(t, c, false);
    case 13: return groups(t, c, true);
    default: return std::nullopt;  // 8 and 14 map no character here
  }
}

std::size_t CmapSubtable::list_mappings(std::size_t limit,
                                        const std::function<void(char32_t, std::uint16_t)>& each) const {
  const Bytes t(data);
  std::size_t met = 0;
  // Answers false once the limit is passed, which also ends the range being walked. The entry
  // after the limit is counted but not handed on: with limit 2 and five mappings, `each` runs
  // twice and the result is 3.
  auto visit = [&](char32_t c) {
    if (met > limit) return false;
    if (auto glyph = glyph_for(c)) {
      ++met;
      if (met <= limit) each(c, *glyph);
    }
    return met <= limit;
  };
  // The cap bounds the work when a damaged group claims codes up to 0xFFFFFFFF. A first code above
  // the last visits nothing and still answers true.
  auto visit_range = [&](std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t c = first; c <= last && c <= 0x10FFFF; ++c)
      if (!visit(static_cast<char32_t>(c))) return false;
    return true;
  };
  switch (format) {
    case 0: visit_range(0, 255); break;
    case 2: visit_range(0, 0xFFFF); break;
    case 4: {
      auto seg_x2 = t.u16(6);
      if (!seg_x2) break;
      const std::uint32_t segments = *seg_x2 / 2;
      for (std::uint32_t s = 0; s < segments; ++s) {
        auto end = t.u16(14 + 2ull * s), start = t.u16(16 + 2ull * segments + 2ull * s);
        if (!end || !start || !visit_range(*start, *end)) break;
      }
      break;
    }
    case 6: {
      auto first = t.u16(6), count = t.u16(8);
      // A count of 0 must be left out: with first code 0 the last code would wrap to the top of 64
      // bits and the walk would run up to the cap.
      if (first && count && *count) visit_range(*first, std::uint64_t(*first) + *count - 1);
      break;
    }
    case 10: {
      auto first = t.u32(12), count = t.u32(16);
      if (first && count && *count) visit_range(*first, std::uint64_t(*first) + *count - 1);
      break;
    }
    case 12:
    case 13: {
      auto count = t.u32(12);
      for (std::uint32_t g = 0; count && g < *count; ++g) {
        auto start = t.u32(16 + 12ull * g), end = t.u32(16 + 12ull * g + 4);
        if (!start || !end || !visit_range(*start, *end)) break;
      }
      break;
    }
    default: break;
  }
  return met;
}

std::vector<CmapSubtable> read_cmap_subtables(std::string_view cmap) {
  const Bytes table(cmap);
  std::vector<CmapSubtable> subtables;
  auto count = table.u16(2);
  if (!count) return subtables;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::uint64_t record = 4 + 8ull * i;
    auto platform = table.u16(record), encoding = table.u16(record + 2);
    auto offset = table.u32(record + 4);
    if (!platform || !encoding || !offset || *platform > 4) break;
    auto format = table.u16(*offset);
    if (!format || !known_format(*format)) break;
    subtables.push_back({*platform, *encoding, *format, table.from(*offset).view()});
  }
  return subtables;
}

}  // namespace sorvel::exporting
