#include "src/domain/print/blocks/section_blocks.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/apparatus/node_runs.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/domain/print/blocks/block_presets.hpp"
#include "src/domain/print/blocks/cards/story_cards.hpp"
#include "src/domain/print/blocks/epigraph.hpp"
#include "src/domain/print/blocks/figures.hpp"
#include "src/domain/print/blocks/map_plates.hpp"
#include "src/domain/print/blocks/plain/story_like_blocks.hpp"
#include "src/domain/print/blocks/tables.hpp"
#include "src/domain/print/blocks/wrap/around_region.hpp"
#include "src/domain/print/blocks/wrap/page_design_wrap.hpp"
#include "src/domain/print/blocks/wrap/wrap_region.hpp"
#include "src/domain/print/cues/listening_cue.hpp"
#include "src/domain/print/headings/heading_text.hpp"
#include "src/domain/print/pictures/opener_pictures.hpp"
#include "src/domain/print/playlist/playlist_block.hpp"
#include "src/domain/print/symbols/scene_break_text.hpp"
#include "src/domain/story_blocks/story_palette.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

float em_mm(const Composition& composition, float em) {
  return em * composition.context->base_size_pt() * mm_per_pt;
}

namespace {

// What carries from one block to the next.
struct LoopState {
  bool after_break = true;  // the section start, a heading or a scene break: no indent
  bool drop_cap_pending = false;
  // A later line of a paragraph split at its hard line breaks: no indent.
  bool indent_suppressed = false;
  // The space below the block before, when it was a heading: a heading that follows takes only
  // the larger of that and its own space above.
  std::optional<float> heading_after_em;
};

// A block's own spacing in lines: to the nearest quarter, nothing under a quarter, at most 12
// (so that a stray value cannot empty a page); the fallback when the block sets none.
float own_spacing_em(const std::optional<float>& own, float fallback) {
  if (!own) return fallback;
  if (!std::isfinite(*own)) return 0;
  const float quarters = std::round(*own * 4) * 0.25f;
  return quarters >= 0.25f ? std::min(quarters, 12.0f) : 0;
}

void move_down(PdfWriterContext& context, float mm) {
  if (mm <= 0 || at_page_top(context)) return;
  context.cursor_y_mm -= mm;
  if (!line_fits(context, 0)) start_new_page(context);
}

// A manuscript heading in its level's heading style, kept with two lines of what follows; the
// space below it in em.
float draw_heading_block(Composition& composition, const model::Heading& heading,
                         const std::optional<float>& after_heading_em) {
  auto& context = *composition.context;
  const auto* rule = heading_rule_for(composition.style, heading.level);
  const float base = context.base_size_pt();
  const float size = heading_size_pt(rule, heading.level, base);
  const float before = own_spacing_em(heading.space_before_em, rule ? rule->spacing_before_em : 1.2f);
  const float after = own_spacing_em(heading.space_after_em, rule ? rule->spacing_after_em : 0.6f);
  std::string text = heading.text;
  if (text.empty() && heading.runs) {
    for (const auto& run : *heading.runs) text += run.text;
  }
  const float keep = context.line_height(size) + 2 * context.line_height(base) + em_mm(composition, before);
  if (!line_fits(context, keep)) start_new_page(context);
  move_down(context, em_mm(composition, std::max(0.0f, before - after_heading_em.value_or(0))));
  const std::string align = heading.text_align.value_or(rule && rule->text_align ? *rule->text_align : "left");
  draw_heading_text(context, text, heading.level, align, heading_slot_for_level(composition.style, heading.level));
  move_down(context, em_mm(composition, after));
  record_anchor_page(context, heading.id);
  return after;
}

Result<void> draw_scene_break(Composition& composition, const model::SceneBreak& scene_break) {
  auto& context = *composition.context;
  // A break of the variant "page" is a page break: it draws nothing and adds no space.
  if (scene_break.style_variant == std::optional<std::string>("page")) {
    if (!at_page_top(context)) start_new_page(context);
    return {};
  }
  float base = context.base_size_pt();
  std::string glyph =
      composition.style.scene_break_glyph.empty() ? "* * *" : composition.style.scene_break_glyph;
  move_down(context, em_mm(composition, own_spacing_em(scene_break.space_before_em, 0.6f)));
  // A scene break at the foot of a page would read as a page turn: it needs a body line after it.
  if (!line_fits(context, context.line_height(base) * 2)) start_new_page(context);
  auto ornament = draw_scene_break_ornament(composition, scene_break);
  if (!ornament) return make_error(ornament.error());
  if (!ornament.value()) draw_scene_break_text(context, glyph, base);
  move_down(context, em_mm(composition, own_spacing_em(scene_break.space_after_em, 0.6f)));
  return {};
}

ParagraphStyle body_style(Composition& composition, const std::optional<model::TextAlignment>& alignment) {
  const auto& typography = composition.style.typography;
  ParagraphStyle style;
  style.size_pt = composition.context->base_size_pt();
  auto align = alignment ? alignment : typography.body_alignment;
  if (align == model::TextAlignment::justify || !align) style.justify = true;
  if (align == model::TextAlignment::center) style.alignment = Alignment::centre;
  if (align == model::TextAlignment::right) style.alignment = Alignment::right;
  if (style.alignment != Alignment::left) style.justify = false;
  return style;
}

// The keep flags of the paragraph's type: its own overrides, else the book's rule of that name.
void apply_keep_rules(const model::Book& book, const std::optional<model::ParagraphLayout>& layout,
                      ParagraphStyle& style) {
  if (!layout || !layout->type) return;
  const auto& binding = *layout->type;
  const model::ProTypeRule* named = nullptr;
  if (binding.style) {
    auto found = book.pro_styles.find(*binding.style);
    if (found != book.pro_styles.end()) named = &found->second;
  }
  auto flag = [&](std::optional<bool> model::ProTypeRule::*field) {
    if (binding.overrides && ((*binding.overrides).*field)) return *((*binding.overrides).*field);
    return named && (named->*field) ? *(named->*field) : false;
  };
  style.keep_together = flag(&model::ProTypeRule::keep_together);
  style.keep_with_next = flag(&model::ProTypeRule::keep_with_next);
}

bool right_to_left(const model::Book& book, const model::Paragraph& paragraph) {
  if (paragraph.text_direction) return *paragraph.text_direction == "rtl";
  return book.metadata.writing_direction == std::optional<std::string>("rtl");
}

bool holds_line_feed(const std::vector<model::TextRun>& runs) {
  return std::any_of(runs.begin(), runs.end(),
                     [](const model::TextRun& run) { return run.text.find('\n') != std::string::npos; });
}

bool takes_drop_cap(const LoopState& state, const model::Paragraph& paragraph) {
  return state.drop_cap_pending &&
         model::utf::character_count(model::utf::trim(joined_text(paragraph.runs))) > 10;
}

void draw_paragraph_block(Composition& composition, const model::Paragraph& paragraph, LoopState& state,
                          const BlockLoopOptions& options) {
  auto& context = *composition.context;
  auto style = body_style(composition, paragraph.alignment);
  const auto& typography = composition.style.typography;
  style.right_to_left = right_to_left(composition.book, paragraph);
  // Right-to-left text is set flush right unless the paragraph or the style aligns it.
  if (style.right_to_left && !paragraph.alignment && !typography.body_alignment) {
    style.alignment = Alignment::right;
    style.justify = false;
  }
  const bool body_font = face_for_slot(context, style.slot, d::face_regular) != nullptr;
  const bool drop_cap = takes_drop_cap(state, paragraph);
  // The paragraph takes the wrap region over: it flows beside it, or the region closes here.
  std::optional<TextWrapRegion> beside;
  if (wrap_region_open(context)) {
    // A drop capital needs the margin: it waits below a side region, but a centred one leaves
    // the paragraph set around it without one.
    const bool centre = context.wrap_region.side == WrapSide::centre;
    const bool flows = !options.centred && (centre || !drop_cap || style.right_to_left) && body_font &&
                       !holds_line_feed(paragraph.runs);
    if (flows) {
      beside = context.wrap_region;
      context.wrap_region.side = WrapSide::none;
    } else {
      close_wrap_region(context);
    }
  }
  const auto& first_look = composition.style.first_paragraph_style;
  bool no_indent = state.indent_suppressed || options.first_line_indent_disabled || options.centred ||
                   (state.after_break && typography.drop_first_line_indent_after_heading) ||
                   (state.after_break && options.first_paragraph_look && first_look && first_look->no_indent) ||
                   style.alignment != Alignment::left;
  if (options.centred) {
    style.alignment = Alignment::centre;
    style.justify = false;
  }
  if (options.ragged) {
    style.alignment = Alignment::left;
    style.justify = false;
    no_indent = true;
  }
  style.size_pt *= options.size_scale;
  if (!no_indent) style.first_line_indent_mm = em_mm(composition, typography.first_line_indent_em);
  if (options.hanging_indent_em > 0) {
    style.left_indent_mm = em_mm(composition, options.hanging_indent_em);
    style.first_line_indent_mm = -style.left_indent_mm;
  }
  apply_keep_rules(composition.book, paragraph.pro_layout, style);
  move_down(context, em_mm(composition, own_spacing_em(paragraph.space_before_em, 0)));
  // The space before may have turned the page and left the region behind.
  if (beside && beside->page != context.page_count) beside.reset();
  record_anchor_page(context, paragraph.id);
  auto services = composition.paragraph_services();
  bool drawn = false;
  if (drop_cap) {
    state.drop_cap_pending = false;
    // A right-to-left paragraph never opens with a drop capital.
    if (!style.right_to_left && !beside)
      drawn = place_drop_cap_paragraph(context, services, paragraph.runs, style, paragraph.pro_layout);
  }
  // A paragraph that cannot flow beside the region (small capitals, centred or flush right)
  // starts below it.
  const auto below_region = [&]() {
    if (beside && beside->page == context.page_count)
      context.cursor_y_mm = std::min(context.cursor_y_mm, beside->clear_line);
    beside.reset();
  };
  if (!drawn && state.after_break && options.first_paragraph_look && composition.style.first_paragraph_style) {
    // The first paragraph after a heading or break, as the profile sets it.
    const auto& first = *composition.style.first_paragraph_style;
    style.capitals_first_line = first.all_caps_first_line;
    if (first.small_caps && !options.centred && face_for_slot(context, style.slot, d::face_regular)) {
      below_region();
      std::vector<model::TextRun> runs = paragraph.runs;
      for (auto& run : runs) run.small_caps = true;
      style.justify = false;
      place_paragraph(context, services, runs, style);
      drawn = true;
    }
  }
  if (!drawn && beside && beside->side == WrapSide::centre) {
    if (style.alignment == Alignment::left) {
      draw_paragraph_around_region(context, services, paragraph.runs, style, *beside);
      beside.reset();
      drawn = true;
    } else {
      below_region();
    }
  }
  if (!drawn) {
    style.beside = beside;
    place_paragraph(context, services, paragraph.runs, style);
  }
  // Text still stands beside the picture: the next paragraph flows on beside it.
  if (beside && beside->page == context.page_count && context.cursor_y_mm > beside->clear_line)
    context.wrap_region = *beside;
  else
    below_region();
  move_down(context, em_mm(composition, own_spacing_em(paragraph.space_after_em, typography.paragraph_spacing_em)));
  state.after_break = false;
}

void draw_quote(Composition& composition, const std::vector<model::TextRun>& runs,
                const std::optional<std::string>& attribution) {
  auto& context = *composition.context;
  const BlockPreset preset = block_style_preset(BlockFamily::quote, &composition.style).preset;
  auto style = body_style(composition, std::nullopt);
  style.left_indent_mm = style.right_indent_mm = em_mm(composition, 2);
  style.left_indent_mm += em_mm(composition, preset.inset_em);
  style.size_pt *= 0.95f * preset.size_factor;
  if (preset.italic) style.base_face = d::face_italic;
  move_down(context, em_mm(composition, 0.5f));
  auto services = composition.paragraph_services();
  place_paragraph(context, services, runs, style);
  if (attribution && !model::utf::is_blank(*attribution)) {
    draw_aligned_line(context, "\u2014 " + *attribution, style.size_pt, d::face_italic, {}, Alignment::right);
  }
  move_down(context, em_mm(composition, 0.5f));
}

void draw_list(Composition& composition, const model::ListBlock& list) {
  auto& context = *composition.context;
  bool ordered = list.list_type == "ordered" || list.list_type == "numbered";
  std::uint32_t number = 0;
  move_down(context, em_mm(composition, 0.3f));
  for (const auto& item : list.items) {
    auto style = body_style(composition, model::TextAlignment::left);
    std::uint32_t depth = item.depth.value_or(0);
    style.left_indent_mm = em_mm(composition, 1.5f * static_cast<float>(depth + 1));
    std::vector<model::TextRun> runs;
    model::TextRun marker;
    marker.text = ordered ? std::to_string(++number) + ". " : "\u2022 ";
    runs.push_back(marker);
    runs.insert(runs.end(), item.runs.begin(), item.runs.end());
    auto services = composition.paragraph_services();
    place_paragraph(context, services, runs, style);
  }
  move_down(context, em_mm(composition, 0.3f));
}

void queue_footnote(Composition& composition, const model::FootnoteNode& note) {
  auto& context = *composition.context;
  float height = note_height(context, note.content);
  if (!line_fits(context, height) && !at_page_top(context)) start_new_page(context);
  queue_note(context, note.id, note.marker, note.content);
  composition.note_pages.emplace(note.id, context.page_count);
}

// A paragraph, verse or song with a line spacing of its own sets its lines at that spacing (to
// the nearest 0.05, within 0.9 to 2.5) in place of the style's; every other block at the style's.
float block_leading_scale(const Composition& composition, const model::ContentNode& node) {
  std::optional<float> own;
  if (const auto* p = std::get_if<model::Paragraph>(&node)) own = p->line_height_multiplier;
  if (const auto* v = std::get_if<model::VerseBlock>(&node)) own = v->line_height_multiplier;
  if (const auto* s = std::get_if<model::SongBlock>(&node)) own = s->line_height_multiplier;
  const float style = composition.style.typography.line_height_multiplier;
  if (!own || !(*own > 0) || !std::isfinite(*own) || !(style > 0) || !std::isfinite(style)) return 1.0f;
  const float stepped = std::round(std::round(*own / 0.05f) * 0.05f * 100.0f) / 100.0f;
  return std::clamp(stepped, 0.9f, 2.5f) / style;
}

Result<void> draw_block(Composition& composition, const model::ContentNode& node, LoopState& state,
                        const BlockLoopOptions& options);

// The runs without the white space (line breaks, zero-width spaces and byte-order marks
// included) at the start of their joined text; runs holding nothing else are dropped.
std::vector<model::TextRun> runs_trimmed_start(const std::vector<model::TextRun>& runs) {
  std::vector<model::TextRun> out;
  bool trimming = true;
  for (const auto& run : runs) {
    if (!trimming) {
      out.push_back(run);
      continue;
    }
    std::size_t i = 0, start = 0;
    while (i < run.text.size()) {
      const char32_t c = model::utf::next(run.text, i);
      if (!model::utf::is_white_space(c) && c != 0xFEFF && c != 0x200B) break;
      start = i;
    }
    if (start == run.text.size()) continue;
    out.push_back(run);
    out.back().text.erase(0, start);
    trimming = false;
  }
  return out;
}

// A paragraph with hard line breaks is set as one paragraph per line (ids "-seg" and the line's
// number), standing as lines of one: only the first may open with a drop capital or take the
// first paragraph's look, the later ones are not indented, and the paragraph's spacing follows
// the last. A line left empty leaves a line of space.
Result<void> draw_paragraph_segments(Composition& composition, const model::Paragraph& paragraph,
                                     LoopState& state, const BlockLoopOptions& options) {
  auto& context = *composition.context;
  close_wrap_region(context);
  // The paragraph's own space before comes first, so that its id falls on the page it opens.
  move_down(context, em_mm(composition, own_spacing_em(paragraph.space_before_em, 0)));
  record_anchor_page(context, paragraph.id);
  const bool drop_cap = takes_drop_cap(state, paragraph);
  auto runs = paragraph.runs;
  // The initial is the paragraph's first letter, whichever line the white space ahead of it ends.
  if (drop_cap) runs = runs_trimmed_start(runs);
  const auto lines = d::split_text_lines(runs);
  const float line = context.line_height(context.base_size_pt() * options.size_scale);
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const bool last = j + 1 == lines.size();
    if (lines[j].empty()) {
      ensure_line_room(context, line);
      context.cursor_y_mm -= line;
      if (last)
        move_down(context, em_mm(composition, own_spacing_em(paragraph.space_after_em, composition.style.typography.paragraph_spacing_em)));
      continue;
    }
    model::Paragraph segment;
    segment.id = paragraph.id + "-seg" + std::to_string(j);
    segment.runs = lines[j];
    segment.text_direction = paragraph.text_direction;
    segment.alignment = paragraph.alignment;
    segment.line_height_multiplier = paragraph.line_height_multiplier;
    if (j == 0) segment.pro_layout = paragraph.pro_layout;
    // Paragraph spacing only after the last line.
    segment.space_after_em = last ? paragraph.space_after_em : std::optional<float>(0.0f);
    LoopState switches;
    switches.after_break = j == 0 && state.after_break;
    switches.drop_cap_pending = j == 0 && drop_cap;
    switches.indent_suppressed = j > 0 || state.indent_suppressed;
    auto drawn = draw_block(composition, model::ContentNode(segment), switches, options);
    if (!drawn) return drawn;
  }
  if (drop_cap) state.drop_cap_pending = false;
  state.after_break = false;
  return {};
}

Result<void> draw_block(Composition& composition, const model::ContentNode& node, LoopState& state,
                        const BlockLoopOptions& options) {
  auto& context = *composition.context;
  Result<void> drawn{};
  const float kept_scale = context.line_scale;
  context.line_scale = block_leading_scale(composition, node);
  // Notes take no place in the flow; every other block keeps clear of the page's wrapping frames.
  const bool in_flow =
      !std::holds_alternative<model::FootnoteNode>(node) && !std::holds_alternative<model::EndnoteNode>(node);
  if (in_flow) {
    const float size =
        context.base_size_pt() * (std::holds_alternative<model::Paragraph>(node) ? options.size_scale : 1.0f);
    keep_clear_of_page_design_items(context, estimated_block_height(context, node, size),
                                    context.line_height(size));
  }
  // Only paragraphs flow on beside a wrapped picture or frame.
  if (options.centred || (in_flow && !std::holds_alternative<model::Paragraph>(node)))
    close_wrap_region(context);
  std::visit(
      [&](const auto& block) {
        using T = std::decay_t<decltype(block)>;
        if constexpr (std::is_same_v<T, model::Paragraph>) {
          if (holds_line_feed(block.runs))
            drawn = draw_paragraph_segments(composition, block, state, options);
          else
            draw_paragraph_block(composition, block, state, options);
        } else if constexpr (std::is_same_v<T, model::Heading>) {
          const float after = draw_heading_block(composition, block, state.heading_after_em);
          state.after_break = true;
          state.heading_after_em = after;
        } else if constexpr (std::is_same_v<T, model::SceneBreak>) {
          drawn = draw_scene_break(composition, block);
          state.after_break = true;
        } else if constexpr (std::is_same_v<T, model::BlockQuote>) {
          draw_quote(composition, block.runs, block.attribution);
          state.after_break = false;
        } else if constexpr (std::is_same_v<T, model::EpigraphBlock>) {
          draw_epigraph(composition, block);
          state.after_break = false;
        } else if constexpr (std::is_same_v<T, model::ListBlock>) {
          draw_list(composition, block);
        } else if constexpr (std::is_same_v<T, model::TableBlock>) {
          draw_table(composition, block);
        } else if constexpr (std::is_same_v<T, model::ImageNode>) {
          drawn = draw_figure(composition, block, options.centred);
        } else if constexpr (std::is_same_v<T, model::MapNode>) {
          drawn = draw_map_plate(composition, block);
        } else if constexpr (std::is_same_v<T, model::FootnoteNode>) {
          queue_footnote(composition, block);
        } else if constexpr (std::is_same_v<T, model::EndnoteNode>) {
          // Printed where the export gathered it: at its section's end or in the book's notes.
        } else if constexpr (std::is_same_v<T, model::PlaylistBlock>) {
          drawn = draw_playlist_pdf(composition, block, context.base_size_pt());
          state.after_break = false;
        } else if constexpr (std::is_same_v<T, model::ListeningCueBlock>) {
          drawn = draw_listening_cue(composition, block, context.base_size_pt());
        } else {
          // Blocks the style does not draw styled take their plain form where they have one.
          if (domain::block_uses_styled_presentation(node, composition.style.story_blocks) ||
              !draw_plain_story_block(composition, node))
            drawn = draw_story_card(composition, node);
          state.after_break = false;
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
  context.line_scale = kept_scale;
  if (!std::holds_alternative<model::Heading>(node)) state.heading_after_em.reset();
  if (!drawn) return drawn;
  // Marks the lines did not place (headings, cards, notes) fall on the page the block ends on.
  domain::apparatus::for_each_text_run(node, [&](const model::TextRun& run) {
    if (run.index_ref) record_index_mark(context, *run.index_ref);
  });
  return {};
}

}  // namespace

Result<void> draw_section_blocks(Composition& composition, const std::vector<model::ContentNode>& nodes,
                                 const BlockLoopOptions& options) {
  LoopState state;
  state.drop_cap_pending = options.drop_cap;
  auto& context = *composition.context;
  for (const auto& node : nodes) {
    if (composition.superseded && composition.superseded->load())
      return make_error("Print update superseded");
    auto drawn = draw_block(composition, node, state, options);
    if (!drawn) return drawn;
  }
  close_wrap_region(context);
  return {};
}

}  // namespace sorvel::print
