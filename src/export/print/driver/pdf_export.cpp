#include "src/export/print/driver/pdf_export.hpp"

#include <algorithm>

#include "src/domain/layout/styles/pro_typography.hpp"
#include "src/export/print/driver/apparatus_back_matter.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/furniture/page_objects.hpp"
#include "src/export/print/notes/endnote_gathering.hpp"
#include "src/export/print/output/image_folding.hpp"
#include "src/export/common/export_preparation.hpp"
#include "src/export/common/note_numbering.hpp"
#include "src/export/common/provenance_certificate.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::print {

namespace p = sorvel::persistence;

namespace {

const char* const kSuperseded = "Print update superseded";
constexpr unsigned kMostPasses = 4;

bool is_set(const std::shared_ptr<std::atomic<bool>>& flag) { return flag && flag->load(); }

bool any_anchored_page_object(const model::Book& book) {
  for (const auto& object : book.export_settings.print.page_objects)
    if (std::visit([](const auto& o) { return static_cast<bool>(o.anchor); },
                   static_cast<const std::variant<model::PrintPageText, model::PrintPageImage,
                                                  model::PrintPageSource>&>(object)))
      return true;
  return false;
}

}  // namespace

std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> chapter_page_ranges(
    const std::map<std::string, std::uint32_t>& starts, std::uint32_t last_page) {
  std::vector<std::pair<std::uint32_t, std::string>> ordered;
  for (const auto& [id, page] : starts) {
    if (id.rfind("part/", 0) == 0) continue;
    ordered.emplace_back(page, id);
  }
  std::sort(ordered.begin(), ordered.end());
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> ranges;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const std::uint32_t first = ordered[i].first;
    // Chapters that start on the same page all run to the page before the next later start.
    std::size_t next = i + 1;
    while (next < ordered.size() && ordered[next].first == first) ++next;
    const std::uint32_t last = next < ordered.size() ? ordered[next].first - 1 : last_page;
    ranges["chapter/" + ordered[i].second] = {first, std::max(first, last)};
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

Result<PdfExportResult> run_pdf_export(const PdfExportRequest& request) {
  if (is_set(request.superseded)) return make_error(kSuperseded);

  // An export holds the storage lock for its whole run, so no project file changes under it. A
  // preview works on its own copy of the book: it holds the lock only while it reads the book's
  // files, so that saves do not wait behind a composition.
  std::optional<p::StorageGuard> lock(p::storage_lock());
  if (auto outside = p::ensure_output_outside_pending_recovery(request.project); !outside) {
    return make_error(outside.error());
  }
  // Branch marks added (the title, and so the document's Title, gains the branch suffix), named
  // styles resolved and the inline text frames read into their chapters; frames placed on a page
  // stay page objects and are drawn where they stand, except in a Large Print edition, where
  // every text frame reads into its chapter and no frame text is set below 16 pt.
  auto styled = exporting::prepare_marked_book_for_export(request.book);
  if (!styled) return make_error(styled.error());
  const model::Book& resolved = *styled ? **styled : request.book;
  auto prepared = domain::pro_typography_frames(resolved, is_large_print_edition(resolved), false);
  if (!prepared) return make_error(prepared.error());
  const model::Book& source = *prepared ? **prepared : resolved;
  PictureSource pictures(request.project, source.assets);
  const auto picture_ids = picture_ids_of(source);
  if (auto checked = pictures.check(picture_ids); !checked) return make_error(checked.error());
  std::optional<std::string> link;
  if (auto certificate = exporting::provenance_certificate_for_exports(request.project))
    link = std::move(certificate->verify_url);
  std::optional<ApparatusCopy> apparatus =
      render_print_apparatus(source, p::load_apparatus_file(request.project));
  // Footnotes numbered after the apparatus has set its citation notes into the text.
  std::optional<model::Book> numbered = exporting::number_notes(apparatus ? apparatus->book : source);
  if (numbered && apparatus) apparatus->book = std::move(*numbered);
  // Endnotes cannot stand where they were written: they go to their section's end or the back.
  std::optional<model::Book> gathered =
      gather_endnotes_for_print(apparatus ? apparatus->book : numbered ? *numbered : source);
  if (gathered && apparatus) apparatus->book = std::move(*gathered);
  const model::Book& book = apparatus ? apparatus->book : gathered ? *gathered : numbered ? *numbered : source;
  // The project's fonts are read once, for every pass, while the lock is held.
  const fonts::FontTable font_table = fonts::load_export_fonts(book, print_style_of(book), request.project);
  if (request.preview) {
    pictures.read_files_now(picture_ids);
    lock.reset();
  }
  if (request.on_compose) request.on_compose();

  const std::atomic<bool>* flag = request.superseded.get();
  const bool anchored = any_anchored_page_object(book);
  PdfExportResult result;
  LineBreakCache line_breaks;
  auto compose = [&](const std::optional<PageFacts>& known) -> Result<BuiltDocument> {
    const bool collecting = line_breaks.collecting();
    if (!collecting) ++result.passes;
    const std::size_t appended = apparatus ? append_print_back_matter(*apparatus, known) : 0;
    // A pass without any page facts is never the last: it only measures.
    BuildRequest build{book, request.project, request.watermark, known, flag, pictures,
                       link, &line_breaks, !known.has_value()};
    // A preview tags every block's drawing, which the writing view finds the blocks by; anything
    // else only when an object is anchored to a chapter.
    build.tag_editable = request.preview || anchored;
    // The writing view lays the manuscript over its pages: every block's parts are recorded.
    build.record_block_pages = request.preview;
    build.fonts = &font_table;
    if (apparatus) build.index_columns = apparatus->apparatus.index_settings.columns;
    auto built = build_pdf_document(build);
    if (apparatus) remove_print_back_matter(*apparatus, appended);
    if (!built) return built;
    built->facts.chapter_ranges =
        chapter_page_ranges(built->chapter_start_pages, static_cast<std::uint32_t>(built->pages.size()));
    built->facts.passage_ranges = passage_page_ranges(built->passage_anchors);
    return built;
  };

  // Each pass prints what the one before learnt about the pages (contents, index locators); the
  // composition is done once a pass learns nothing new. The index can move the pages after it,
  // so a few passes may be needed; the last one is kept if they never settle.
  std::optional<PageFacts> known = request.known_facts;
  if (!known) {
    // The walk that collects the paragraphs and breaks them side by side; its document is only
    // dropped, and a failure is the measuring pass's to report.
    line_breaks.start_collecting();
    if (auto collected = compose(known)) pdfwriter::drop_pdf_document(collected->document);
    if (line_breaks.collecting()) line_breaks = LineBreakCache();
  }
  auto built = compose(known);
  if (!built) return make_error(built.error());
  while (!(known && built->facts == *known) && result.passes < kMostPasses) {
    known = std::move(built->facts);
    pdfwriter::drop_pdf_document(built->document);
    built = compose(known);
    if (!built) return make_error(built.error());
  }
  if (is_set(request.superseded)) {
    pdfwriter::drop_pdf_document(built->document);
    return make_error(kSuperseded);
  }
  auto bytes = pdfwriter::save_pdf_document(*built->document);
  if (!bytes) return make_error(bytes.error().display_text());
  result.bytes = deduplicate_pdf_images(std::move(*bytes));
  result.facts = std::move(built->facts);
  result.pages = std::move(built->pages);
  result.statistics = built->statistics;
  result.facing_mismatches = facing_page_bottom_mismatches(built->line_log);
  result.frame_overflows = std::move(built->frame_overflows);
  result.main_matter_start = std::move(built->main_matter_start);
  if (built->block_pages) result.regions = std::move(*built->block_pages);
  return result;
}

}  // namespace sorvel::print
