#include "src/domain/layout/page/running_heads.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdfwriter/pdf_images.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/helpers/small_lists.hpp"
#include "src/domain/style/block_rules.hpp"

namespace sorvel::domain {

namespace pw = pdfwriter;

namespace {

constexpr std::array<std::string_view, 26> flipbook_presets = {
    "butterfly",        "racing-car",        "sailing-ship",      "howling-wolf",      "flying-dragon",
    "rising-rocket",    "haunted-raven",     "quill-writing",     "brewing-teacup",    "spinning-globe",
    "rising-phoenix",   "paper-airplane",    "baseball-swing",    "swinging-swords",   "blooming-flower",
    "galloping-horse",  "orbiting-planet",   "typewriter-keys",   "breaching-whale",   "hot-air-balloon",
    "orbiting-shuttle", "detective-lantern", "dancing-ballerina", "bubbling-cauldron", "opening-spellbook",
    "hatching-dinosaur"};

const fonts::FontSlot body_slot{fonts::SlotKind::Body, 0, 0};
const fonts::FontSlot furniture_slot{fonts::SlotKind::PageFurniture, 0, 0};

// Held between the lower and the higher of the two bounds, whichever way round they come.
float hold_between(float value, float a, float b) {
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

bool rule_enabled(const model::StyleProfile& profile, bool header) {
  if (!profile.page_furniture) return true;
  const auto& rule = header ? profile.page_furniture->header_rule : profile.page_furniture->footer_rule;
  return rule.value_or(true);
}

void draw_flipbook_frame(LayoutCanvas& canvas, const FinishingPage& page, const PageFinishing& state,
                         const FinishingTools& tools) {
  if (!tools.frames || !page_shows_flipbook_frame(state)) return;
  auto picture = tools.frames(state.flipbook->preset, flipbook_frame_index(state.page_number));
  if (!picture || picture->width == 0 || picture->height == 0 ||
      picture->rgba.size() < std::size_t{picture->width} * picture->height * 4)
    return;
  RgbBytes background =
      state.flattening_colour ? color_to_rgb_bytes(*state.flattening_colour) : RgbBytes{255, 255, 255};
  pw::RgbImage image;
  image.rgb = flatten_frame(*picture, background, image.width, image.height);
  const float w = static_cast<float>(image.width) / 300.0f * 25.4f;
  if (!(w > 0)) return;
  auto made = pw::image_xobject_from_image(std::move(image));
  if (!made) return;
  const bool odd = state.page_number % 2 == 1;
  const float x = odd ? page.width - page.bleed - 1.5f - 12.0f : page.bleed + 1.5f;
  const float y = (page.height - 12.0f) / 2.0f;
  pw::ImagePlacement placement{pw::mm_to_pt(x), pw::mm_to_pt(y), 12.0 / w, 12.0 / w, 300};
  (void)pw::add_image_to_layer(canvas.fonts.document(), canvas.layer, made.value(), placement);
}

void draw_running_head(LayoutCanvas& canvas, const FinishingPage& page, PageFinishing& state,
                       const FinishingTools& tools) {
  const bool odd = state.page_number % 2 == 1;
  const std::string& text = odd ? state.right_head_text : state.left_head_text;
  state.current_head_align = odd ? state.right_head_align : state.left_head_align;
  if (text.empty()) return;
  if (tools.begin_marked_content) tools.begin_marked_content("@header");

  const float base = tools.profile.typography.base_font_size_pt;
  const float s = 0.8f * base;
  const float em = s * mm_per_point;
  float y;
  if (state.page_number_position == "top_outside") {
    const float r = page.height - 0.8f * page.top_margin;
    const float q = page.height - page.top_margin + 4.0f + base * mm_per_point;
    y = (page.bleed > 0 && q > r) ? q : r;
  } else {
    y = page.height - 0.55f * page.top_margin;
  }
  if (page.bleed > 0)
    y = hold_between(y, page.height - page.top_margin + 0.25f * em + 2.0f,
                     page.height - page.bleed - 9.525f - 0.75f * em);

  const float w = text_width_in_slot(canvas.table, body_slot, face_italic, text, s);
  const std::string& align = state.current_head_align;
  float x;
  if (align == "center") {
    x = page.left_edge + std::max((page.text_width() - w) / 2.0f, 0.0f);
  } else if (align == "right") {
    x = page.width - page.right_margin - w;
  } else if (align == "left") {
    x = page.left_edge;
  } else if (state.page_number_position == "bottom_center") {
    x = page.left_edge + std::max((page.text_width() - w) / 2.0f, 0.0f);
  } else {
    x = odd ? page.width - page.right_margin - w : page.left_edge;
  }
  draw_text_at(canvas, body_slot, face_italic, text, s, x, y);
  if (rule_enabled(tools.profile, true)) draw_header_rule(canvas, page, y - 2.0f);
  if (tools.end_marked_content) tools.end_marked_content();
}

void draw_folio(LayoutCanvas& canvas, const FinishingPage& page, const PageFinishing& state,
                const FinishingTools& tools) {
  const std::string number = folio_text(state, tools.profile);
  if (number.empty()) return;
  if (tools.begin_marked_content) tools.begin_marked_content("@folio");
  const bool odd = state.page_number % 2 == 1;
  const float s = 0.8f * tools.profile.typography.base_font_size_pt;
  const float em = s * mm_per_point;
  const float w = text_width_in_slot(canvas.table, furniture_slot, face_regular, number, s);
  const std::string& position = state.page_number_position;
  float x;
  if (position == "top_outside" || position == "bottom_outside") {
    x = odd ? page.width - page.right_margin - w : page.left_edge;
  } else {
    x = page.left_edge + std::max((page.text_width() - w) / 2.0f, 0.0f);
  }
  const bool top = position == "top_outside";
  float y;
  if (top) {
    y = page.height - 0.25f * page.top_margin;
    if (page.bleed > 0)
      y = hold_between(y, page.height - page.bleed - 9.525f - 0.75f * em,
                       page.height - page.top_margin + 0.25f * em);
  } else {
    y = 0.5f * page.bottom_margin;
    if (page.bleed > 0)
      y = hold_between(y, page.bleed + 9.525f + 0.25f * em, page.bottom_margin - 0.75f * em);
  }
  draw_text_at(canvas, furniture_slot, face_regular, number, s, x, y);
  if (rule_enabled(tools.profile, false))
    draw_header_rule(canvas, page, top ? y - 4.0f : std::min(page.bottom_margin, y + 1.6f * em));
  if (tools.end_marked_content) tools.end_marked_content();
}

}  // namespace

std::string folio_text(const PageFinishing& state, const model::StyleProfile& profile) {
  if (state.body_counter_active) {
    if (state.body_counter == 0) return {};
    return format_number_for_script(
        state.body_counter,
        profile.page_furniture ? profile.page_furniture->page_number_numeral_system : std::nullopt);
  }
  if (state.front_matter_counter == 0) return {};
  return to_roman_lower(state.front_matter_counter);
}

void draw_header_rule(LayoutCanvas& canvas, const FinishingPage& page, float y) {
  draw_horizontal_rule(canvas, page.left_edge, page.width - page.right_margin, y, 0.4f, SpanColour{0, 0, 0});
}

void draw_page_footnotes(LayoutCanvas& canvas, const FinishingPage& page, PageFinishing& state,
                         const TextMeasurer& measurer, const std::vector<PageNote>& notes, float size_pt,
                         float line_height_multiplier) {
  std::size_t n = 0;
  for (const PageNote& note : notes) n += note.lines.size();
  if (n == 0) return;
  const float h = size_pt * mm_per_point * line_height_multiplier * state.line_spacing;
  const float first = page.bottom_margin + static_cast<float>(n) * h;
  // A full line above the first baseline (half a line below the block's top): at half a line the
  // rule runs through the ascenders of the first note at the usual line heights (a 10 pt note
  // at 1.2 has ascenders 2.6 mm tall and half a line of 2.1 mm).
  draw_horizontal_rule(canvas, page.left_edge, page.left_edge + page.text_width() / 3.0f, first + h, 0.4f,
                       canvas.text_colour);
  const TextSlot body{};
  state.baseline = first;
  for (const PageNote& note : notes) {
    for (const NoteLine& line : note.lines) {
      if (line.spans) {
        float x = page.left_edge;
        for (std::size_t j = 0; j < line.spans->size(); ++j) {
          draw_text_span(canvas, measurer, (*line.spans)[j], body, size_pt, x, state.baseline);
          x += span_advance(measurer, *line.spans, j, body, size_pt);
        }
      } else {
        draw_text_at(canvas, body_slot, face_regular, line.plain, size_pt, page.left_edge, state.baseline);
      }
      state.baseline -= h;
    }
  }
}

void draw_running_heads(LayoutCanvas& canvas, const FinishingPage& page, PageFinishing& state,
                        const FinishingTools& tools) {
  if (state.finished) return;
  state.finished = true;

  if (!state.pending_notes.empty()) {
    std::vector<PageNote> notes = std::move(state.pending_notes);
    state.pending_notes.clear();
    const float saved = state.baseline;
    draw_page_footnotes(canvas, page, state, tools.measurer, notes, state.note_size_pt,
                        state.line_height_multiplier);
    state.baseline = saved;
  }
  state.footnote_reserve = 0;

  draw_flipbook_frame(canvas, page, state, tools);
  if (state.shows_running_head && !state.running_head_suppressed)
    draw_running_head(canvas, page, state, tools);
  if (state.shows_folio) draw_folio(canvas, page, state, tools);
  if (tools.draw_front_decoration) tools.draw_front_decoration();
}

RgbBytes color_to_rgb_bytes(SpanColour colour) {
  auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
  };
  return {byte(colour.r), byte(colour.g), byte(colour.b)};
}

std::uint32_t flipbook_frame_index(std::uint32_t page_number) {
  return page_number == 0 ? 0 : ((page_number - 1) / 2) % 14;
}

bool page_shows_flipbook_frame(const PageFinishing& state) {
  if (!state.flipbook) return false;
  const auto& book = *state.flipbook;
  if (std::find(flipbook_presets.begin(), flipbook_presets.end(), book.preset) == flipbook_presets.end())
    return false;
  if (state.full_page_element) return false;
  if (book.hide_on_front_and_back_matter.value_or(false) && state.front_or_back_matter) return false;
  if (book.hide_on_chapter_openers.value_or(false) && state.opens_chapter) return false;
  const bool odd = state.page_number % 2 == 1;
  if (book.placement == "right") return odd;
  if (book.placement == "left") return !odd;
  return book.placement == "both";
}

std::vector<std::uint8_t> flatten_frame(const FramePicture& picture, RgbBytes background,
                                        std::uint32_t& width, std::uint32_t& height) {
  // Shrink to fit 256 × 256 (nearest sample; frames are small line drawings).
  const double scale = std::min({1.0, 256.0 / picture.width, 256.0 / picture.height});
  width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(picture.width * scale)));
  height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(picture.height * scale)));
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  const std::uint8_t bg[3] = {background.r, background.g, background.b};
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint32_t sy = std::min(picture.height - 1, static_cast<std::uint32_t>(row / scale));
    for (std::uint32_t col = 0; col < width; ++col) {
      const std::uint32_t sx = std::min(picture.width - 1, static_cast<std::uint32_t>(col / scale));
      const std::uint8_t* px = &picture.rgba[(std::size_t{sy} * picture.width + sx) * 4];
      const double a = px[3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const double v = std::round(bg[c] * (1 - a) + px[c] * a);
        rgb[(std::size_t{row} * width + col) * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
  return rgb;
}

}  // namespace sorvel::domain
