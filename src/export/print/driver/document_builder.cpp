#include "src/export/print/driver/document_builder.hpp"

#include <set>

#include "model/story/story_text.hpp"
#include "src/app/version/sorvel_version.hpp"
#include "src/domain/layout/page/page_geometry.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/export/print/artwork/page_artwork.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_placement.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/driver/print_working_copy.hpp"
#include "src/export/print/furniture/page_colour.hpp"
#include "src/export/print/furniture/page_furniture.hpp"
#include "src/export/print/furniture/page_objects.hpp"
#include "src/export/print/sections/book_sections.hpp"
#include "src/export/print/typefaces/style_fonts.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/emission.hpp"

namespace sorvel::print {

bool is_large_print_edition(const model::Book& book) {
  const auto& name = book.export_settings.print.trim_size_name;
  return name && name->find("Large Print") != std::string::npos;
}

model::StyleProfile print_style_of(const model::Book& book) {
  for (const auto& profile : book.style_profiles) {
    if (profile.id == book.active_style_profile_id) return profile;
  }
  if (!book.style_profiles.empty()) return book.style_profiles.front();
  model::StyleProfile plain;
  plain.id = "default";
  plain.typography.body_font_family = "Gelasio";
  plain.typography.heading_font_family = "Gelasio";
  plain.typography.base_font_size_pt = 11;
  plain.typography.line_height_multiplier = 1.4f;
  plain.typography.first_line_indent_em = 1.2f;
  plain.typography.drop_first_line_indent_after_heading = true;
  plain.scene_break_glyph = "* * *";
  plain.chapter_start_new_page = true;
  return plain;
}

namespace {

// Calls `visit` with the body of every section that has one, walking into volumes; a part has
// no body of its own.
template <typename Visit>
void for_each_section_body(const std::vector<model::Section>& sections, const Visit& visit) {
  for (const auto& section : sections) {
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, model::Volume>) {
            for_each_section_body(s.sections, visit);
          } else if constexpr (!std::is_same_v<T, model::Part>) {
            visit(s.nodes);
          }
        },
        static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock,
                                       model::Part, model::Volume>&>(section));
  }
}

void collect_figures(const std::vector<model::Section>& sections, std::vector<std::string>& ids,
                     std::set<std::string>& seen) {
  for_each_section_body(sections, [&](const auto& nodes) {
    for (const auto& node : nodes) {
      const auto* image = std::get_if<model::ImageNode>(&node);
      if (image && !image->asset_id.empty() && seen.insert(image->asset_id).second)
        ids.push_back(image->asset_id);
    }
  });
}

void collect_footnotes(const std::vector<model::Section>& sections, std::map<std::string, NoteEntry>& notes) {
  for_each_section_body(sections, [&](const auto& nodes) {
    for (const auto& node : nodes)
      if (const auto* note = std::get_if<model::FootnoteNode>(&node))
        notes.emplace(note->id, NoteEntry{note->marker, note->content});
  });
}

// The runs of the book's paragraphs in the order the composition meets them.
void collect_paragraph_runs(const std::vector<model::Section>& sections,
                            std::vector<const std::vector<model::TextRun>*>& order) {
  for_each_section_body(sections, [&](const auto& nodes) {
    for (const auto& node : nodes)
      if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) order.push_back(&paragraph->runs);
  });
}

}  // namespace

std::vector<std::string> figure_ids_of(const model::Book& book) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  collect_figures(book.sections, ids, seen);
  return ids;
}

std::set<std::string> flat_figure_ids_of(const model::Book& book) {
  std::set<std::string> ids;
  for_each_section_body(book.sections, [&](const auto& nodes) {
    for (const auto& node : nodes) {
      const auto* image = std::get_if<model::ImageNode>(&node);
      if (image && !image->asset_id.empty() &&
          domain::image_display_kind(image->display_style) != domain::ImageDisplayKind::portrait)
        ids.insert(image->asset_id);
    }
  });
  return ids;
}

Result<PdfBuildResult> build_pdf_document(const BuildRequest& request) {
  if (request.book.sections.empty())
    return make_error("This book has no sections. Add at least one chapter before exporting.");
  // The pass composes its own working copy: its index lists the pages the pass before learnt.
  auto working = prepare_print_working_copy(request.book, request.project_folder,
                                            request.index_page_maps.value_or(domain::apparatus::IndexMarkPageMaps{}));
  if (!working) return make_error(working.error());
  const model::Book& book = working->book ? *working->book : request.book;
  if (book.style_profiles.empty()) return make_error("No style profiles defined in this book");
  const auto& print = book.export_settings.print;
  auto geometry = domain::page_geometry_from_settings(print.page_settings, print.bleed);
  if (!geometry) return make_error(geometry.error());

  const model::StyleProfile style = print_style_of(book);
  const fonts::FontTable own_fonts =
      request.fonts ? fonts::FontTable{} : fonts::load_export_fonts(book, style, request.project_folder);
  const fonts::FontTable& font_table = request.fonts ? *request.fonts : own_fonts;

  ContextGeometry frame;
  frame.trim_width_mm = geometry->trim_width_mm;
  frame.trim_height_mm = geometry->trim_height_mm;
  // With bleed the running head and folio must stay inside the printer's safe area; the margins
  // the context adds the bleed to are widened where the furniture needs more room.
  const float bleed = geometry->bleed_mm;
  const auto safe = domain::furniture_safe_margins(style, print, bleed);
  // Only a real widening counts: the sheet-edge sum less the bleed may differ in the last digit.
  auto widened = [bleed](float own, float from_edge) {
    return from_edge - bleed > own + 1e-4f ? from_edge - bleed : own;
  };
  frame.margin_top_mm = widened(geometry->margin_top_mm, safe.top_mm);
  frame.margin_bottom_mm = widened(geometry->margin_bottom_mm, safe.bottom_mm);
  frame.margin_inside_mm = geometry->margin_inside_mm;
  frame.margin_outside_mm = geometry->margin_outside_mm;
  frame.bleed_mm = geometry->bleed_mm;

  Composition composition(book, style, request.pictures);
  composition.context =
      make_writer_context(book.metadata.title, frame, composition.style_in_force, font_table);
  composition.measurer =
      std::make_unique<domain::FontTableMeasurer>(font_table, style.typography.small_caps_tracking_em);
  // Words are hyphenated only where loaded faces measure them; without fonts hyphenation stays off.
  if (face_for_slot(*composition.context, domain::TextSlot{}, domain::face_regular))
    composition.hyphenator = domain::setup_hyphenation(book.metadata.language, book.hyphenation_exceptions);
  composition.layout = std::make_unique<domain::LayoutContext>(
      domain::LayoutContext{*composition.measurer, composition.hyphenator});
  composition.toc_page_labels = request.toc_page_labels ? &*request.toc_page_labels : nullptr;
  composition.provenance_certificate = request.provenance_certificate;
  composition.watermark = request.watermark;
  composition.superseded = request.cancel_flag;
  composition.line_breaks = request.line_breaks;
  composition.chapter_bounds = request.chapter_bounds;
  composition.window = request.window;
  composition.project = &request.project_folder;
  composition.book_fonts = &font_table;
  // A collecting walk has its paragraphs broken beside it, from the layout made above; a walk
  // that ends early stops the breaking before the layout goes.
  struct StopBreaking {
    LineBreakCache* cache;
    ~StopBreaking() {
      if (cache) cache->stop_breaking();
    }
  } stop_breaking{composition.line_breaks && composition.line_breaks->collecting() ? composition.line_breaks
                                                                                   : nullptr};
  if (stop_breaking.cache) stop_breaking.cache->break_while_collecting(*composition.layout);
  // A pass that breaks as it walks has the paragraphs ahead of it broken beside it, until the
  // layout goes.
  struct StopForeseeing {
    LineBreakCache* cache;
    ~StopForeseeing() {
      if (cache) cache->stop_foreseeing();
    }
  } stop_foreseeing{
      composition.line_breaks && !composition.line_breaks->collecting() ? composition.line_breaks : nullptr};
  if (stop_foreseeing.cache) {
    std::vector<const std::vector<model::TextRun>*> order;
    collect_paragraph_runs(book.sections, order);
    stop_foreseeing.cache->foresee(*composition.layout, std::move(order));
  }
  collect_footnotes(book.sections, composition.context->note_table);

  auto& context = *composition.context;
  const auto& furniture = style.page_furniture;
  composition.page_numbers_shown =
      furniture && furniture->show_page_numbers ? *furniture->show_page_numbers : print.include_page_numbers;
  composition.running_heads_shown = furniture && furniture->show_running_headers
                                        ? *furniture->show_running_headers
                                        : print.include_running_headers;
  context.show_folio = composition.page_numbers_shown;
  context.draft = request.draft;
  context.large_print = is_large_print_edition(book);
  context.measurer = composition.measurer.get();
  context.finishing.flipbook = print.flipbook_animation;
  context.finishing.left_head_align = print.running_header_left_align.value_or("");
  context.finishing.right_head_align = print.running_header_right_align.value_or("");
  context.finishing.page_number_position = furniture && furniture->page_number_position
                                               ? *furniture->page_number_position
                                               : print.page_number_position;
  pdfwriter::set_document_info(*context.document, "Sorvel", "Sorvel " + std::string(app::sorvel_version()), book.metadata.author_name);
  auto objects = collect_print_page_objects(book, request.pictures,
                                            request.previous_pass ? &*request.previous_pass : nullptr,
                                            request.previous_pass ? &request.known_passages : nullptr);
  if (!objects) return make_error(objects.error());
  context.page_objects = std::make_shared<PrintPageObjects>(std::move(*objects));
  context.passage_targets = passage_anchor_targets(book);
  // Text frames the page design sets in the reading flow are placed where the flow meets their id.
  for (const auto& [id, frame] : context.page_objects->inline_text_frames)
    context.placed_blocks.emplace(id, frame);
  // The editable regions are recorded exactly when the layers are tagged for them.
  if (request.tag_editable || request.record_block_pages) context.editable_regions.emplace();
  // A page opens with its colour and the author's objects behind the text, and reopens a layer
  // the previous page closed.
  context.book_ink = context.default_color;
  std::optional<std::string> carried_layer;
  context.page_opener = [&carried_layer](PdfWriterContext& c) {
    // The style in force: a chapter's design may give its pages a colour of their own.
    if (c.style) open_page_colour(c, c.style->page_decoration);
    draw_page_decoration_layer(c, true);
    if (carried_layer) {
      begin_marked_content(c, *carried_layer);
      c.open_layer_name = std::move(carried_layer);
      carried_layer.reset();
    }
  };
  // A page is finished with its furniture and the author's objects in front of the text; its
  // layered items are restacked, then the artwork and the page's colour go under everything else.
  ArtworkCache own_artwork_cache;
  auto artwork = PageArtwork::for_book(book, context, request.pictures,
                                       request.artwork_cache ? *request.artwork_cache : own_artwork_cache);
  if (artwork) composition.artwork = &*artwork;
  context.page_finisher = [&artwork, &carried_layer](PdfWriterContext& c) {
    if (auto& open = c.open_layer_name) {
      end_marked_content(c, *open);
      carried_layer = std::move(open);
      open.reset();
    }
    draw_running_heads(c);
    draw_page_decoration_layer(c, false);
    restack_layers(c);
    if (artwork) artwork->choose_page_art(c);
    draw_page_artwork(c);
    paint_page_background(c);
  };
  context.page_opener(context);
  context.opening_operations = context.current_layer().operation_count();
  // A fresh recorder for each pass that records: only what this pass placed is answered.
  std::optional<PrintRiskRecorder> print_risks;
  if (request.record_print_risks) context.risk_recorder = &print_risks.emplace();
  attach_check_recorders(context);
  if (const ChapterWindow* window = request.window) {
    // The first page stands for the page the section before the chapter ended on: its counters,
    // its cursor and its record, and something on it, so that the chapter opens after it.
    const ChapterBounds& entry = window->bounds;
    if (!window->pages_before || window->pages_before->size() < entry.entry_page || entry.entry_page == 0)
      return make_error("The pages before the chapter are not known.");
    context.page_count = entry.entry_page;
    context.pages.assign(window->pages_before->begin(), window->pages_before->begin() + entry.entry_page);
    context.in_body_matter = entry.entry_in_body_matter;
    context.body_folio = entry.entry_body_folio;
    context.front_folio = entry.entry_front_folio;
    context.cursor_y_mm = entry.entry_cursor_mm;
    context.opening_operations = static_cast<std::size_t>(-1);
  }

  if (auto composed = compose_book_sections(composition); !composed) return make_error(composed.error());
  // A note still running on at the end of the book gets the pages it needs.
  for (std::size_t left = context.carried_note_lines.size(); left > 0;) {
    start_new_page(context);
    context.plate_page = false;  // a plate that ended the book has had its page
    place_carried_notes(context);
    if (context.carried_note_lines.size() >= left) break;  // never, as each page takes a line
    left = context.carried_note_lines.size();
  }
  // The folio the body reached, before the last page's furniture is drawn.
  const std::uint32_t last_folio = context.in_body_matter ? context.body_folio : 0;
  // A last section opening across a facing spread on its left-hand page still has the spread's
  // right half to print: it gets the page after.
  if (artwork && context.page_count % 2 == 0) {
    const PageRecord& last = context.current_page();
    if (last.opens_section && !last.blank && !last.section_id.empty() &&
        artwork->section_has_spread_art(last.section_id))
      start_new_page(context);
  }
  finish_last_page(context);
  use_style_fonts(composition, composition.book_style);  // the rest is the book's own
  // A collecting walk ends with the rest of its paragraphs broken, while the fonts are loaded.
  if (stop_breaking.cache) stop_breaking.cache->break_noted(*composition.layout);
  // The text guard: a character no loaded face can show ends the export with its report.
  // Set by set: the book's own fonts first, then each chapter style's in key order; last, as a
  // net, anything set while no set was named.
  if (context.fonts) {
    if (auto missing = fonts::check_set_glyphs(*context.fonts, font_table)) return make_error(*missing);
    if (auto missing = finish_cached_font_sets(composition)) return make_error(*missing);
    if (auto missing = fonts::check_text_glyphs(*context.fonts, context.font_table))
      return make_error(*missing);
  }

  // What the pass learnt goes to the answer as it is: the context and the composition end here.
  PdfBuildResult built;
  if (print_risks) built.print_risks = std::move(*print_risks);
  built.document = context.document;
  built.facts.page_labels.reserve(context.pages.size());
  for (const auto& page : context.pages) built.facts.page_labels.push_back(page.label);
  built.last_page_number = static_cast<std::uint32_t>(context.pages.size());
  built.pages = std::move(context.pages);
  auto index = index_page_maps_of(context.anchor_labels, context.anchor_pages);
  built.index_page_labels = std::move(index.labels);
  built.index_page_numbers = std::move(index.page_numbers);
  built.facts.anchor_labels = std::move(context.anchor_labels);
  built.facts.anchor_pages = std::move(context.anchor_pages);
  built.facts.section_labels = std::move(composition.section_labels);
  built.places.section_pages = std::move(composition.section_pages);
  built.main_matter_start = composition.set_once_marker.value();
  built.facts.note_pages = std::move(composition.note_pages);
  built.chapter_start_pages = std::move(composition.chapter_start_pages);
  built.chapter_start_order = std::move(composition.chapter_start_order);
  built.passage_anchors = std::move(context.passage_anchors);
  built.statistics = composition.statistics;
  built.line_log = std::move(context.line_log);
  built.frame_overflows = context.page_objects->overflows;
  built.block_pages = std::move(context.editable_regions);
  built.window_exit = composition.window_exit;
  built.font_report = fonts::font_report(font_table);
  built.last_folio = last_folio;
  built.large_print = context.large_print;
  return built;
}

}  // namespace sorvel::print
