// The layout's measuring backed by the export's loaded fonts: shaped advances of the slot's
// face with the table's fallback faces; a slot with no loaded font measures 0.45 em per
// character.
#pragma once

#include <optional>

#include "src/domain/layout/spans/styled_span.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::domain {

fonts::FontSlot font_slot_for(const TextSlot& slot);
// The layout's slot for a font slot of the table: every kind has one, font_slot_for gives it back.
TextSlot text_slot_for(const fonts::FontSlot& slot);

class FontTableMeasurer : public TextMeasurer {
 public:
  FontTableMeasurer(const fonts::FontTable& table, std::optional<float> small_caps_tracking_em = std::nullopt)
      : table_(table), tracking_(small_caps_tracking_em) {}

  float text_width(const TextSlot& slot, std::string_view text, std::uint8_t face,
                   float size_pt) const override;
  bool has_loaded_font(const TextSlot& slot) const override;
  std::optional<float> native_small_caps_width(const TextSlot& slot, std::string_view text, std::uint8_t face,
                                               float size_pt) const override;
  std::optional<float> small_caps_tracking_em() const override { return tracking_; }
  // Widths are the table's: measurers over one table measure alike (the tracking counts only
  // for small capitals, which keep no width).
  const void* width_source() const override { return &table_; }

 private:
  const fonts::FontTable& table_;
  std::optional<float> tracking_;
};

}  // namespace sorvel::domain
