// Pruning the font files an EPUB embeds to the glyphs the book can need. Glyph numbers stay;
// dropped glyphs get empty outlines, and the table directory and checksums are rebuilt. A font
// the subsetter does not handle, or whose result fails verification, is embedded whole: this
// never fails an export.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sorvel::exporting {

using CharacterSet = std::set<char32_t>;

// Adds every character of the UTF-8 text and every character its character references
// ("&lt;", "&#x41;", "&#65;", "&nbsp;" ...) stand for.
void collect_text_characters(std::string_view text, CharacterSet& characters);

struct FontSubsetError {
  enum class Kind : std::uint8_t {
    CffOutlines,
    WebFontWrapper,
    FontCollection,
    VariableOutlines,
    Unparseable,
    NoOutlineTables,
    Malformed,
    NothingToPrune,
    RebuildRejected,
  };
  Kind kind = Kind::Unparseable;
  std::string reason;  // Malformed and RebuildRejected only

  // "Malformed(\"loca\")", "NothingToPrune".
  std::string debug_text() const;
};

struct FontSubsetOutcome {
  std::optional<FontSubsetError> error;
  std::size_t glyphs_kept = 0;
  std::size_t glyph_count = 0;

  // The bytes to store: the pruned font on success, else the input unchanged.
  std::string_view bytes() const { return error ? input : std::string_view(subset); }

  std::string_view input;  // borrowed from the caller
  std::string subset;
};

FontSubsetOutcome subset_epub_font(std::string_view font, const CharacterSet& characters);

}  // namespace sorvel::exporting
