#include "src/export/print/blocks/section_blocks.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/apparatus/node_runs.hpp"
#include "src/domain/layout/drawing/plan_drawing.hpp"
#include "src/domain/layout/estimate/content_height.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/domain/layout/headings/heading_height.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/story_blocks/story_palette.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/epub/text/paragraph_flags.hpp"
#include "src/export/print/blocks/block_presets.hpp"
#include "src/export/print/blocks/cards/story_cards.hpp"
#include "src/export/print/blocks/cards/styled_story_block.hpp"
#include "src/export/print/blocks/epigraph.hpp"
#include "src/export/print/blocks/figures.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/map_plates.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_request.hpp"
#include "src/export/print/blocks/plain/story_like_blocks.hpp"
#include "src/export/print/blocks/plain/verse_and_notes.hpp"
#include "src/export/print/blocks/tables.hpp"
#include "src/export/print/blocks/wrap/around_region.hpp"
#include "src/export/print/blocks/wrap/page_design_wrap.hpp"
#include "src/export/print/blocks/wrap/wrap_region.hpp"
#include "src/export/print/context/writer_page_flow.hpp"
#include "src/export/print/cues/listening_cue.hpp"
#include "src/export/print/elements/named_element.hpp"
#include "src/export/print/furniture/page_objects.hpp"
#include "src/export/print/headings/heading_block_height.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/playlist/playlist_block.hpp"
#include "src/export/print/symbols/scene_break_text.hpp"
#include "src/fonts/shaping/drop_cap_initial.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

float em_mm(const Composition& composition, float em) {
  return em * composition.context->base_size_pt() * mm_per_pt;
}

float spacing_b_mm(const Composition& composition, float multiple) {
  return multiple * composition.context->profile_base_size_pt() * mm_per_pt;
}

namespace {

bool is_page_break(const model::SceneBreak& scene_break) {
  return scene_break.style_variant == std::optional<std::string>("page");
}

// A block's own spacing in lines of the base size: to the nearest quarter, nothing under a
// quarter, at most 12 (so that a stray value cannot empty a page).
std::optional<float> own_spacing_lines(const std::optional<float>& own) {
  if (!own || !std::isfinite(*own)) return std::nullopt;
  const float quarters = std::round(*own * 4) * 0.25f;
  if (!(quarters >= 0.25f)) return std::nullopt;
  return std::min(quarters, 12.0f);
}

// The own space above and below a block of the kinds that carry one.
std::pair<std::optional<float>, std::optional<float>> own_spacings(const model::ContentNode& node) {
  return std::visit(
      [](const auto& block) -> std::pair<std::optional<float>, std::optional<float>> {
        using T = std::decay_t<decltype(block)>;
        if constexpr (std::is_same_v<T, model::StoryDocumentBlock> || std::is_same_v<T, model::Paragraph> ||
                      std::is_same_v<T, model::Heading> || std::is_same_v<T, model::SceneBreak> ||
                      std::is_same_v<T, model::ImageNode> || std::is_same_v<T, model::SocialPostBlock>)
          return {own_spacing_lines(block.space_before_em), own_spacing_lines(block.space_after_em)};
        else
          return {};
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

// One line of the size at the style's own line spacing (Large Print's 1.7 not applied), as the
// keep tests of a scene break's room and an endnote's lines measure it.
float style_line_mm(const Composition& composition, float size_pt) {
  const auto& context = *composition.context;
  const float multiplier = composition.style.typography.line_height_multiplier;
  return multiplier > 0 && std::isfinite(multiplier) ? mm_per_pt * size_pt * multiplier * context.line_scale
                                                     : context.line_height(size_pt);
}

// Space a block keeps below it: the cursor moves, and what is drawn next turns the page where
// it must.
// A composition set up without a project folder (a measuring test) reads its pictures from none.
const std::filesystem::path& no_project_folder() {
  static const std::filesystem::path none;
  return none;
}

void lower_cursor(PdfWriterContext& context, float mm) {
  if (mm > 0) context.cursor_y_mm -= mm;
}

// Below a paragraph: the style's paragraph spacing, wherever the cursor stands. It only lowers
// the cursor: spacing that runs past the foot starts no page, the next line that needs room does.
// (The paragraph's own space above and below is the block loop's, as for every block that
// carries one.)
float paragraph_spacing_mm(const Composition& composition) {
  const float style_em = composition.style.typography.paragraph_spacing_em;
  return style_em > 0 && std::isfinite(style_em) ? spacing_b_mm(composition, style_em) : 0.0f;
}

void move_below_paragraph(Composition& composition) {
  lower_cursor(*composition.context, paragraph_spacing_mm(composition));
}

// A manuscript heading in its level's heading style, kept with two body lines of what follows.
// The heading drawing itself keeps half a base size above and a quarter below; the level's
// spacing is what stands between the heading and its neighbours.
void draw_heading_block(Composition& composition, const model::Heading& heading, bool centred) {
  auto& context = *composition.context;
  const auto* rule = heading_rule_for(composition.style, heading.level);
  const float base = context.base_size_pt();
  // The heading drawing moves by the profile's base size (not Large Print's body size).
  const float base_mm = context.profile_base_size_pt() * mm_per_pt;
  const auto [space_before, space_after] = heading_block_spacing(context, heading.level);
  std::string text = heading.text;
  if (text.empty() && heading.runs) {
    for (const auto& run : *heading.runs) text += run.text;
  }
  if (!centred && !at_page_top(context)) {
    // The heading and two lines of what follows stand on one page.
    const float needed = heading_block_height(context, heading.level, text) + 2 * context.line_height(base);
    if (!line_fits(context, needed)) start_new_page(context);
  }
  context.cursor_y_mm -= space_before - 0.5f * base_mm;
  const std::string align(d::heading_alignment(rule, &heading).value_or("center"));
  // Set from its runs while they can be trusted (in the level's slot and size, every span bold,
  // a centred line in the middle of the page's width); else the plain text in the level's face.
  if (d::heading_runs_match_text(heading)) {
    WriterPageFlow flow(context);
    d::draw_heading_runs(flow, composition.paragraph_services().layout.measurer, composition.style,
                         heading.level, model::effective_text_runs(heading.text, heading.runs), align);
  } else {
    draw_heading(context, text, heading.level, align);
  }
  context.cursor_y_mm -= space_after - 0.25f * base_mm;
  record_anchor_page(context, heading.id);
}

// The mark a scene break shows: its variant whenever it has one (a break of the variant "page"
// never gets here), else the style's.
std::string scene_break_glyph(const model::StyleProfile& style, const model::SceneBreak& scene_break) {
  return scene_break.style_variant ? *scene_break.style_variant : style.scene_break_glyph;
}

void draw_scene_break(Composition& composition, const model::SceneBreak& scene_break, bool centred) {
  auto& context = *composition.context;
  // A break of the variant "page" is a page break: it draws nothing and adds no space.
  if (is_page_break(scene_break)) {
    if (!at_page_top(context)) start_new_page(context);
    return;
  }
  float base = context.base_size_pt();
  const std::string glyph = scene_break_glyph(composition.style, scene_break);
  // A scene break at the foot of a page would read as a page turn: it needs a body line after
  // it. Tested before the space above, which a new page then leaves out.
  const bool body_font = face_for_slot(context, d::TextSlot{}, d::face_regular) != nullptr;
  if (!centred && body_font && !at_page_top(context) &&
      !line_fits(context,
                 context.line_height(base) + spacing_b_mm(composition, 1) + style_line_mm(composition, base)))
    start_new_page(context);
  lower_cursor(context, spacing_b_mm(composition, 0.5f));
  // An ornament that cannot be drawn leaves the mark in its place; the export goes on.
  if (!draw_scene_break_ornament(context, composition.book, composition.pictures.project(), scene_break,
                                 base))
    draw_scene_break_text(context, glyph, base);
  lower_cursor(context, spacing_b_mm(composition, 0.5f));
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

// Only the paragraph the section chose opens with a drop capital, and only where its style
// wants them; its own layout may refuse it (fewer than two lines) or set its depth, but never
// gives one elsewhere. The paragraph needs an initial too.
bool takes_drop_cap(const BlockDrawSwitches& switches, const model::Paragraph& paragraph) {
  const bool refused = paragraph.pro_layout && paragraph.pro_layout->drop_cap_lines &&
                       *paragraph.pro_layout->drop_cap_lines < 2;
  return switches.drop_cap_candidate && !refused &&
         !fonts::drop_cap_initial(joined_text(paragraph.runs)).empty();
}

void draw_paragraph_block(Composition& composition, const model::Paragraph& paragraph,
                          const BlockDrawSwitches& switches, const GeneratedListLook& list) {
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
  // Lines counted in characters have no widths to spread: without a body font they stand flush
  // left, however the paragraph is aligned to justify.
  if (!body_font) style.justify = false;
  const bool drop_cap = takes_drop_cap(switches, paragraph);
  // The paragraph takes the wrap region over: it flows beside it, or the region closes here.
  std::optional<TextWrapRegion> beside;
  if (wrap_region_open(context)) {
    // A drop capital needs the margin: it waits below a side region, but a centred one leaves
    // the paragraph set around it without one.
    const bool centre = context.text_wrap_region.side == WrapSide::centre;
    const bool flows = !switches.centered && (centre || !drop_cap || style.right_to_left) && body_font &&
                       !holds_line_feed(paragraph.runs);
    if (flows) {
      beside = context.text_wrap_region;
      context.text_wrap_region.side = WrapSide::none;
    } else {
      close_wrap_region(context);
    }
  }
  // A paragraph's own first-line indent holds even where the section would leave it out.
  const float* own_indent = paragraph.pro_layout && paragraph.pro_layout->first_line_indent_em
                                ? &*paragraph.pro_layout->first_line_indent_em
                                : nullptr;
  // A centred or flush-right paragraph keeps its indent, in a centred section too: its first
  // line is broken the narrower and still stands in the middle of the whole measure.
  bool no_indent = switches.suppress_indent && !own_indent;
  if (switches.centered) {
    style.alignment = Alignment::centre;
    style.justify = false;
    style.centred_block = true;
  }
  if (list.flush_left) {
    style.alignment = Alignment::left;
    style.justify = false;
    no_indent = true;
  }
  style.size_pt *= list.size_scale;
  style.advance_factor = runs_advance_factor(paragraph.runs, style.size_pt);
  style.plan_breaks = true;
  // A drop capital's paragraph set as plain lines keeps the simple rule, and a paragraph without
  // a body font to measure it the fit rule alone; every other is planned.
  style.simple_breaks = (drop_cap && !style.right_to_left) || !body_font;
  style.relax_breaks = switches.relax_breaks;
  if (switches.reserve_following) {
    // The break's space before, its line and a body line after it.
    const float break_line = style_line_mm(composition, style.size_pt);
    style.reserve_after_mm = spacing_b_mm(composition, 1) + break_line + context.line_height(style.size_pt);
  }
  if (!no_indent) {
    const float em = own_indent ? *own_indent : typography.first_line_indent_em;
    style.first_line_indent_mm =
        style.size_pt * (std::isfinite(em) ? std::clamp(em, 0.0f, 8.0f) : 0.0f) * mm_per_pt;
  }
  if (list.hanging_indent_em > 0) {
    style.left_indent_mm = em_mm(composition, list.hanging_indent_em);
    style.first_line_indent_mm = -style.left_indent_mm;
  }
  // An index sub-entry opens with an em space, which the start of a line would swallow: it is
  // set in by an em instead, under its term.
  if (list.flush_left && !paragraph.runs.empty() && paragraph.runs.front().text.starts_with("\u2003"))
    style.left_indent_mm = em_mm(composition, 1);
  apply_keep_rules(composition.book, paragraph.pro_layout, style);
  // Recorded with its first line, on the page the keep rules send it to.
  anchor_at_next_line(context, paragraph.id);
  auto services = composition.paragraph_services();
  bool drawn = false;
  // A right-to-left paragraph never opens with a drop capital.
  const bool drop_cap_applies = drop_cap && !style.right_to_left;
  // A drop capital's paragraph starts at its first visible character, also when the capital is
  // not drawn after all; set around a centre region it keeps its text as it stands.
  const bool trimmed = drop_cap_applies && !beside;
  const std::vector<model::TextRun> trimmed_runs =
      trimmed ? fonts::runs_trimmed_start(paragraph.runs) : std::vector<model::TextRun>{};
  const std::vector<model::TextRun>& runs = trimmed ? trimmed_runs : paragraph.runs;
  // Without a body font the capital is set plainly in the standard face, whatever font the
  // style names for it.
  if (drop_cap_applies && !beside)
    drawn = body_font ? draw_drop_cap_paragraph(context, services, runs, style, paragraph.pro_layout,
                                                paragraph.alignment)
                      : place_plain_drop_cap_paragraph(context, services, runs, style, paragraph.pro_layout);
  // A paragraph that cannot flow beside the region (small capitals, centred or flush right)
  // starts below it.
  const auto below_region = [&]() {
    if (beside && beside->page == context.page_count)
      context.cursor_y_mm = std::min(context.cursor_y_mm, beside->clear_line);
    beside.reset();
  };
  // The first paragraph after a heading or break, as the profile sets it; a paragraph meant
  // to open with a drop capital keeps its plain look even when the capital is not drawn.
  if (!drawn && !drop_cap_applies && switches.first_paragraph && composition.style.first_paragraph_style) {
    const auto& first = *composition.style.first_paragraph_style;
    style.capitals_first_line = first.all_caps_first_line;
    if (first.small_caps && !switches.centered && face_for_slot(context, style.slot, d::face_regular)) {
      below_region();
      // The runs as they stand: the small-capitals filler sets the unmarked words in small
      // capitals, and an underlined or code word keeps its own look.
      style.justify = false;
      style.small_caps = true;
      draw_paragraph(context, services, runs, style);
      drawn = true;
    }
  }
  if (!drawn && beside && beside->side == WrapSide::centre) {
    if (style.alignment == Alignment::left) {
      draw_paragraph_around_region(context, services, runs, style, *beside);
      beside.reset();
      drawn = true;
    } else {
      below_region();
    }
  }
  if (!drawn) {
    style.beside = beside;
    draw_paragraph(context, services, runs, style);
  }
  // A paragraph that set no line (an empty one) stands where the cursor went.
  record_waiting_anchors(context);
  // Text still stands beside the picture: the next paragraph flows on beside it.
  if (beside && beside->page == context.page_count && context.cursor_y_mm > beside->clear_line)
    context.text_wrap_region = *beside;
  else
    below_region();
  move_below_paragraph(composition);
}

// A quotation on a narrower measure, indented by two spaces, in italic at the block's size, its
// attribution below at the left. (The style's quote preset names a look for the e-book; every
// preset of the family sets the print alike.)
void draw_quote(Composition& composition, const std::vector<model::TextRun>& runs,
                const std::optional<std::string>& attribution, float size_pt, bool centered) {
  auto& context = *composition.context;
  const float width = context.content_width_mm();
  ParagraphRequest request = block_paragraph_request(context, runs, size_pt);
  request.indent_text = "  ";
  request.lead_face = d::face_italic;
  request.face = d::face_italic;
  request.measure_mm = 0.85f * width;
  // Counted in characters, a line holds 0.85 of a full line's, ten at least.
  request.line_length_estimate = std::max<std::uint64_t>(
      10, static_cast<std::uint64_t>(0.85f * static_cast<float>(characters_per_line(width, size_pt))));
  draw_paragraph_request(composition, request, centered);
  if (attribution)
    draw_aligned_line(context, "  \u2014 " + *attribution, 0.9f * size_pt, d::face_italic, {}, Alignment::left);
  lower_cursor(context, spacing_b_mm(composition, 0.5f));
}

// A list's items follow the text above and each other without space between them; half a base
// size parts the list from what follows. Only a list of the type "numbered" is numbered in print
// (an "ordered" one too in other exports, but not here); an item's depth is not shown.
void draw_list(Composition& composition, const model::ListBlock& list, bool centered) {
  auto& context = *composition.context;
  const bool numbered = list.list_type == "numbered";
  std::uint32_t number = 0;
  for (const auto& item : list.items) {
    ParagraphRequest request = block_paragraph_request(context, item.runs, context.base_size_pt());
    request.first_line_marker = numbered ? std::to_string(++number) + ". " : "\u2022 ";
    // Without a body font the item's lines are counted in characters, the marker's bytes taken
    // off the line.
    const std::uint64_t per_line = request.line_length_estimate;
    const std::uint64_t marker_bytes = request.first_line_marker.size();
    request.line_length_estimate = std::max<std::uint64_t>(10, per_line > marker_bytes ? per_line - marker_bytes : 0);
    draw_paragraph_request(composition, request, centered);
  }
  lower_cursor(context, spacing_b_mm(composition, 0.5f));
}

// A footnote node whose note a calling line has already queued for a page foot draws nothing;
// any other (a note nothing calls, or one met before its call) is set where it stands: its
// marker in brackets and its text at 0.85 of the size, with no space around it.
void draw_footnote_node(Composition& composition, const model::FootnoteNode& note, bool centered) {
  auto& context = *composition.context;
  composition.note_pages.emplace(note.id, context.page_count);
  if (context.placed_note_ids.count(note.id)) return;
  const float size = context.base_size_pt();
  ParagraphRequest request = block_paragraph_request(context, note.content, size);
  request.first_line_marker = "[" + note.marker + "] ";
  request.size_pt = 0.85f * size;
  draw_paragraph_request(composition, request, centered);
}

// A picture between the blocks, or wrapped with the text that follows flowing beside it (only
// where a body font measures that text line by line, and never among centred lines). One that
// cannot be drawn leaves a blank of eight sizes in its place; a wrapped one sets its own caption.
Result<void> draw_image_block(Composition& composition, const model::Book& book, const model::ImageNode& image,
                              const std::filesystem::path& project_folder, float size_pt, bool centered) {
  auto& context = *composition.context;
  ImageDrawRequest request{book, image, project_folder, d::image_display_kind(image.display_style), std::nullopt,
                           size_pt};
  if (!centered && face_for_slot(context, d::TextSlot{}, d::face_regular)) request.wrap_side = image_wrap_side(image);
  auto drawn = draw_image_node(composition, request);
  if (!drawn) return make_error(drawn.error());
  if (!drawn.value()) {
    const float blank = 8 * size_pt * mm_per_pt;
    if (!line_fits(context, blank) && !at_page_top(context)) start_new_page(context);
    context.cursor_y_mm -= blank;
  }
  if (request.wrap_opened) return {};
  if (image.caption && !image.caption->empty()) {
    const float caption_size = 0.85f * size_pt;
    context.cursor_y_mm -= context.line_height(caption_size);
    draw_wrapped_aligned_text(context, *image.caption, caption_size,
                              d::caption_style_not_normal(image) ? d::face_italic : d::face_regular, {},
                              alignment_word(image_align(image).value_or(Alignment::centre)));
  }
  lower_cursor(context, spacing_b_mm(composition, 0.5f));
  return {};
}

// An endnote met in the flow prints its marker where it stands, at 0.85 of the size, flush left
// and kept together like a paragraph's lines; its text is printed once, where the export
// gathered the notes (the section's end or the book's notes). Without a body font the marker
// breaks where a line of the block's own size would; the lines are kept together at the style's
// line spacing, also under Large Print. An empty marker prints nothing and moves nothing.
void draw_endnote_node(Composition& composition, const model::EndnoteNode& note, bool centred) {
  auto& context = *composition.context;
  const float block_size = context.base_size_pt();
  const float size = 0.85f * block_size;
  const float width = context.content_width_mm();
  const std::vector<std::string> lines =
      wrap_text_to_lines(context, note.marker, characters_per_line(width, block_size), width, size);
  keep_paragraph_lines_together(context, lines.size(), style_line_mm(composition, size), centred);
  for (const auto& line : lines) draw_aligned_line(context, line, size, d::face_regular, {}, Alignment::left);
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

// A paragraph with hard line breaks is set as one paragraph per line (ids "-seg" and the line's
// number), standing as lines of one: only the first may open with a drop capital or take the
// first paragraph's look, the later ones are not indented, and the paragraph's spacing is taken
// back after every line but the last. A line left empty leaves a line of space. Each line's
// breaks are planned as those of a paragraph, when it comes.
Result<void> draw_paragraph_segments(Composition& composition, const model::Paragraph& paragraph,
                                     float size_pt, const BlockDrawSwitches& switches,
                                     const GeneratedListLook& list, const model::Book& book,
                                     const std::filesystem::path& project_folder) {
  auto& context = *composition.context;
  close_wrap_region(context);
  // A right-to-left paragraph never opens with a drop capital, so it keeps its leading lines.
  const bool drop_cap = takes_drop_cap(switches, paragraph) && !right_to_left(composition.book, paragraph);
  auto runs = paragraph.runs;
  // The initial is the paragraph's first letter, whichever line the white space ahead of it ends.
  if (drop_cap) runs = fonts::runs_trimmed_start(runs);
  const auto lines = d::split_text_lines(runs);
  const float line = context.line_height(context.base_size_pt() * list.size_scale);
  const float spacing = paragraph_spacing_mm(composition);
  anchor_at_next_line(context, paragraph.id);
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const bool last = j + 1 == lines.size();
    if (lines[j].empty()) {
      ensure_line_room(context, line);
      record_waiting_anchors(context);
      context.cursor_y_mm -= line;
      if (last) move_below_paragraph(composition);
      continue;
    }
    model::Paragraph segment;
    segment.id = paragraph.id + "-seg" + std::to_string(j);
    segment.runs = lines[j];
    segment.text_direction = paragraph.text_direction;
    segment.alignment = paragraph.alignment;
    segment.line_height_multiplier = paragraph.line_height_multiplier;
    if (j == 0) segment.pro_layout = paragraph.pro_layout;
    BlockDrawSwitches line_switches = switches;
    line_switches.drop_cap_candidate = j == 0 && drop_cap;
    line_switches.suppress_indent = j > 0 || switches.suppress_indent;
    line_switches.first_paragraph = j == 0 && switches.first_paragraph;
    line_switches.relax_breaks = j == 0 && switches.relax_breaks;
    line_switches.reserve_following = last && switches.reserve_following;
    auto drawn = render_manuscript_node(composition, model::ContentNode(segment), size_pt, line_switches,
                                        book, project_folder, list);
    if (!drawn) return drawn;
    // The lines stand as lines of one paragraph: the spacing below each is taken back, never
    // above the page's first line.
    if (!last && spacing > 0)
      context.cursor_y_mm =
          std::min(context.cursor_y_mm + spacing, context.page_height_mm - context.margin_top_mm);
  }
  record_waiting_anchors(context);
  return {};
}

// A block the page design sets in a box of its own: the box stands at the left margin where the
// flow has reached, on the next page when the rest of this one is too short for it (counting at
// most one text block's height), and the flow goes on below it.
void place_block_box(PdfWriterContext& context, const std::string& id, domain::PageTextFrame block) {
  const float h = block.height * context.page_height_mm;
  const float text_block = context.page_height_mm - context.margin_top_mm - context.margin_bottom_mm;
  if (context.margin_bottom_mm + context.note_reserve_mm > context.cursor_y_mm - std::min(h, text_block))
    start_new_page(context);
  block.x = context.margin_left_mm / context.page_width_mm;
  block.y = 1 - context.cursor_y_mm / context.page_height_mm;
  begin_marked_content(context, id);
  draw_styled_block_page(context, block);
  end_marked_content(context, id);
  if (context.editable_regions)
    context.editable_regions->push_back({id,
                                    true,
                                    {block.x, block.y, block.width, block.height},
                                    context.page_count,
                                    block.y,
                                    block.y + block.height});
  context.cursor_y_mm -= h;
}

// The share of each page from `first_page` on that a block drawn from `start_cursor` down to the
// cursor covers, its first line's height above the start included.
void record_block_pages(PdfWriterContext& context, const std::string& id, std::uint32_t first_page,
                        float start_cursor, float size_pt) {
  const auto share = [&](float y) { return std::clamp(1 - y / context.page_height_mm, 0.0f, 1.0f); };
  for (std::uint32_t page = first_page; page <= context.page_count; ++page) {
    const float top = page == first_page ? start_cursor + size_pt * mm_per_pt
                                         : context.page_height_mm - context.margin_top_mm;
    const float bottom = page == context.page_count ? context.cursor_y_mm : context.margin_bottom_mm;
    if (bottom < top)
      context.editable_regions->push_back({id, false, {0, 0, 0, 0}, page, share(top), share(bottom)});
  }
}

const std::string& block_id(const model::ContentNode& node) {
  return std::visit([](const auto& block) -> const std::string& { return block.id; },
                    static_cast<const model::ContentNodeVariant&>(node));
}

// Playlists and listening cues the print leaves out take no part in the page at all: no mark, no
// recorded page, no effect on a picture's wrap.
bool left_out_of_print(const model::Book& book, const model::ContentNode& node) {
  if (const auto* playlist = std::get_if<model::PlaylistBlock>(&node)) return !playlist->print.visible;
  if (const auto* cue = std::get_if<model::ListeningCueBlock>(&node))
    return cue->print.mode == model::ListeningCueMode::hidden ||
           !book.export_settings.include_listening_cues_in_print.value_or(true);
  return false;
}

// One block at the cursor by its kind. A block the style prints as a card is drawn as one, and
// nothing else here applies to it; every other block keeps clear of the page's wrapping items,
// and only a paragraph flows on beside a wrap region (a note set where it stands would print
// over the picture). A paragraph of a generated list takes the list's look, handed in by the walk.
Result<void> draw_manuscript_block(Composition& composition, const model::ContentNode& node, float size_pt,
                                   const BlockDrawSwitches& switches, const model::Book& book,
                                   const std::filesystem::path& project_folder,
                                   const GeneratedListLook& list) {
  auto& context = *composition.context;
  if (domain::block_uses_styled_presentation(node, composition.style.story_blocks))
    return draw_styled_story_block(composition, node);
  const bool paragraph = std::holds_alternative<model::Paragraph>(node);
  const float size = size_pt * (paragraph ? list.size_scale : 1.0f);
  keep_clear_of_page_design_items(context, estimated_block_height(context, node, size),
                                  context.line_height(size));
  if (switches.centered || !paragraph) close_wrap_region(context);
  Result<void> drawn{};
  std::visit(
      [&](const auto& block) {
        using T = std::decay_t<decltype(block)>;
        if constexpr (std::is_same_v<T, model::Paragraph>) {
          // Line feeds that only lead up to a drop capital's first letter go with the white
          // space before it: the paragraph is then one paragraph, not lines.
          const bool capped = takes_drop_cap(switches, block) && !right_to_left(composition.book, block);
          if (holds_line_feed(capped ? fonts::runs_trimmed_start(block.runs) : block.runs))
            drawn =
                draw_paragraph_segments(composition, block, size_pt, switches, list, book, project_folder);
          else
            draw_paragraph_block(composition, block, switches, list);
        } else if constexpr (std::is_same_v<T, model::Heading>) {
          draw_heading_block(composition, block, switches.centered);
        } else if constexpr (std::is_same_v<T, model::SceneBreak>) {
          draw_scene_break(composition, block, switches.centered);
        } else if constexpr (std::is_same_v<T, model::BlockQuote>) {
          draw_quote(composition, block.runs, block.attribution, size, switches.centered);
        } else if constexpr (std::is_same_v<T, model::EpigraphBlock>) {
          draw_epigraph(composition, block, switches.centered);
        } else if constexpr (std::is_same_v<T, model::ListBlock>) {
          draw_list(composition, block, switches.centered);
        } else if constexpr (std::is_same_v<T, model::TableBlock>) {
          draw_table_block(context, block, size_pt, &composition.hyphenator);
        } else if constexpr (std::is_same_v<T, model::ImageNode>) {
          drawn = draw_image_block(composition, book, block, project_folder, size_pt, switches.centered);
        } else if constexpr (std::is_same_v<T, model::MapNode>) {
          draw_map_plate(context, book, block, size_pt, composition.pictures);
        } else if constexpr (std::is_same_v<T, model::FootnoteNode>) {
          draw_footnote_node(composition, block, switches.centered);
        } else if constexpr (std::is_same_v<T, model::EndnoteNode>) {
          draw_endnote_node(composition, block, switches.centered);
        } else if constexpr (std::is_same_v<T, model::PlaylistBlock>) {
          drawn = draw_playlist_block(composition, block, size_pt);
        } else if constexpr (std::is_same_v<T, model::ListeningCueBlock>) {
          drawn = draw_listening_cue(composition, block, size_pt);
        } else if constexpr (std::is_same_v<T, model::VerseBlock>) {
          draw_verse_block(composition, block);
        } else if constexpr (std::is_same_v<T, model::WrittenNote>) {
          draw_written_note(composition, block, switches.centered);
        } else {
          // Blocks the style does not draw styled take their plain form where they have one.
          if (!draw_plain_story_block(composition, node, switches.centered))
            drawn = draw_story_card(composition, node);
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
  return drawn;
}

}  // namespace

Result<void> render_manuscript_node(Composition& composition, const model::ContentNode& node, float size_pt,
                                    const BlockDrawSwitches& switches, const model::Book& book,
                                    const std::filesystem::path& project_folder,
                                    const GeneratedListLook& list) {
  auto& context = *composition.context;
  if (left_out_of_print(book, node)) return {};
  const std::string& id = block_id(node);
  if (auto placed = context.placed_blocks.find(id); placed != context.placed_blocks.end()) {
    place_block_box(context, id, placed->second);
    return {};
  }
  open_passage(context, id);
  const float kept_scale = context.line_scale;
  context.line_scale = block_leading_scale(composition, node);
  // The block's drawing is marked with its id where the page design or the page record asks; a
  // page break inside it closes the mark on the old page and opens it again on the new one.
  const auto kept_block_id = context.current_block_id;
  std::optional<NamedElement> marked;
  if (context.editable_regions || (context.page_objects && !context.page_objects->page_object_layers.empty())) {
    context.current_block_id = id;
    marked.emplace(context, id);
  }
  const std::uint32_t first_page = context.page_count;
  const float start_cursor = context.cursor_y_mm;
  auto drawn = draw_manuscript_block(composition, node, size_pt, switches, book, project_folder, list);
  marked.reset();
  context.current_block_id = kept_block_id;
  context.line_scale = kept_scale;
  if (drawn && context.editable_regions) record_block_pages(context, id, first_page, start_cursor, size_pt);
  close_passage(context, id);
  if (!drawn) return drawn;
  // Marks the lines did not place (headings, cards, notes) fall on the page the block ends on.
  domain::apparatus::for_each_text_run(node, [&](const model::TextRun& run) {
    if (run.index_ref) record_index_mark(context, *run.index_ref);
  });
  return {};
}

std::size_t counted_words(const std::vector<model::TextRun>& runs) {
  std::size_t words = 0;
  for (const auto& run : runs) {
    bool in_word = false;
    for (std::size_t i = 0; i < run.text.size();) {
      const bool blank = model::utf::is_white_space(model::utf::next(run.text, i));
      if (!blank && !in_word) ++words;
      in_word = !blank;
    }
  }
  return words;
}

std::vector<std::size_t> drop_cap_paragraphs_without_body_font(std::span<const model::ContentNode> nodes) {
  std::vector<std::size_t> chosen;
  bool first_to_come = true;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (const auto* paragraph = std::get_if<model::Paragraph>(&nodes[n])) {
      if (first_to_come && counted_words(paragraph->runs) >= 4) chosen.push_back(n);
      first_to_come = false;
    } else if (const auto* scene_break = std::get_if<model::SceneBreak>(&nodes[n])) {
      if (!is_page_break(*scene_break)) first_to_come = true;
    }
  }
  return chosen;
}

Result<void> compose_section_body(Composition& composition, std::span<const model::ContentNode> nodes,
                                  const BlockLoopOptions& options) {
  // The section start or a heading just before: the style may leave the indent out.
  bool follows_heading = true;
  auto& context = *composition.context;
  const model::Book& book = composition.book;
  const std::filesystem::path& project_folder = composition.project ? *composition.project : no_project_folder();
  const float size = context.base_size_pt();
  const auto& typography = composition.style.typography;
  const auto& first_look = composition.style.first_paragraph_style;
  // With a body font, the first paragraph past ten UTF-16 units, as the e-book chooses it; one
  // without a usable initial (an emoji) leaves the section without a drop capital.
  const bool body_font = face_for_slot(context, d::TextSlot{}, d::face_regular) != nullptr;
  const auto chosen =
      options.drop_cap && body_font ? exporting::find_drop_cap_paragraph(nodes) : std::nullopt;
  const auto without_body_font = options.drop_cap && !body_font ? drop_cap_paragraphs_without_body_font(nodes)
                                                                : std::vector<std::size_t>{};
  // The paragraphs that take the first paragraph's look, marked as the e-book marks them; none
  // where the style has no such look.
  const std::vector<bool> first_marks = !options.first_paragraph_look || !first_look
                                            ? std::vector<bool>(nodes.size(), false)
                                            : exporting::mark_first_paragraphs(nodes);
  // A map plate turns the folio and running heads off for its pages; the block after it gets them
  // back as the section had them, on a page of its own.
  const bool shown_folio = context.show_folio;
  const bool shown_heads = context.show_running_heads;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const auto& node = nodes[n];
    if (composition.superseded && composition.superseded->load())
      return make_error("Print update superseded");
    if (n > 0 && std::holds_alternative<model::MapNode>(nodes[n - 1])) {
      start_new_page(context);
      context.show_folio = shown_folio;
      context.show_running_heads = shown_heads;
      context.plate_page = false;
    }
    // The body goes on past the chapter's opening page.
    if (options.split_index != 0 && n == options.split_index) start_new_page(context);
    const auto* scene_break = std::get_if<model::SceneBreak>(&node);
    // A page break is no block on the page: it turns the page where something stands on it,
    // takes no spacing and leaves what carries on as it was.
    if (scene_break && is_page_break(*scene_break)) {
      if (!at_page_top(context)) start_new_page(context);
      continue;
    }
    // The block's own space above and below it, in lines of the profile's base size; the
    // cursor only moves, and the block's own drawing turns the page where it must.
    const auto [own_before, own_after] = own_spacings(node);
    if (own_before) context.cursor_y_mm -= spacing_b_mm(composition, *own_before);
    const auto* next = n + 1 < nodes.size() ? std::get_if<model::SceneBreak>(&nodes[n + 1]) : nullptr;
    // Every block is drawn in the display layout and the edition's size; a paragraph is also
    // told what its neighbours and the section decided for it.
    BlockDrawSwitches switches;
    switches.large_print = context.large_print;
    switches.centered = options.centred;
    if (std::holds_alternative<model::Paragraph>(node)) {
      switches.first_paragraph = first_marks[n];
      switches.suppress_indent = options.first_line_indent_disabled ||
                                 (follows_heading && typography.drop_first_line_indent_after_heading) ||
                                 (switches.first_paragraph && first_look && first_look->no_indent);
      switches.reserve_following = next && !is_page_break(*next);
      switches.follows_heading = follows_heading;
      switches.drop_cap_candidate = body_font ? chosen && chosen->has_initial && chosen->index == n
                                              : std::find(without_body_font.begin(), without_body_font.end(),
                                                          n) != without_body_font.end();
    }
    // A heading takes back the smaller of the space below the block before and its own above,
    // as the height estimate counts it.
    if (std::holds_alternative<model::Heading>(node) && !at_page_top(context))
      context.cursor_y_mm +=
          d::heading_space_overlap(composition.style, n > 0 ? &nodes[n - 1] : nullptr, node);
    auto drawn =
        render_manuscript_node(composition, node, size, switches, book, project_folder, options.list);
    if (!drawn) return drawn;
    follows_heading = std::holds_alternative<model::Heading>(node);
    if (own_after) context.cursor_y_mm -= spacing_b_mm(composition, *own_after);
  }
  close_wrap_region(context);
  return {};
}

Result<void> draw_block_alone(Composition& composition, const model::ContentNode& node, bool centred) {
  auto& context = *composition.context;
  BlockDrawSwitches switches;
  switches.large_print = context.large_print;
  switches.centered = centred;
  return render_manuscript_node(composition, node, context.base_size_pt(), switches, composition.book,
                                composition.project ? *composition.project : no_project_folder());
}

}  // namespace sorvel::print
