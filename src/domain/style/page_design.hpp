// How the exporters read a style profile's page design together with the print settings:
// running heads, page numbers and their rules, page background colour and ink, the chapter
// opener background, and the story-block palettes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/style/artwork.hpp"

namespace sorvel::domain {

// ---- running heads ---------------------------------------------------------------------------

struct RunningHeadContext {
  std::string book_title;
  std::string chapter_title;
  std::string section_title;
  std::string author_name;
};

// The text of the running head of a right-hand or left-hand page.
std::string running_head_text(const model::PrintExportSettings& print, bool right_hand,
                              const RunningHeadContext& context);

enum class HeadAlignment : std::uint8_t { left, center, right, outer_edge };
HeadAlignment running_head_alignment(const model::PrintExportSettings& print, bool right_hand,
                                     std::string_view page_number_position);

// ---- page furniture over the print settings --------------------------------------------------

bool page_numbers_shown(const model::PrintExportSettings& print,
                        const std::optional<model::PageFurnitureStyle>& furniture);
bool running_heads_shown(const model::PrintExportSettings& print,
                         const std::optional<model::PageFurnitureStyle>& furniture);
std::string page_number_position(const model::PrintExportSettings& print,
                                 const std::optional<model::PageFurnitureStyle>& furniture);
bool footer_rule_drawn(const std::optional<model::PageFurnitureStyle>& furniture);
bool header_rule_drawn(const std::optional<model::PageFurnitureStyle>& furniture);

// The top and bottom margins, in millimetres from the sheet's edge, that keep the running head,
// the folio and their rules inside the printer's safe area when the book is printed with a bleed
// of `bleed_mm`: the print settings' margins plus the bleed, widened where the furniture needs it.
struct FurnitureMargins {
  float top_mm = 0;
  float bottom_mm = 0;
};
FurnitureMargins furniture_safe_margins(const model::StyleProfile& profile,
                                        const model::PrintExportSettings& print, float bleed_mm);

// Every character moved up by 0x9B6 code points, which takes the decimal digits to the Bengali
// digits U+09E6..U+09EF: the folio's digits in the "bengali" numeral system.
std::string to_bengali_digits(std::string_view digits);

// The number a typed folio stands for: every character a decimal digit, ASCII or Bengali
// (U+09E6 to U+09EF), and the value within 32 bits; nothing for an empty text, any other
// character or a value too large.
std::optional<std::uint32_t> parse_folio_number(std::string_view text);

// ---- page decoration -------------------------------------------------------------------------

// The flat background colour of a page, when the decoration gives one for it.
std::optional<Colour> page_background_colour(const std::optional<model::PageDecoration>& decoration,
                                             bool chapter_page);

// The text colour on a page with that background: the decoration's own ink, the light ink
// "#F5EFE3" on a dark background, or none (the normal text colour).
std::optional<std::string> page_background_ink(const model::PageDecoration& decoration, Colour background);

struct OpenerBackground {
  std::string asset_id;
  double opacity = 0.14;
  bool contain = false;  // "contain"; anything else covers the page
};

// The background image of a chapter opener page: the chapter's own choices over the profile's.
std::optional<OpenerBackground> opener_background(const std::optional<model::PageDecoration>& decoration,
                                                  bool chapter_disabled,
                                                  const std::optional<std::string>& chapter_asset_id,
                                                  const std::optional<float>& chapter_opacity);

}  // namespace sorvel::domain
