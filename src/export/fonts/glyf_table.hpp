// The TrueType outlines of a font: the `loca` offsets, the closure of a glyph set over
// composite glyphs, and new `glyf`/`loca` tables that keep only chosen glyphs (numbers unchanged).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/export/fonts/gsub_closure.hpp"

namespace sorvel::exporting {

// A fault's fixed reason text, or the value.
template <typename T>
struct OrReason {
  std::optional<T> value;
  std::string_view reason;
};

// numGlyphs + 1 offsets into `glyf`; `long_form` for indexToLocFormat 1.
OrReason<std::vector<std::uint32_t>> read_loca(std::string_view loca, bool long_form, std::uint16_t glyph_count,
                                                std::uint64_t glyf_length);

// Adds every glyph a composite glyph of the set refers to, through any depth; each glyph is
// visited once. Answers a reason when a glyph's data or a component record is out of bounds.
std::optional<std::string_view> composite_glyph_closure(std::string_view glyf, const std::vector<std::uint32_t>& loca,
                                                        GlyphSet& glyphs);

struct PrunedOutlines {
  std::string glyf;
  std::string loca;
};
// Every glyph below `glyph_count` keeps its number; those outside `kept` become empty.
OrReason<PrunedOutlines> prune_outlines(std::string_view glyf, const std::vector<std::uint32_t>& loca,
                                        bool long_form, std::uint16_t glyph_count, const GlyphSet& kept);

}  // namespace sorvel::exporting
