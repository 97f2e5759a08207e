// How the print composition applies an artwork layer: which pages it is drawn on, its box, its
// mirroring and the tint of its overlay (the picture's fit and the border strips are the page
// geometry's, src/domain/layout/page/artwork_geometry.hpp). Lengths are in any one unit; y runs
// downwards from the top of the page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/style/export_settings.hpp"

namespace sorvel::domain {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour read from colour text: red, green and blue, each 0 to 1 (the byte value / 255).
struct Colour {
  float r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

// The colour's byte values again (each component times 255, rounded), for pixels.
Rgb colour_bytes(Colour colour);

// Every character written twice: "abc" gives "aabbcc".
std::string double_each_char(std::string_view text);

// Hexadecimal colour text: blanks around it and any leading "#" ignored, 3 digits (each doubled)
// or 6.
std::optional<Colour> read_colour_text(std::string_view text);

// ---- which pages ---------------------------------------------------------------------------

// The page a layer's scope is tested against.
struct ArtworkPageRole {
  std::optional<std::string> role;        // "chapter", "part", "volume", "blank" or a matter role
  std::optional<std::string> chapter_id;  // the chapter the page belongs to
  std::optional<std::string> section_id;  // the section it belongs to
  bool current_page = false;              // the section opens on it (or on the spread it completes)
  bool right_page = false;
  bool blank_page = false;
  // The division of the book the page is in.
  bool in_front_matter = false;
  bool in_back_matter = false;
  bool in_body = false;
};

// Whether `chapterIds` or `sectionIds` names the page's chapter or section (exact text); an
// absent or empty list names nothing.
bool page_object_target_lists_match(const model::PrintArtworkScope& scope, const ArtworkPageRole& page);

bool page_object_scope_applies(const model::PrintArtworkLayer& layer, const ArtworkPageRole& page);

// ---- effective numbers ----------------------------------------------------------------------

double artwork_opacity(const std::optional<double>& v);                  // 0..1, else 1
int artwork_quarter_turns(const std::optional<std::int64_t>& rotation);  // 0..3

// ---- box and placement ----------------------------------------------------------------------

struct PageFrame {
  Rect page;    // the page with its bleed
  Rect trim;    // the trimmed page
  Rect margin;  // inside the page margins
};

// The layer's box on the page; `across_spread` is true when the composition draws the layer
// across both pages of a spread and `page` is then the spread.
Rect artwork_box(const model::PrintArtworkLayer& layer, const PageFrame& frame, bool across_spread);

// Mirrored left to right on this page (flip, facing-page mirror and the mirrored-facing preset).
bool artwork_mirrored(const model::PrintArtworkLayer& layer, bool right_hand);

// ---- overlay ---------------------------------------------------------------------------------

// The number by which a fade of an overlay is drawn: "top" 1, "bottom" 2, "edges" 3, "center"
// or "centre" 4, "text-area" 5; no fade, or any other text (compared byte for byte), 0.
int print_artwork_fade_type_code(const std::optional<std::string>& fade_type);

// The tint's strength 0..1 at (u, v), fractions of the box from its top left corner, before the
// opacity. `text_area` (the layer's text-safe frame or the margin box, in the units of `box`)
// is used by the "text-area" fade only.
double overlay_strength(const model::PrintArtworkOverlay& overlay, double u, double v, const Rect& box,
                        const Rect& text_area);
// The same for a fade given by its number and its feather (0..1; a feather of 0 is a step).
double overlay_strength(int fade_kind, double feather, double u, double v, const Rect& box,
                        const Rect& text_area);

// The alpha of the tint at a point: strength × overlay opacity × layer opacity; none when the
// overlay has no valid colour.
std::optional<double> overlay_alpha(const model::PrintArtworkOverlay& overlay, double strength,
                                    double layer_opacity);

// point × (1 − a) + colour × a per channel, to the nearest whole value.
Rgb blend_overlay(Rgb point, Rgb colour, double alpha);

}  // namespace sorvel::domain
