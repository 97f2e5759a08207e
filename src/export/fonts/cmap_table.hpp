// The character map of a font read from its bytes: the encoding records in file order, and
// per subtable the character-to-glyph lookup and the listing of what it covers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvel::exporting {

struct CmapSubtable {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  std::uint16_t format = 0;
  std::string_view data;  // from the subtable's start to the end of the cmap table

  // Whether the subtable is keyed by Unicode scalar values.
  bool is_unicode() const;
  // The glyph a character maps to; nothing for unmapped characters and glyph 0.
  std::optional<std::uint16_t> glyph_for(char32_t character) const;
  // Calls `each` for every (character, glyph) the subtable maps, stopping after `limit` + 1
  // entries; answers how many it met (so a result above `limit` means "more than limit").
  std::size_t list_mappings(std::size_t limit, const std::function<void(char32_t, std::uint16_t)>& each) const;
};

// The subtables in record order. The walk stops at the first record with a platform above 4,
// a subtable offset that leaves fewer than 2 bytes, or a format no font may carry.
std::vector<CmapSubtable> read_cmap_subtables(std::string_view cmap);

}  // namespace sorvel::exporting
