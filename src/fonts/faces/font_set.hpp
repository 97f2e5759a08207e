// Which of the book's fonts a piece of text is set in (FontSlot), which face of it
// (FaceStyle), the loaded faces of one family (FontSet) and the writer's table of slots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

enum class FaceStyle : std::uint8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

// One font file offered to an export.
struct ExportFontFace {
  std::string family;
  std::string weight = "normal";  // "normal" or "bold"
  std::string style = "normal";   // "normal" or "italic"
  std::string format = "ttf";
  FontBytes data;
  std::string path;  // the font file it was read from; empty for built-in and asset faces

  bool operator==(const ExportFontFace& other) const;
};

// The faces of one family as loaded for an export; the regular face is always present.
struct FontSet {
  std::string family;
  FacePtr regular, bold, italic, bold_italic;
  std::vector<ExportFontFace> face_files;  // the files the faces came from, in load order

  // Bold falls back to regular, italic to regular, bold italic to bold and then regular
  // (never to the italic face).
  const LoadedFace& face_for(FaceStyle style) const;
};
using FontSetPtr = std::shared_ptr<const FontSet>;

enum class SlotKind : std::uint8_t {
  Custom = 0,
  BuiltInSerif = 1,
  BuiltInSans = 2,
  Body = 3,
  Heading = 4,
  ChapterTitle = 5,
  ChapterNumber = 6,
  PageFurniture = 7,
  HeadingLevel = 8,
  Handwriting = 9,
  Monospace = 10,
};

struct FontSlot {
  SlotKind kind = SlotKind::Body;
  std::uint8_t level = 0;        // HeadingLevel: 0 counts as 1
  std::uint64_t custom_key = 0;  // Custom: font_cache_key of the family

  static FontSlot custom(std::uint64_t key) { return {SlotKind::Custom, 0, key}; }
  static FontSlot heading_level(std::uint8_t level) { return {SlotKind::HeadingLevel, level, 0}; }
};

// The writer's slot table, filled at the start of an export by the font loader.
struct FontTable {
  FontSetPtr built_in_serif, built_in_sans, body, heading, chapter_title, chapter_number, page_furniture,
      handwriting, monospace, drop_cap;
  FontSetPtr heading_levels[3];                // levels 1 to 3
  std::map<std::uint64_t, FontSetPtr> custom;  // by font_cache_key
  std::vector<FacePtr> fallback_faces;         // faces of collect_export_font_faces, in order
  std::vector<ExportFontFace> fallback_files;  // the files behind them
  // The OpenType figure features of the style's figure style, applied wherever the table's
  // faces measure or draw text.
  unsigned figure_flags = 0;
};

// The set a slot resolves to, with the table's fallbacks between entries; null for none.
const FontSet* font_set_for_slot(const FontTable& table, const FontSlot& slot);

}  // namespace sorvel::fonts
