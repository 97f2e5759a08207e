#include "src/export/print/driver/pdf_export.hpp"

#include <algorithm>
#include <future>
#include <new>
#include <set>
#include <thread>
#include <tuple>

#include "json/record.hpp"
#include "src/domain/layout/hyphenation/hyphenator.hpp"
#include "src/domain/layout/styles/pro_typography.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"
#include "src/export/checks/music_checks.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/common/folders/export_preparation.hpp"
#include "src/export/common/sections/note_numbering.hpp"
#include "src/export/print/blocks/figures.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/driver/pdf_document_info.hpp"
#include "src/export/print/driver/print_working_copy.hpp"
#include "src/export/print/furniture/page_objects.hpp"
#include "src/export/print/notes/endnote_gathering.hpp"
#include "src/export/print/output/image_folding.hpp"
#include "src/export/print/pictures/prepared_drawings.hpp"
#include "src/export/print/sections/contents.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/platform/beside_this_thread.hpp"

namespace sorvel::print {

namespace p = sorvel::persistence;

namespace {

// An exported file names the book and its author; a preview, drawn and dropped, names neither.
void set_saved_information(pdfwriter::PdfDocument& document, const model::Book& book, bool preview) {
  auto& info = pdfwriter::document_info(document);
  info.title = preview ? std::string() : book.metadata.title;
  info.author = preview ? std::string() : book.metadata.author_name;
}

const char* const kSuperseded = "Print update superseded";

// Memory running out while the book is set (its text written beside it included) is answered
// as the writer answers it, not thrown at the caller.
Result<PdfBuildResult> build_within_memory(const BuildRequest& build) {
  try {
    return build_pdf_document(build);
  } catch (const std::bad_alloc&) {
    return make_error(pdfwriter::out_of_memory_text);
  }
}

bool is_set(const std::shared_ptr<std::atomic<bool>>& flag) { return flag && flag->load(); }

// The index maps as the apparatus takes them.
domain::apparatus::IndexMarkPageMaps index_mark_maps(const IndexPageMaps& maps) {
  return {{maps.labels.begin(), maps.labels.end()}, {maps.page_numbers.begin(), maps.page_numbers.end()}};
}

bool any_anchored_page_object(const model::Book& book) {
  for (const auto& object : book.export_settings.print.page_objects)
    if (std::visit([](const auto& o) { return static_cast<bool>(o.anchor); },
                   static_cast<const std::variant<model::PrintPageObject::Text, model::PrintPageObject::Image,
                                                  model::PrintPageObject::Source>&>(object)))
      return true;
  return false;
}

// Everything of the two books but their sections.
auto outside_sections(auto& book) {
  return std::tie(book.outline_layout_id, book.pro_styles, book.writing_companion, book.chapter_designs,
                  book.chapter_design_povs, book.block_identities, book.id, book.metadata, book.goals,
                  book.hyphenation_exceptions, book.active_style_profile_id, book.style_profiles,
                  book.export_settings, book.assets, book.terminology, book.box_set_books, book.also_by,
                  book.toc_settings, book.restart_chapter_numbers_each_part, book.box_set_numbering,
                  book.created_at, book.updated_at);
}

bool same_outside_sections(const model::Book& a, const model::Book& b) {
  return outside_sections(a) == outside_sections(b);
}

// The book with only the one section.
model::Book with_section_alone(const model::Book& book, const model::Section& section) {
  model::Book alone;
  outside_sections(alone) = outside_sections(book);
  alone.sections.push_back(section);
  return alone;
}

// Whether the fonts a book's text asks for (its families, the scripts that need fallback faces,
// handwritten notes) are the same when one of its sections was replaced: each is the union of
// what the book outside its sections and each section ask, so comparing that section alone with
// the rest around it tells.
bool same_faces_asked(const model::Book& now, const model::Book& before, std::size_t section,
                      const model::StyleProfile& style) {
  const model::Book a = with_section_alone(now, now.sections[section]);
  const model::Book b = with_section_alone(before, before.sections[section]);
  if (fonts::book_font_families(a) != fonts::book_font_families(b)) return false;
  auto handwritten = [](const model::Book& book) {
    std::string text;
    model::write_book(book, text);
    return text.find("\"WrittenNote\"") != std::string::npos;
  };
  if (handwritten(a) != handwritten(b)) return false;
  return fonts::collect_export_font_faces({}, style, a) == fonts::collect_export_font_faces({}, style, b);
}

bool same_contents(const model::Book& a, const model::Book& b) {
  const auto left = contents_entries(a), right = contents_entries(b);
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const auto& x, const auto& y) {
    return x.section_id == y.section_id && x.title == y.title && x.size_scale == y.size_scale &&
           x.style == y.style && x.indent_mm == y.indent_mm && x.index == y.index;
  });
}

// The one top-level chapter the book differs from the base's in, when it differs in nothing else
// (nor in anything the contents print) and that chapter can be set alone.
const ChapterBounds* edited_chapter(const model::Book& book, const PreviewBase& base, std::string& id,
                                    std::size_t& index) {
  const model::Book& before = *base.book;
  if (book.sections.size() != before.sections.size() || !same_outside_sections(book, before)) return nullptr;
  const model::Chapter* edited = nullptr;
  for (std::size_t i = 0; i < book.sections.size(); ++i) {
    if (book.sections[i] == before.sections[i]) continue;
    const auto* chapter = std::get_if<model::Chapter>(&book.sections[i]);
    const auto* was = std::get_if<model::Chapter>(&before.sections[i]);
    if (edited || !chapter || !was || chapter->id != was->id) return nullptr;
    edited = chapter;
    index = i;
  }
  if (!edited || !same_contents(book, before)) return nullptr;
  auto found = base.chapters.find(edited->id);
  if (found == base.chapters.end()) return nullptr;
  const ChapterBounds& bounds = found->second;
  if (!bounds.entry_clean || !bounds.exit_clean || bounds.first_page <= bounds.entry_page ||
      bounds.exit_page < bounds.first_page || base.pages.size() < bounds.exit_page)
    return nullptr;
  id = edited->id;
  return &bounds;
}

template <typename Map, typename InRange>
Map restricted(const Map& map, const InRange& in_range) {
  Map kept;
  for (const auto& [key, value] : map)
    if (in_range(key, value)) kept.emplace(key, value);
  return kept;
}

// Whether the chapter set alone leaves every page fact of the book as the base has it: the same
// pages, labels, anchors, notes and passages on the chapter's pages, and the same state for the
// section after it.
bool window_keeps_facts(const PreviewBase& base, const ChapterBounds& was, const PdfBuildResult& window,
                        const std::string& id) {
  const ChapterBounds& now = window.window_exit;
  if (now.first_page != was.first_page || now.exit_page != was.exit_page ||
      now.exit_body_folio != was.exit_body_folio || !now.exit_clean ||
      (was.next_opening_by_room && now.exit_cursor_mm != was.exit_cursor_mm))
    return false;
  const std::uint32_t first = was.entry_page + 1, last = was.exit_page;
  auto inside = [&](std::uint32_t page) { return page >= first && page <= last; };
  auto on_pages = [&](const auto&, std::uint32_t page) { return inside(page); };
  const PageFacts& facts = base.facts;
  const PageFacts& set = window.facts;
  if (restricted(facts.anchor_pages, on_pages) != set.anchor_pages ||
      restricted(base.places.section_pages, on_pages) != window.places.section_pages ||
      restricted(facts.note_pages, on_pages) != set.note_pages)
    return false;
  auto anchored_here = [&](const auto& key, const auto&) {
    auto page = facts.anchor_pages.find(key);
    return page != facts.anchor_pages.end() && inside(page->second);
  };
  auto opened_here = [&](const auto& key, const auto&) {
    auto page = base.places.section_pages.find(key);
    return page != base.places.section_pages.end() && inside(page->second);
  };
  if (restricted(facts.anchor_labels, anchored_here) != set.anchor_labels ||
      restricted(facts.section_labels, opened_here) != set.section_labels)
    return false;
  auto passages_here = [&](const auto&, const std::pair<std::uint32_t, std::uint32_t>& pages) {
    return inside(pages.first) || inside(pages.second);
  };
  if (restricted(base.places.passage_ranges, passages_here) != passage_page_ranges(window.passage_anchors))
    return false;
  if (window.chapter_start_pages != std::map<std::string, std::uint32_t>{{id, was.first_page}}) return false;
  if (set.page_labels.size() != last || facts.page_labels.size() < last) return false;
  return std::equal(set.page_labels.begin() + first - 1, set.page_labels.end(),
                    facts.page_labels.begin() + first - 1);
}

// An export's saved bytes as the file takes them: its pictures written as image objects (twins
// folded), then its document information naming its title and author as text strings where the
// writer's plain ones would not do (a title or author beyond ASCII, a book with a branch mark).
// A preview is drawn and dropped, and needs none of it.
Result<std::string> finish_exported_pdf(const model::Book& book, std::string bytes) {
  return stamp_pdf_document_info(book, deduplicate_pdf_images(std::move(bytes)));
}

}  // namespace

std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> chapter_page_ranges(
    const std::map<std::string, std::uint32_t>& starts, std::uint32_t last_page,
    const std::vector<std::string>& order) {
  std::map<std::string, std::size_t> rank;
  for (const auto& id : order) rank.try_emplace(id, rank.size());
  std::vector<std::tuple<std::uint32_t, std::size_t, std::string>> ordered;
  for (const auto& [id, page] : starts) {
    if (id.rfind("part/", 0) == 0) continue;
    auto found = rank.find(id);
    ordered.emplace_back(page, found == rank.end() ? order.size() : found->second, id);
  }
  std::sort(ordered.begin(), ordered.end());
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> ranges;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const std::uint32_t first = std::get<0>(ordered[i]);
    // A chapter that shares its first page with the next one ends on that page.
    const std::uint32_t last = i + 1 < ordered.size() ? std::get<0>(ordered[i + 1]) - 1 : last_page;
    ranges["chapter/" + std::get<2>(ordered[i])] = {first, std::max(first, last)};
  }
  return ranges;
}

AnchorPageMap passage_page_ranges(const std::vector<PassageAnchor>& passages) {
  AnchorPageMap ranges;
  for (const auto& [identifier, page] : passages) {
    auto [at, added] = ranges.try_emplace(std::string(passage_anchor_prefix) + identifier, page, page);
    if (added) continue;
    at->second.first = std::min(at->second.first, page);
    at->second.second = std::max(at->second.second, page);
  }
  return ranges;
}

AnchorPageMap build_anchor_page_map(const PdfBuildResult& measured) {
  AnchorPageMap map =
      chapter_page_ranges(measured.chapter_start_pages, static_cast<std::uint32_t>(measured.pages.size()),
                          measured.chapter_start_order);
  map.merge(passage_page_ranges(measured.passage_anchors));
  return map;
}

Result<PdfExportResult> run_pdf_export(const PdfExportRequest& request) {
  if (is_set(request.superseded)) return make_error(kSuperseded);
  // Every pass asks a drawing's size, placed size and pixels; it is prepared once for them all.
  const DrawingPreparationRun drawings;
  // A print-risk report in progress on this thread is told what the pass that is kept placed.
  const std::shared_ptr<domain::PrintRiskCollector> risk_collector = domain::current_print_risk_collector();
  // A playlist or cue that names a track the project does not hold stops the print before
  // anything is locked or composed.
  if (auto music = exporting::check_playlist_and_cue_references(request.book, request.project, "print"))
    return make_error(*music);

  // Exports and previews alike hold the storage lock until the driver returns, so that no
  // project file changes under a composition.
  const p::StorageGuard lock(p::storage_lock());
  if (auto outside = p::ensure_output_outside_pending_recovery(request.project); !outside) {
    return make_error(outside.error());
  }
  // What the first pass composes (each pass makes its own the same way, with the index locators
  // of the pass before): the branch marks added (the title, and so the document's Title, gains the
  // branch suffix), named styles resolved, the inline text frames read into their chapters (frames
  // placed on a page stay page objects and are drawn where they stand, except in a Large Print
  // edition, where every text frame reads into its chapter and no frame text is set below 16 pt),
  // the apparatus applied, the endnotes gathered and the notes numbered. The pictures, the fonts and
  // a preview's base are taken from it: the back matter's text needs its faces too.
  const domain::apparatus::IndexMarkPageMaps first_index_maps =
      request.known_facts ? index_mark_maps(index_page_maps_of(request.known_facts->anchor_labels,
                                                               request.known_facts->anchor_pages))
                          : domain::apparatus::IndexMarkPageMaps{};
  auto working = prepare_print_working_copy(request.book, request.project, first_index_maps);
  if (!working) return make_error(working.error());
  const bool apparatus = working->apparatus_applied;
  const model::Book& source = working->book ? *working->book : request.book;
  PictureSource pictures(request.project, source.assets);
  // An export's figures are decoded beside the work before its first pass (a preview's are
  // mostly kept from the last composition, reworked); the figures that are not cut round are
  // laid on white paper there too, as a page without a colour of its own prints them, unless an
  // earlier composition kept them so.
  if (!request.preview) {
    std::set<std::string> flat = flat_figure_ids_of(source);
    std::erase_if(flat, [&](const std::string& id) { return figure_on_white_kept(pictures, id); });
    pictures.decode_ahead(figure_ids_of(source), PictureSource::kDefaultBudgetBytes / 2, flat,
                          figure_on_white_paper);
  }
  // A caller that has read the mark already hands only its address, which is all the page prints.
  std::optional<exporting::ExportCertificate> certificate;
  if (request.provenance_link) {
    if (*request.provenance_link) certificate = exporting::ExportCertificate{{}, **request.provenance_link};
  } else {
    certificate = exporting::provenance_certificate_for_exports(request.project);
  }
  const model::Book& book = source;
  // The book as composed, for the next preview.
  auto keep_book = [&]() -> std::shared_ptr<const model::Book> {
    if (working->book) return std::make_shared<const model::Book>(std::move(*working->book));
    return std::make_shared<const model::Book>(book);
  };
  // What every pass needs before it sets a line, found beside the reading of the fonts: the
  // hyphenation patterns of the book's language, made once for the process.
  std::future<void> patterns_ahead = platform::beside_this_thread(
      [language = book.metadata.language] { (void)domain::hyphenator_for_language(language); });
  // The project's fonts are read once, for every pass, while the lock is held.
  // A preview's are taken apart on a thread of its own at the end: its faces hold every
  // measurement the composition made, which an answer need not wait to free. An export's go
  // where they are: it goes on to write and read back its file, whose allocations would queue
  // behind that freeing for the allocator's lock longer than the freeing takes.
  struct LetGo {
    std::shared_ptr<const fonts::FontTable> fonts;
    bool aside = true;
    ~LetGo() {
      if (!aside) return;
      try {
        std::thread([gone = std::move(fonts)] {}).detach();
      } catch (...) {
      }
    }
  } held;
  held.aside = request.preview;
  // A revision that differs from the last full composition only inside one chapter sets that
  // chapter alone (below), in the fonts of that composition when its text asks for the same
  // faces and the project's own faces are as they were.
  const model::StyleProfile style = print_style_of(book);
  const PreviewBase* base = request.preview && !apparatus ? request.window_base.get() : nullptr;
  std::string edited_id;
  std::size_t edited_index = 0;
  const ChapterBounds* edited = base ? edited_chapter(book, *base, edited_id, edited_index) : nullptr;
  if (edited && base->fonts && same_faces_asked(book, *base->book, edited_index, style) &&
      fonts::collect_book_font_faces(request.project, book.assets, style, base->font_families) ==
          base->project_fonts)
    held.fonts = base->fonts;
  else
    held.fonts =
        std::make_shared<const fonts::FontTable>(fonts::load_export_fonts(book, style, request.project));
  const fonts::FontTable* font_table_in_use = held.fonts.get();
  if (request.on_compose) request.on_compose();

  const std::atomic<bool>* flag = request.superseded.get();
  const bool anchored = any_anchored_page_object(book);
  PdfExportResult result;
  result.large_print = is_large_print_edition(book);
  LineBreakCache line_breaks;
  ArtworkCache artwork_cache;
  std::map<std::string, ChapterBounds> chapter_bounds;
  // What every pass of this export is given alike, whichever road it takes.
  auto pass_request = [&](const std::optional<PageFacts>& known, const AnchorPageMap& known_passages) {
    BuildRequest build{.previous_pass = known,
                       .cancel_flag = flag,
                       .book = request.book,
                       .project_folder = request.project,
                       .toc_page_labels = known ? std::optional(known->section_labels) : std::nullopt,
                       .artwork_cache = &artwork_cache,
                       .provenance_certificate = certificate,
                       .watermark = request.watermark,
                       .pictures = pictures};
    build.known_passages = known_passages;
    build.fonts = font_table_in_use;
    return build;
  };
  auto compose = [&](const std::optional<PageFacts>& known, const AnchorPageMap& known_passages,
                     const IndexPageMaps& index_page_maps, bool last) -> Result<PdfBuildResult> {
    ++result.passes;
    if (request.on_pass) request.on_pass();
    BuildRequest build = pass_request(known, known_passages);
    build.index_page_maps = index_mark_maps(index_page_maps);
    build.record_print_risks = risk_collector != nullptr;
    build.line_breaks = &line_breaks;
    build.draft = !last;
    // A preview that knows its pages tags every block's drawing, which the writing view finds the
    // blocks by (a preview's first pass without them is always set again); anything else only
    // when an object is anchored to a chapter.
    build.tag_editable = anchored || (request.preview && known.has_value());
    // The editable regions are recorded wherever they are tagged: the writing view lays the
    // manuscript over a preview's pages, and an export with anchored objects hands them back too.
    build.record_block_pages = build.tag_editable;
    if (request.preview) {
      chapter_bounds.clear();
      build.chapter_bounds = &chapter_bounds;
    }
    auto built = build_within_memory(build);
    if (!built) return built;
    for (auto& [key, range] : build_anchor_page_map(*built)) {
      AnchorPageMap& kept = key.rfind(passage_anchor_prefix, 0) == 0 ? built->places.passage_ranges
                                                                     : built->facts.chapter_ranges;
      kept.emplace(key, range);
    }
    return built;
  };

  // A revision that differs from the last full composition only inside one chapter sets that
  // chapter alone, from the state the composition entered it with; when its pages keep every
  // page fact, the rest of the book would be set as it was, and only its pages are made: what a
  // whole first pass given those facts would print, and as final. When they do not, the chapter
  // alone stands for nothing, and the book is composed as any preview is.
  std::optional<PageFacts> window_known;
  AnchorPageMap window_passages;
  if (const ChapterBounds* bounds = edited) {
    const PreviewBase& was = *base;
    const std::string& id = edited_id;
    window_known = was.facts;
    window_passages = was.places.passage_ranges;
    ++result.passes;
    if (request.on_pass) request.on_pass();
    {
      const ChapterWindow window{id, *bounds, &was.pages};
      BuildRequest build = pass_request(was.facts, was.places.passage_ranges);
      build.tag_editable = true;
      build.record_block_pages = true;
      build.window = &window;
      auto built = build_within_memory(build);
      if (built && window_keeps_facts(was, *bounds, *built, id)) {
        if (is_set(request.superseded)) {
          pdfwriter::drop_pdf_document(built->document);
          return make_error(kSuperseded);
        }
        set_saved_information(*built->document, book, true);
        auto bytes = pdfwriter::save_pdf_document(*built->document);
        if (!bytes) return make_error(pdf_error_text(bytes.error()));
        const std::uint32_t first = bounds->entry_page + 1, last = bounds->exit_page;
        auto inside = [&](std::uint32_t page) { return page >= first && page <= last; };
        result.passes = 1;
        // A preview's bytes are drawn, never kept: the folding of duplicate pictures is the export's.
        result.bytes = std::move(*bytes);
        result.facts = was.facts;
        result.places = was.places;
        result.pages = was.pages;
        std::copy(built->pages.begin() + first - 1, built->pages.begin() + last,
                  result.pages.begin() + first - 1);
        for (const auto& [page, ids] : was.frame_overflows)
          if (!inside(page)) result.frame_overflows.emplace(page, ids);
        for (const auto& [page, ids] : built->frame_overflows)
          if (inside(page)) result.frame_overflows.emplace(page, ids);
        for (const auto& region : was.regions)
          if (region.page < first) result.regions.push_back(region);
        if (built->block_pages)
          for (const auto& region : *built->block_pages)
            if (inside(region.page)) result.regions.push_back(region);
        for (const auto& region : was.regions)
          if (region.page > last) result.regions.push_back(region);
        // The next revision starts from this one: the chapter's new exit, the book as now set.
        auto next = std::make_shared<PreviewBase>();
        next->book = keep_book();
        next->chapters = was.chapters;
        next->chapters[id] = built->window_exit;
        next->pages = result.pages;
        next->facts = was.facts;
        next->places = was.places;
        next->regions = result.regions;
        next->frame_overflows = result.frame_overflows;
        if (held.fonts == was.fonts) {
          next->fonts = was.fonts;
          next->font_families = was.font_families;
          next->project_fonts = was.project_fonts;
        }
        result.base = std::move(next);
        result.window = PageWindow{first, last, bounds->entry_page - 1};
        return result;
      }
      if (built) pdfwriter::drop_pdf_document(built->document);
    }
    // The whole book is set in fonts of its own, as a composition afresh would.
    if (held.fonts == base->fonts) {
      held.fonts =
          std::make_shared<const fonts::FontTable>(fonts::load_export_fonts(book, style, request.project));
      font_table_in_use = held.fonts.get();
    }
  }

  // The first pass prints what the preview's previous composition learnt about the pages
  // (contents, index locators, anchored objects); an export knows nothing yet. When the pages
  // it learns differ, a second pass prints those, and it is final even if it paginates
  // differently again: there is never a third pass.
  // A pass is final when it learns the page facts it printed from; the passages' pages travel
  // beside them, and a passage that moved unsettles a pass too, since the objects anchored to it
  // were placed on its old pages.
  std::optional<PageFacts> known = window_known ? window_known : request.known_facts;
  AnchorPageMap known_passages = window_known ? window_passages : request.known_passages;
  const auto learnt_what_it_knew = [&](const auto& pass) {
    return known && pass.facts == *known && pass.places.passage_ranges == known_passages;
  };
  // The index of a first pass prints the locators of what it was told, else none.
  IndexPageMaps index_page_maps =
      known ? index_page_maps_of(known->anchor_labels, known->anchor_pages) : IndexPageMaps{};
  auto built = compose(known, known_passages, index_page_maps, known.has_value());
  if (!built) return make_error(built.error());
  bool settled = learnt_what_it_knew(*built);
  if (!settled) {
    known = std::move(built->facts);
    known_passages = std::move(built->places.passage_ranges);
    index_page_maps = {std::move(built->index_page_labels), std::move(built->index_page_numbers)};
    pdfwriter::drop_pdf_document(built->document);
    built = compose(known, known_passages, index_page_maps, true);
    if (!built) return make_error(built.error());
    settled = learnt_what_it_knew(*built);
  }
  if (risk_collector) *risk_collector = std::move(built->print_risks);
  // The lines are all set: their cache goes before the document is written out, which is when
  // the export holds the most.
  line_breaks = LineBreakCache();
  if (is_set(request.superseded)) {
    pdfwriter::drop_pdf_document(built->document);
    return make_error(kSuperseded);
  }
  set_saved_information(*built->document, book, request.preview);
  // The author waits on an export's file, which is kept; a preview is drawn beside the writing,
  // and dropped.
  auto bytes = request.preview
                   ? pdfwriter::save_pdf_document(*built->document)
                   : pdfwriter::save_pdf_document(*built->document, pdfwriter::SaveThreads::waited_on,
                                                  pdfwriter::CrossReferences::stream);
  // An export's finishing may need the PDF library (a title or author beyond ASCII, a book with
  // a branch mark, pictures to fold), and an exported file is read back with it: it is loaded
  // while the document is freed, not after (loaded before the save, it would add to the
  // export's peak).
  std::jthread library_loading;
  if (!request.preview && bytes) {
    try {
      library_loading = std::jthread([] {
        try {
          (void)domain::qpdf_functions();
        } catch (...) {
          // Memory ran out: tried again, and answered, where it is first used.
        }
      });
    } catch (...) {
      // No thread (or no memory for one): loaded where it is first used instead.
    }
  }
  // The same for the document (see the fonts above).
  if (request.preview)
    pdfwriter::drop_pdf_document_aside(built->document);
  else
    pdfwriter::drop_pdf_document(built->document);
  if (!bytes) return make_error(pdf_error_text(bytes.error()));
  if (request.preview) {
    result.bytes = std::move(*bytes);
  } else {
    if (library_loading.joinable()) library_loading.join();
    auto finished = finish_exported_pdf(book, std::move(*bytes));
    if (!finished) return make_error(finished.error());
    result.bytes = std::move(*finished);
  }
  if (request.preview && settled) {
    auto kept = std::make_shared<PreviewBase>();
    kept->font_families = fonts::book_font_families(book);
    kept->project_fonts =
        fonts::collect_book_font_faces(request.project, book.assets, style, kept->font_families);
    kept->fonts = held.fonts;
    kept->book = keep_book();
    kept->chapters = std::move(chapter_bounds);
    kept->pages = built->pages;
    kept->facts = built->facts;
    kept->places = built->places;
    if (built->block_pages) kept->regions = *built->block_pages;
    kept->frame_overflows = built->frame_overflows;
    result.base = std::move(kept);
  }
  result.facts = std::move(built->facts);
  result.places = std::move(built->places);
  result.pages = std::move(built->pages);
  result.statistics = built->statistics;
  result.facing_mismatches = facing_page_bottom_mismatches(built->line_log);
  result.frame_overflows = std::move(built->frame_overflows);
  result.main_matter_start = std::move(built->main_matter_start);
  if (built->block_pages) result.regions = std::move(*built->block_pages);
  return result;
}

Result<PdfExportResult> collect_cover_risks(const PdfExportRequest& request) {
  return run_pdf_export(request);
}

}  // namespace sorvel::print
