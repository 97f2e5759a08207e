// The closure of a glyph set under every substitution a font's GSUB table can make, so a
// subset keeps the ligatures, alternates and contextual forms a reading system may shape to.
// Generous by design: contexts and ligature components are never evaluated.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace sorvel::exporting {

using GlyphSet = std::set<std::uint16_t>;

// Grows `glyphs` in place until no substitution of the table adds a glyph. Answers nothing on
// success, or the fixed text of the first fault met; glyphs added before it stay in the set.
std::optional<std::string_view> gsub_glyph_closure(std::string_view gsub, GlyphSet& glyphs);

// The glyphs a Coverage table (formats 1 and 2) lists, in coverage-index order.
std::optional<std::vector<std::uint16_t>> read_coverage_glyphs(std::string_view coverage);
// `count` big-endian 16-bit values from `offset`; nothing when any lies past the data.
std::optional<std::vector<std::uint16_t>> read_be_u16_array(std::string_view data, std::uint64_t offset,
                                                            std::uint64_t count);
// The lookup-list indices of `count` substitution lookup records from `offset`.
std::optional<std::vector<std::uint16_t>> read_lookup_record_indices(std::string_view data, std::uint64_t offset,
                                                                     std::uint64_t count);

}  // namespace sorvel::exporting
