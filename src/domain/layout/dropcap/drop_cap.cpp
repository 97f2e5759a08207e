/*
 * Plans a paragraph that opens with a large initial spanning several lines. Settings are chosen
 * first, then the remaining text is broken with the first lines narrowed, and finally the lines
 * are given positions and page turns. Each stage hands its result to the next through
 * DropCapSetting and the line count, and nothing is drawn. An empty result from choosing or
 * breaking means that no drop-cap plan is made.
 */
#include "src/domain/layout/dropcap/drop_cap.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/layout/breaking/total_fit.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

// Returns a byte offset, not a character count. Decoding moves i past the character, so its start
// is kept in at.
std::size_t skip_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t at = i;
    if (!model::utf::is_white_space(model::utf::next(text, i))) return at;
  }
  return text.size();
}

std::string joined_text(const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const auto& run : runs) text += run.text;
  return text;
}

// A named family is used only when its font is loaded; otherwise the cap falls back to the body
// slot. With no loaded body font either, there is no cap.
std::optional<TextSlot> cap_slot_for(const TextMeasurer& measurer, const DropCapChoice& choice) {
  if (choice.font_family) {
    std::string family = full_lowercase(model::utf::trim(*choice.font_family));
    if (!family.empty()) {
      TextSlot slot{TextSlot::Kind::custom, 0, family};
      if (measurer.has_loaded_font(slot)) return slot;
    }
  }
  const TextSlot body{};
  if (measurer.has_loaded_font(body)) return body;
  return std::nullopt;
}

bool has_family(const DropCapChoice& choice) {
  return choice.font_family && !model::utf::trim(*choice.font_family).empty();
}

}  // namespace

std::optional<DropCapChoice> choose_drop_cap(const std::optional<model::DropCapSettings>& profile,
                                             const std::optional<model::ParagraphLayout>& layout) {
  // -1 stands for no request from the paragraph, so an explicit 0 still counts as one.
  const int asked = layout && layout->drop_cap_lines ? *layout->drop_cap_lines : -1;
  if (!profile && asked < 0) return std::nullopt;
  DropCapChoice choice;
  if (profile) {
    choice.lines = profile->lines;
    choice.auto_fit = profile->auto_fit_lines.value_or(false);
    choice.font_family = profile->font_family;
    choice.font_color = profile->font_color;
    choice.gap_pt = profile->gap_pt;
    choice.style = profile->style;
  } else {
    choice.style = "dropped";
  }
  if (asked >= 0) {
    // A paragraph's own count overrides the profile and is held to 2 to 4: 0 becomes 2 and 9
    // becomes 4. Turning auto-fit off keeps the later estimate from lowering it.
    choice.lines = static_cast<std::uint8_t>(std::clamp(asked, 2, 4));
    choice.auto_fit = false;
  }
  return choice;
}

std::uint32_t drop_cap_line_count(const DropCapChoice& choice, std::string_view text) {
  const std::uint32_t e = choice.lines;
  std::string_view rest = text.substr(skip_white_space(text));
  if (choice.auto_fit && !rest.empty()) {
    const std::uint64_t c = count_characters(rest);
    // One character is taken off for the initial, and the rest is divided by 55, rounding up. With
    // 111 characters, 110 give an estimate of 2, so a cap of 4 lines shrinks to 2. The estimate
    // never raises the count, and a cap of 3 or more lines does not fall below 2.
    const std::uint64_t counted = std::max<std::uint64_t>(c > 0 ? c - 1 : 0, 1);
    const auto estimate = static_cast<std::uint32_t>((counted + 54) / 55);
    if (estimate < e) return e >= 3 ? std::max<std::uint32_t>(estimate, 2) : e;
  }
  // At least one line, which also keeps the unsigned n - 1 in the placement from wrapping round.
  return std::max<std::uint32_t>(e, 1);
}

std::optional<DropCapSetting> choose_drop_cap_setting(const LayoutContext& context,
                                                      const std::optional<model::DropCapSettings>& profile,
                                                      const std::optional<model::ParagraphLayout>& layout,
                                                      const DropCapRequest& request) {
  const auto choice = choose_drop_cap(profile, layout);
  if (!choice) return std::nullopt;
  const auto cap_slot = cap_slot_for(context.measurer, *choice);
  if (!cap_slot) return std::nullopt;
  if (request.initial.empty()) return std::nullopt;

  DropCapSetting setting;
  setting.initial = request.initial;
  const std::uint32_t n = drop_cap_line_count(*choice, joined_text(request.runs));
  const float leading = request.leading;
  setting.cap_slot = *cap_slot;
  setting.lines_spanned = n;
  // The size equals the full height of the spanned lines: 3 lines at 5 mm leading give 15 mm,
  // converted to points because the measurer takes points.
  setting.cap_size_pt = static_cast<float>(n) * leading / mm_per_point;
  setting.cap_width = context.measurer.text_width(*cap_slot, setting.initial, face_regular, setting.cap_size_pt);
  // The gap grows with the cap's height: over 15 mm it is 0.75 mm, or 3.75 mm when a family is
  // named. The profile's gap is added, and a negative one can reduce the total no further than
  // zero.
  const float f = has_family(*choice) ? 0.25f : 0.05f;
  const float g = choice->gap_pt ? *choice->gap_pt * mm_per_point : 0.0f;
  setting.gap = std::max(0.0f, f * static_cast<float>(n) * leading + g);
  setting.narrow = request.page.measure - setting.cap_width - setting.gap;
  // The lines beside the cap need a positive width; the negated test turns away NaN as well.
  if (!(setting.narrow > 0)) return std::nullopt;

  // The paragraph's alignment wins over the body's. When neither is given, the lines are justified
  // unless the request asks for ragged ones.
  const auto alignment = request.alignment ? request.alignment : request.body_alignment;
  setting.ragged = request.ragged || (alignment && *alignment != model::TextAlignment::justify);
  if (choice->font_color) setting.cap_colour = parse_hex_color(*choice->font_color);
  return setting;
}

std::optional<std::vector<SpanLine>> break_drop_cap_lines(const LayoutContext& context,
                                                          const DropCapSetting& setting,
                                                          const DropCapRequest& request) {
  // The text is broken without its initial, because the cap is set separately and its width has
  // already been taken out of the narrow measure.
  const auto& rest_runs = request.runs_after_initial;
  StyledParagraph paragraph;
  paragraph.runs = rest_runs;
  paragraph.font_size = request.size;
  auto spans = build_paragraph_spans(paragraph);
  if (spans.empty()) return std::nullopt;
  mark_exception_words(context.hyphenator, spans, setting.initial);
  const float full = request.page.measure;
  const std::uint32_t n = setting.lines_spanned;
  if (setting.ragged) {
    ParagraphBreakRequest breaking;
    breaking.size = request.size;
    breaking.measure = full;
    breaking.band = NarrowBand{true, 0, setting.narrow, n};
    return break_paragraph_lines(context, rest_runs, breaking);
  }
  mark_exception_words(context.hyphenator, spans, "");
  // The first n lines are fitted to the narrow measure and later ones to the full measure, the
  // same split that place_drop_cap_lines uses for positions.
  return total_fit_break(std::move(spans), LineWidthRule::leading_narrow(setting.narrow, n, full),
                         context.hyphenator, context.measurer, request.size);
}

DropCapLayout place_drop_cap_lines(const DropCapSetting& setting, std::size_t line_count,
                                   const DropCapRequest& request) {
  DropCapLayout plan;
  plan.initial = setting.initial;
  plan.cap_slot = setting.cap_slot;
  plan.lines_spanned = setting.lines_spanned;
  plan.cap_size_pt = setting.cap_size_pt;
  plan.cap_width = setting.cap_width;
  plan.gap = setting.gap;
  plan.cap_colour = setting.cap_colour;
  const std::uint32_t n = setting.lines_spanned;
  const float leading = request.leading;
  const float full = request.page.measure;
  const bool ragged = setting.ragged;

  // The cap and the lines beside it share a page.
  const DropCapPage& page = request.page;
  float baseline = page.baseline;
  // Room is tested for all n lines together. With a bottom limit of 20, a baseline of 34 and 3
  // lines at leading 5, the block would reach 19, so it moves to a new page.
  if (page.bottom_limit > baseline - static_cast<float>(n) * leading) {
    plan.new_page_before_cap = true;
    baseline = page.top_baseline;
  }
  plan.cap_x = page.left;
  // The cap stands on the baseline of the last line it spans: from 100 with 3 lines at leading 5,
  // that is 90.
  plan.cap_baseline = baseline - static_cast<float>(n - 1) * leading;

  const float indent_x = page.left + plan.cap_width + plan.gap;
  plan.lines.reserve(line_count);
  for (std::size_t i = 0; i < line_count; ++i) {
    DropCapLine line;
    // Lines beside the cap skip this test, since their room was checked as one block above; a turn
    // among them would part them from the cap.
    if (i >= n && page.bottom_limit > baseline - leading) {
      line.new_page_before = true;
      baseline = page.top_baseline;
    }
    const bool beside = i < n;
    line.x = beside ? indent_x : page.left;
    line.measure = beside ? setting.narrow : full;
    line.baseline = baseline;
    // The paragraph's last line keeps its natural spacing even in justified text.
    line.justify = !ragged && i + 1 < line_count;
    line.ragged = ragged;
    plan.lines.push_back(std::move(line));
    baseline -= leading;
  }
  // The paragraph takes at least the cap's height.
  if (plan.lines.size() < n) baseline -= static_cast<float>(n - plan.lines.size()) * leading;
  // Stands one leading below the last line, or lower when the text is short: 2 lines beside a
  // 3-line cap add one more leading.
  plan.baseline_after = baseline;
  return plan;
}

std::optional<DropCapLayout> layout_drop_cap_paragraph(const LayoutContext& context,
                                                       const std::optional<model::DropCapSettings>& profile,
                                                       const std::optional<model::ParagraphLayout>& layout,
                                                       const DropCapRequest& request) {
  const auto setting = choose_drop_cap_setting(context, profile, layout, request);
  if (!setting) return std::nullopt;
  auto lines = break_drop_cap_lines(context, *setting, request);
  if (!lines) return std::nullopt;
  DropCapLayout plan = place_drop_cap_lines(*setting, lines->size(), request);
  // The plan was made from this same line count, so both lists match index by index and the spans
  // can be moved across.
  for (std::size_t i = 0; i < plan.lines.size(); ++i) plan.lines[i].spans = std::move((*lines)[i]);
  return plan;
}

}  // namespace sorvel::domain
