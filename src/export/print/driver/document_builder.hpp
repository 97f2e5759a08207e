// The document builder: one composition of the whole book into a PDF document, from the page
// geometry and fonts of its print settings to the last page's furniture.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/print/artwork/artwork_raster.hpp"
#include "src/export/print/driver/composition.hpp"
#include "src/fonts/faces/font_report.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::print {

struct BuildRequest {
  // The pass records what the print-risk report checks, and answers it.
  bool record_print_risks = false;
  // What the pass before learnt of its pages (none on a first pass), for placing the page
  // objects anchored to chapters and passages.
  std::optional<PageFacts> previous_pass{};
  const std::atomic<bool>* cancel_flag = nullptr;  // set when a newer export supersedes this one
  const model::Book& book;
  std::filesystem::path project_folder;
  // By section id, the label of the page each section began on in the pass before (none on a
  // first pass): what the contents print; without one an entry shows its running index.
  std::optional<std::map<std::string, std::string>> toc_page_labels{};
  // Kept by the driver for all the passes of one export; without it the pass keeps its own.
  ArtworkCache* artwork_cache = nullptr;
  // The authorship certificate the copyright page marks, when the book asks for the mark.
  std::optional<exporting::ExportCertificate> provenance_certificate{};
  // By index-mark id, the page label and page number each mark fell on in the pass before (none
  // on a first pass, which lists no locators): what the index prints.
  std::optional<domain::apparatus::IndexMarkPageMaps> index_page_maps{};
  bool watermark = false;
  PictureSource& pictures;
  LineBreakCache* line_breaks = nullptr;  // kept across the passes of one export
  bool draft = false;                     // a pass whose document is only measured, never saved
  // The decorative layers carry marked-content tags the page preview finds them by.
  bool tag_editable = false;
  // The book's fonts, read once by the driver (the preview reads them under the storage lock);
  // without them the builder reads them itself.
  const fonts::FontTable* fonts = nullptr;
  // Every block's pages are recorded as it is drawn.
  bool record_block_pages = false;
  // When set, the bounds of every top-level chapter are recorded here.
  std::map<std::string, ChapterBounds>* chapter_bounds = nullptr;
  // When set, only that chapter is set, on a document whose first page stands for the page
  // before it; the document's page n is the book's page entry_page + n - 1.
  const ChapterWindow* window = nullptr;
  // With a previous pass: the pages of the passages page objects are anchored to, from that pass.
  AnchorPageMap known_passages{};
};

struct PdfBuildResult {
  domain::PrintRiskCollector print_risks;  // the print-risk recorder's records; empty when none was kept
  pdfwriter::SharedPdfDocument document;
  std::vector<PageRecord> pages;
  PageFacts facts;    // every member but the chapter ranges, which the driver derives
  PagePlaces places;  // the section pages; the passage ranges are the driver's to derive
  // By index-mark id, the page each mark fell on: what the next pass's index prints.
  std::map<std::string, std::string> index_page_labels;
  std::map<std::string, std::uint32_t> index_page_numbers;
  std::map<std::string, std::uint32_t> chapter_start_pages;
  std::vector<std::string> chapter_start_order;  // the book's order of those chapters
  std::vector<PassageAnchor> passage_anchors;    // in the order met
  LineStatistics statistics;
  std::vector<LoggedLine> line_log;
  domain::FrameOverflows frame_overflows;  // by page: the text boxes whose text does not fit
  std::optional<std::pair<std::string, std::uint32_t>> main_matter_start;  // folio and page, once set
  std::optional<std::vector<BlockPageSpan>> block_pages;                   // when asked for
  ChapterBounds window_exit;                                               // a window's chapter
  std::vector<fonts::LoadedFamily> font_report;  // the families the book's own fonts were loaded as
  std::uint32_t last_page_number = 0;            // the physical page count
  std::uint32_t last_folio = 0;                  // the folio the body reached (0: no body began)
  bool large_print = false;
};

// The profile the book's print uses: the active one, else the first, else a plain default.
model::StyleProfile print_style_of(const model::Book& book);

// A Large Print edition is told by its trim size's name, in these exact words.
bool is_large_print_edition(const model::Book& book);

// The pictures the book's figure blocks name, in reading order, each once.
std::vector<std::string> figure_ids_of(const model::Book& book);
// The pictures of the figures that are not cut round (which are laid flat on the paper).
std::set<std::string> flat_figure_ids_of(const model::Book& book);

Result<PdfBuildResult> build_pdf_document(const BuildRequest& request);

}  // namespace sorvel::print
