/*
 * Reads a TrueType font's glyph offsets, widens a glyph set by the parts its composite glyphs draw
 * on, and writes outline tables in which the other glyphs are empty. The offsets from read_loca
 * feed the other two functions, which index them by glyph number. The closure has to run before
 * pruning, since prune_outlines copies composite records as they are and does not look for the
 * glyphs they name.
 */
#include "src/export/fonts/glyf_table.hpp"

#include "src/export/fonts/sfnt_bytes.hpp"

namespace sorvel::exporting {
namespace {

using sfnt::Bytes;

constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHasScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHasXYScale = 0x0040;
constexpr std::uint16_t kHasTwoByTwo = 0x0080;
constexpr int kMaxComponents = 257;

// The caller must ensure that glyph + 1 is a valid index into loca, as neither subscript is
// checked here. Equal offsets give an empty outline, which is no fault.
std::optional<std::string_view> glyph_data(std::string_view glyf, const std::vector<std::uint32_t>& loca,
                                           std::uint16_t glyph, std::string_view& out) {
  const std::uint32_t start = loca[glyph], end = loca[glyph + 1];
  if (end < start || end > glyf.size()) return "glyf entry out of range";
  out = glyf.substr(start, end - start);
  return std::nullopt;
}

}  // namespace

OrReason<std::vector<std::uint32_t>> read_loca(std::string_view loca, bool long_form, std::uint16_t glyph_count,
                                                std::uint64_t glyf_length) {
  const Bytes table(loca);
  std::vector<std::uint32_t> offsets;
  offsets.reserve(std::size_t(glyph_count) + 1);
  for (std::uint32_t i = 0; i <= glyph_count; ++i) {
    std::optional<std::uint32_t> offset;
    // The short form stores half of each offset, so a stored 150 means byte 300.
    if (long_form) offset = table.u32(4ull * i);
    else if (auto half = table.u16(2ull * i)) offset = std::uint32_t(*half) * 2;
    if (!offset) return {std::nullopt, "loca"};
    if (!offsets.empty() && *offset < offsets.back()) return {std::nullopt, "loca runs backwards"};
    offsets.push_back(*offset);
  }
  if (offsets.back() > glyf_length) return {std::nullopt, "loca overruns glyf"};
  return {std::move(offsets), {}};
}

std::optional<std::string_view> composite_glyph_closure(std::string_view glyf, const std::vector<std::uint32_t>& loca,
                                                        GlyphSet& glyphs) {
  std::vector<std::uint16_t> stack(glyphs.begin(), glyphs.end());
  std::vector<std::uint16_t> components;
  while (!stack.empty()) {
    const std::uint16_t glyph = stack.back();
    stack.pop_back();
    // A component may name a glyph past the offset table; it stays in the set but has no outline
    // to follow.
    if (std::size_t(glyph) + 1 >= loca.size()) continue;
    std::string_view data;
    if (auto fault = glyph_data(glyf, loca, glyph, data)) return fault;
    const Bytes bytes(data);
    if (data.size() < 10 || bytes.u16_unchecked(0) != 0xFFFF) continue;  // a simple glyph
    components.clear();
    std::uint64_t at = 10;
    for (int n = 1;; ++n) {
      auto flags = bytes.u16(at), component = bytes.u16(at + 2);
      if (!flags || !component) return "composite glyph";
      components.push_back(*component);
      if (!(*flags & kMoreComponents)) break;
      if (n == kMaxComponents) return "composite glyph";
      // A record is flags and glyph number (4 bytes), two arguments, then an optional transform.
      // Word arguments with a single scale put the next record 4 + 4 + 2 = 10 bytes on.
      at += 4 + ((*flags & kArgsAreWords) ? 4 : 2);
      at += (*flags & kHasTwoByTwo) ? 8 : (*flags & kHasXYScale) ? 4 : (*flags & kHasScale) ? 2 : 0;
    }
    for (std::uint16_t component : components)
      if (glyphs.insert(component).second) stack.push_back(component);
  }
  return std::nullopt;
}

OrReason<PrunedOutlines> prune_outlines(std::string_view glyf, const std::vector<std::uint32_t>& loca,
                                        bool long_form, std::uint16_t glyph_count, const GlyphSet& kept) {
  PrunedOutlines out;
  out.glyf.reserve(glyf.size());
  out.loca.reserve((std::size_t(glyph_count) + 1) * (long_form ? 4 : 2));
  auto write_offset = [&](std::uint64_t offset) {
    if (long_form) {
      for (int shift = 24; shift >= 0; shift -= 8) out.loca.push_back(static_cast<char>(offset >> shift & 0xFF));
      return true;
    }
    // A short entry is a 16-bit half offset, so the largest it can express is 65535 * 2 = 131070,
    // and an odd offset would lose its last bit.
    if (offset % 2 != 0 || offset > 131070) return false;
    const std::uint16_t half = static_cast<std::uint16_t>(offset / 2);
    out.loca.push_back(static_cast<char>(half >> 8));
    out.loca.push_back(static_cast<char>(half & 0xFF));
    return true;
  };
  for (std::uint32_t glyph = 0; glyph < glyph_count; ++glyph) {
    if (!write_offset(out.glyf.size())) return {std::nullopt, "short loca cannot hold the offset"};
    if (!kept.count(static_cast<std::uint16_t>(glyph))) continue;
    std::string_view data;
    if (auto fault = glyph_data(glyf, loca, static_cast<std::uint16_t>(glyph), data)) return {std::nullopt, *fault};
    out.glyf.append(data);
  }
  // The closing entry gives the last glyph its end, making glyph_count + 1 entries in all.
  if (!write_offset(out.glyf.size())) return {std::nullopt, "short loca cannot hold the offset"};
  return {std::move(out), {}};
}

}  // namespace sorvel::exporting
