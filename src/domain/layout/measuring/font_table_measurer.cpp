#include "src/domain/layout/measuring/font_table_measurer.hpp"

#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::domain {

fonts::FontSlot font_slot_for(const TextSlot& slot) {
  switch (slot.kind) {
    case TextSlot::Kind::body:
      return {fonts::SlotKind::Body, 0, 0};
    case TextSlot::Kind::heading:
      return {fonts::SlotKind::Heading, 0, 0};
    case TextSlot::Kind::heading_level:
      return fonts::FontSlot::heading_level(slot.level);
    case TextSlot::Kind::monospace:
      return {fonts::SlotKind::Monospace, 0, 0};
    case TextSlot::Kind::custom:
      return fonts::FontSlot::custom(slot.family_key.empty() && slot.custom_key ? slot.custom_key
                                                                                 : fonts::font_cache_key(slot.family_key));
    case TextSlot::Kind::handwriting:
      return {fonts::SlotKind::Handwriting, 0, 0};
    case TextSlot::Kind::story_serif:
      return {fonts::SlotKind::BuiltInSerif, 0, 0};
    case TextSlot::Kind::story_sans:
      return {fonts::SlotKind::BuiltInSans, 0, 0};
    case TextSlot::Kind::chapter_title:
      return {fonts::SlotKind::ChapterTitle, 0, 0};
    case TextSlot::Kind::chapter_number:
      return {fonts::SlotKind::ChapterNumber, 0, 0};
    case TextSlot::Kind::page_furniture:
      return {fonts::SlotKind::PageFurniture, 0, 0};
  }
  return {};
}

TextSlot text_slot_for(const fonts::FontSlot& slot) {
  using K = TextSlot::Kind;
  switch (slot.kind) {
    case fonts::SlotKind::Custom:
      return {K::custom, 0, {}, slot.custom_key};
    case fonts::SlotKind::BuiltInSerif:
      return {K::story_serif, 0, {}};
    case fonts::SlotKind::BuiltInSans:
      return {K::story_sans, 0, {}};
    case fonts::SlotKind::Body:
      return {};
    case fonts::SlotKind::Heading:
      return {K::heading, 0, {}};
    case fonts::SlotKind::ChapterTitle:
      return {K::chapter_title, 0, {}};
    case fonts::SlotKind::ChapterNumber:
      return {K::chapter_number, 0, {}};
    case fonts::SlotKind::PageFurniture:
      return {K::page_furniture, 0, {}};
    case fonts::SlotKind::HeadingLevel:
      return {K::heading_level, slot.level, {}};
    case fonts::SlotKind::Handwriting:
      return {K::handwriting, 0, {}};
    case fonts::SlotKind::Monospace:
      return {K::monospace, 0, {}};
  }
  return {};
}

float FontTableMeasurer::text_width(const TextSlot& slot, std::string_view text, std::uint8_t face,
                                    float size_pt) const {
  const fonts::FontSet* set = font_set_for_slot(table_, font_slot_for(slot));
  if (!set) return size_pt * 0.45f * mm_per_point * static_cast<float>(count_characters(text));
  return fonts::measure_shaped_text(set->face_for(static_cast<fonts::FaceStyle>(face & 3)),
                                    table_.fallback_faces, text, size_pt, false, table_.figure_flags);
}

bool FontTableMeasurer::has_loaded_font(const TextSlot& slot) const {
  return font_set_for_slot(table_, font_slot_for(slot)) != nullptr;
}

std::optional<float> FontTableMeasurer::native_small_caps_width(const TextSlot& slot, std::string_view text,
                                                                std::uint8_t face, float size_pt) const {
  const fonts::FontSet* set = font_set_for_slot(table_, font_slot_for(slot));
  if (!set) return std::nullopt;
  const auto style = static_cast<fonts::FaceStyle>(face & 3);
  if (!fonts::face_has_small_caps(table_, font_slot_for(slot), style)) return std::nullopt;
  return fonts::measure_shaped_text(set->face_for(style), table_.fallback_faces, text, size_pt, true,
                                    table_.figure_flags);
}

}  // namespace sorvel::domain
