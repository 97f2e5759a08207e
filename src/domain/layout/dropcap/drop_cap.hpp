// A paragraph that opens with a drop capital: the initial sunk over the first lines, those
// lines set to a narrower measure beside it. Planned here as geometry; the composition stage
// draws the cap and the lines where the plan puts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/layout/breaking/paragraph.hpp"

namespace sorvel::domain {

// The settings a drop cap is set with, after the paragraph's own line count is applied.
struct DropCapChoice {
  std::uint8_t lines = 0;
  bool auto_fit = false;
  std::optional<std::string> font_family;
  std::optional<std::string> font_color;
  std::optional<float> gap_pt;
  std::string style;
};

// The paragraph's `dropCapLines` (clamped to 2..4) over the profile's settings; nothing when
// neither offers a drop cap.
std::optional<DropCapChoice> choose_drop_cap(const std::optional<model::DropCapSettings>& profile,
                                             const std::optional<model::ParagraphLayout>& layout);

// How many lines the cap spans, from the settings and the paragraph's text.
std::uint32_t drop_cap_line_count(const DropCapChoice& choice, std::string_view text);

// Where the paragraph sits: the text area of the current page and the running baseline, in mm
// with y growing upwards.
struct DropCapPage {
  float left = 0;             // left edge of the text area
  float measure = 0;          // full measure W
  float baseline = 0;         // the current baseline
  float bottom_limit = 0;     // bottom margin + footnote reserve
  float top_baseline = 0;     // the first baseline of a fresh page
};

struct DropCapRequest {
  std::vector<model::TextRun> runs;
  // The initial and the runs left after it, as the shared chooser of the ebook and the print
  // edition takes them (`fonts::drop_cap_initial`, `fonts::runs_after_initial`); no initial, no cap.
  std::string initial;
  std::vector<model::TextRun> runs_after_initial;
  std::optional<model::TextAlignment> alignment;       // the paragraph's
  std::optional<model::TextAlignment> body_alignment;  // the profile's
  float size = 11;     // points
  float leading = 5;   // millimetres
  bool ragged = false;
  DropCapPage page;
};

struct DropCapLine {
  SpanLine spans;
  float x = 0;
  float measure = 0;
  float baseline = 0;
  bool new_page_before = false;
  bool justify = false;
  bool ragged = false;
};

struct DropCapLayout {
  std::string initial;
  TextSlot cap_slot;  // the drop-cap family when its font is loaded, else Body; regular face
  std::uint32_t lines_spanned = 0;  // N
  float cap_size_pt = 0;
  float cap_width = 0;
  float gap = 0;
  float cap_x = 0;
  float cap_baseline = 0;
  bool new_page_before_cap = false;
  std::optional<SpanColour> cap_colour;
  std::vector<DropCapLine> lines;
  float baseline_after = 0;  // where the paragraph leaves the baseline
};

// How a drop-cap paragraph is set wherever it stands: the capital, its measure and the lines
// beside it. What its lines are broken by, so the same setting and runs break to the same lines.
struct DropCapSetting {
  std::string initial;
  TextSlot cap_slot;
  std::uint32_t lines_spanned = 0;
  float cap_size_pt = 0;
  float cap_width = 0;
  float gap = 0;
  float narrow = 0;  // the measure beside the cap
  bool ragged = false;
  std::optional<SpanColour> cap_colour;
};

// The setting of a drop-cap paragraph, or nothing when it must be set without one (no settings,
// no face, no initial or no room beside the cap). Cheap: the capital is measured, nothing broken.
std::optional<DropCapSetting> choose_drop_cap_setting(const LayoutContext& context,
                                                      const std::optional<model::DropCapSettings>& profile,
                                                      const std::optional<model::ParagraphLayout>& layout,
                                                      const DropCapRequest& request);

// The runs after the initial broken as the setting narrows them; nothing when they hold no text.
// Depends only on the setting, the runs after the initial, the size, the full measure and the
// layout's fonts and hyphenation, never on the page.
std::optional<std::vector<SpanLine>> break_drop_cap_lines(const LayoutContext& context,
                                                          const DropCapSetting& setting,
                                                          const DropCapRequest& request);

// Where `line_count` broken lines stand on the request's page: the plan without their spans,
// which the caller keeps (line k of the plan is line k of the breaking).
DropCapLayout place_drop_cap_lines(const DropCapSetting& setting, std::size_t line_count,
                                   const DropCapRequest& request);

// The plan of a drop-cap paragraph, or nothing when the paragraph must be set without one (no
// settings, no face, no text, no initial or no room beside the cap).
std::optional<DropCapLayout> layout_drop_cap_paragraph(const LayoutContext& context,
                                                       const std::optional<model::DropCapSettings>& profile,
                                                       const std::optional<model::ParagraphLayout>& layout,
                                                       const DropCapRequest& request);

}  // namespace sorvel::domain
