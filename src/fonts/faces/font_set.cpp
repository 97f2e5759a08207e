/*
 * Compares face records by content, picks the face of a set for a style and finds the set behind a
 * slot, with fallbacks at both steps.
 */
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::fonts {

bool ExportFontFace::operator==(const ExportFontFace& other) const {
  // Absent data compares equal to empty data. The record's path takes no part, so the same font
  // read from two places is equal.
  auto bytes = [](const FontBytes& b) { return b ? std::string_view(*b) : std::string_view(); };
  return family == other.family && weight == other.weight && style == other.style && format == other.format &&
         bytes(data) == bytes(other.data);
}

// Requires a regular face. Bold italic prefers bold to italic when its own face is absent.
const LoadedFace& FontSet::face_for(FaceStyle style) const {
  switch (style) {
    case FaceStyle::Bold:
      return bold ? *bold : *regular;
    case FaceStyle::Italic:
      return italic ? *italic : *regular;
    case FaceStyle::BoldItalic:
      return bold_italic ? *bold_italic : bold ? *bold : *regular;
    case FaceStyle::Regular:
      break;
  }
  return *regular;
}

// Null is possible: headings, chapter titles, chapter numbers and handwriting do not fall back to
// the body, so callers must test the result. The table keeps ownership.
const FontSet* font_set_for_slot(const FontTable& table, const FontSlot& slot) {
  const FontSetPtr& body = table.body;
  auto or_body = [&](const FontSetPtr& entry) { return entry ? entry.get() : body.get(); };
  switch (slot.kind) {
    case SlotKind::Custom: {
      auto found = table.custom.find(slot.custom_key);
      return found != table.custom.end() && found->second ? found->second.get() : body.get();
    }
    case SlotKind::BuiltInSerif:
      return or_body(table.built_in_serif);
    case SlotKind::BuiltInSans:
      return or_body(table.built_in_sans);
    case SlotKind::Body:
      return body.get();
    case SlotKind::Heading:
      return table.heading.get();
    case SlotKind::ChapterTitle:
      return table.chapter_title.get();
    case SlotKind::ChapterNumber:
      return table.chapter_number.get();
    case SlotKind::PageFurniture:
      return or_body(table.page_furniture);
    case SlotKind::HeadingLevel: {
      // Level 0 reads slot 1; level 5, or an empty level, gives the general heading set.
      unsigned level = slot.level == 0 ? 1 : slot.level;
      if (level <= 3 && table.heading_levels[level - 1]) return table.heading_levels[level - 1].get();
      return table.heading.get();
    }
    case SlotKind::Handwriting:
      return table.handwriting.get();
    case SlotKind::Monospace:
      return or_body(table.monospace);
  }
  return nullptr;
}

}  // namespace sorvel::fonts
