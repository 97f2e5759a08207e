#include "src/domain/layout/measuring/font_table_measurer.hpp"

#include "src/domain/layout/hyphenation/unicode_text.hpp"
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
      return fonts::FontSlot::custom(fonts::font_cache_key(slot.family_key));
    case TextSlot::Kind::handwriting:
      return {fonts::SlotKind::Handwriting, 0, 0};
    case TextSlot::Kind::story_serif:
      return {fonts::SlotKind::BuiltInSerif, 0, 0};
    case TextSlot::Kind::story_sans:
      return {fonts::SlotKind::BuiltInSans, 0, 0};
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
  const auto& chosen = set->face_for(static_cast<fonts::FaceStyle>(face & 3));
  if (!chosen.metrics().has_feature("smcp")) return std::nullopt;
  return fonts::measure_shaped_text(chosen, table_.fallback_faces, text, size_pt, true, table_.figure_flags);
}

}  // namespace sorvel::domain
