/*
 * Turns print layouts into JSON for the editor: one drawn page with its ink boxes and glyphs, the
 * measured pages of a chapter, or cut-out pictures of single passages. writing_page_job tries the
 * writing layout first and falls back to the whole book's when layout_answers says the first
 * cannot serve. A layout may hold only a window of the book, so book page numbers and the PDF's
 * own must be kept apart; render_writing_page converts between them. chapter_pages_job hands its
 * layout to keep_passage_art_layout once its pages are done.
 */
#include "src/commands/writing/pages/page_jobs.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "json/text.hpp"
#include "src/domain/page_ink/writing_glyphs.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/print/preview/page_picture.hpp"

namespace sorvel::commands {

namespace ink = domain::page_ink;

namespace {

// Page numbers are copied unconverted, which suits a layout whose PDF begins at the book's first
// page. render_writing_page builds its own list because its layout may be a window.
std::vector<ink::BlockPlace> places_of(const std::vector<print::BlockPageSpan>& regions) {
  std::vector<ink::BlockPlace> places;
  places.reserve(regions.size());
  for (const auto& region : regions) places.push_back({region.block_id, region.page});
  return places;
}

// The blocks' ink boxes as fractions of a page w × h points, from its top-left corner, in the
// order the blocks first put ink on the page.
std::vector<WritingPageItem> page_items(const ink::PageInkCollector& collector, double w, double h) {
  std::vector<WritingPageItem> items;
  items.reserve(collector.keys.size());
  // Every key needs a box, as at() throws otherwise. On a page 432 points wide, a box from 72 to
  // 216 gives a left edge of 0.1667 and a width of 0.3333.
  for (const std::string& key : collector.keys) {
    const ink::InkBox& box = collector.boxes.at(key);
    items.push_back({key, box.x0 / w, box.y0 / h, (box.x1 - box.x0) / w, (box.y1 - box.y0) / h});
  }
  return items;
}

// The finiteness tests matter beside the sign tests: an infinite width is greater than zero, yet
// page_items divides by it.
bool sized(const ink::PdfPageSize& size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

void append_f32(std::string& out, double value) { json::append_f32(out, static_cast<float>(value)); }

// The caret's page: the first page of its block, or a later one where the block's glyphs
// reach the caret's offset.
std::uint32_t caret_page(const ink::InterpretedPdf& pdf, const std::vector<ink::BlockPlace>& places,
                         const model::Book& book, const Caret& caret, std::uint32_t page) {
  // The set removes repeats and sorts, so the walk below goes through the block's pages in reading
  // order. Pages outside the PDF are left out.
  std::set<std::uint32_t> pages;
  for (const auto& place : places)
    if (place.node_id == caret.node_id && place.page >= 1 && place.page <= pdf.page_count())
      pages.insert(place.page);
  // A block with no place in this PDF leaves the caller's page as it was.
  if (pages.empty()) return page;
  page = *pages.begin();
  // With one page, or a caret at the block's start, the first page is the answer and no glyphs
  // need locating.
  if (pages.size() < 2 || caret.offset == 0) return page;
  // Say a block's glyphs cover offsets 0 to 900 on page 4 and 900 to 1500 on page 5. A caret at
  // 1000 is reached on page 4 but not passed, so the walk goes on and settles on page 5. A caret
  // at exactly 900 also lands on page 5, because an end of 900 is not beyond it.
  for (std::uint32_t q : pages) {
    const auto glyphs = ink::locate_writing_glyphs(pdf, q, places, book);
    bool reached = false, beyond = false;
    for (const auto& glyph : glyphs) {
      if (glyph.node_id != caret.node_id) continue;
      reached = reached || glyph.offset <= caret.offset;
      beyond = beyond || glyph.end > caret.offset;
    }
    // A page whose glyphs all start after the caret ends the walk without being chosen, so the
    // last page that reached the caret stands.
    if (reached) page = q;
    if (beyond) break;
  }
  return page;
}

}  // namespace

// Edits the book in place, so callers sharing a book must pass a copy. Only text objects with one
// of the three named wraps survive; every other kind of page object goes.
void keep_flowing_text_frames(model::Book& book) {
  auto& objects = book.export_settings.print.page_objects;
  std::erase_if(objects, [](const model::PrintPageObject& object) {
    const auto* text = std::get_if<model::PrintPageObject::Text>(&object);
    return !text || (text->wrap != "aboveBelow" && text->wrap != "inline" && text->wrap != "square");
  });
}

// A placed frame's box replaces the ink box measured for the same block and goes to the end of the
// list. If a block has two placed regions on the page, the later one wins.
void append_frame_items(std::vector<WritingPageItem>& items, const std::vector<print::BlockPageSpan>& regions,
                        std::uint32_t page) {
  for (const auto& region : regions) {
    if (region.page != page || !region.placed) continue;
    std::erase_if(items, [&](const WritingPageItem& item) { return item.id == region.block_id; });
    items.push_back({region.block_id, region.box[0], region.box[1], region.box[2], region.box[3]});
  }
}

// A layout without a window holds the whole book and can serve any request. In a window, every
// region of the caret's block must be held, because caret_page may have to walk all of them. A
// caret whose block has no region falls back to the requested page: 0 means page 1, and 500 in a
// book of 320 pages means 320.
bool layout_answers(const PrintLayout& layout, std::uint32_t requested, const std::optional<Caret>& caret) {
  if (!layout.window) return true;
  bool caret_placed = false;
  if (caret)
    for (const auto& region : layout.regions)
      if (region.block_id == caret->node_id) {
        if (!layout.holds(region.page)) return false;
        caret_placed = true;
      }
  return caret_placed || layout.holds(requested == 0 ? 1 : std::min(requested, layout.page_count));
}

Result<RenderedPage> render_writing_page(const PrintLayout& layout, const model::Book& book,
                                         std::uint32_t requested, const std::optional<Caret>& caret) {
  // The same bytes feed both the interpreter and the drawing below, so the ink boxes and the
  // picture describe one document.
  const std::string shown = print::without_srgb_output_intent(layout.pdf);
  auto opened = ink::open_interpreted_pdf(shown);
  if (!opened) return std::move(opened).take_error();
  // This reference points into what `opened` holds, so `opened` has to stay alive until the
  // function ends.
  const ink::InterpretedPdf& pdf = **opened;
  // For a window, the count is the whole book's, not the number of pages in the partial PDF.
  const std::uint32_t count = layout.window ? layout.page_count : pdf.page_count();
  if (count == 0) return make_error("The manuscript has no printable pages.");
  std::uint32_t page = requested == 0 ? 1 : std::min(requested, count);
  // A page outside the window gives way to the window's first page. Reading layout.window here
  // relies on holds() being true whenever there is no window.
  if (!layout.holds(page)) page = layout.window->first;
  // The blocks' places on the pages the document holds, by its own page numbers.
  std::vector<ink::BlockPlace> places;
  places.reserve(layout.regions.size());
  for (const auto& region : layout.regions)
    if (layout.holds(region.page)) places.push_back({region.block_id, layout.pdf_page(region.page)});
  // From here `at` is the PDF's own number and `page` the book's. With a window offset of 40, PDF
  // page 3 is book page 43. The caret may move `at`, so `page` is worked out again from it
  // afterwards.
  std::uint32_t at = layout.pdf_page(page);
  if (caret) at = caret_page(pdf, places, book, *caret, at);
  page = at + (layout.window ? layout.window->offset : 0);
  const ink::PdfPageSize size = pdf.page_size(at);
  // Has to come before page_items, which divides by this width and height.
  if (!sized(size)) return make_error("Check the print trim size in Book settings.");

  auto picture = print::draw_pdf_page(shown, at);
  if (!picture) return std::move(picture).take_error();
  // One pass over the page measures its ink and locates its glyphs.
  ink::InkDevice ink_device;
  const auto glyphs = ink::locate_writing_glyphs(pdf, at, places, book, &ink_device);
  std::vector<print::BlockPageSpan> on_page;
  for (const auto& region : layout.regions)
    if (region.page == page) on_page.push_back(region);
  std::vector<WritingPageItem> items = page_items(ink_device.collector, size.width, size.height);
  // Runs after the ink items exist, since it replaces those of placed frames.
  append_frame_items(items, on_page, page);

  // Builds object members without the enclosing braces; write_writing_page adds those around its
  // own members.
  std::string out = "\"page\":" + std::to_string(page) + ",\"count\":" + std::to_string(count) +
                    ",\"width\":" + std::to_string(picture->width_px) + ",\"widthMm\":";
  // Reckoned in double from the page's points and only then written at single precision: in float
  // a 6 × 9 in page came out 228.59999 mm high.
  append_f32(out, size.width * 25.4 / 72.0);
  out += ",\"heightMm\":";
  // A height of 648 points gives 648 × 25.4 / 72 = 228.6 mm.
  append_f32(out, size.height * 25.4 / 72.0);
  out += ",\"height\":" + std::to_string(picture->height_px) + ",\"png\":";
  json::append_quoted(out, exporting::base64_encode(picture->png));
  out += ",\"items\":";
  write_writing_page_items_json(items, out);
  out += ",\"text\":";
  json::append_quoted(out, ink_device.collector.text);
  out += ",\"glyphs\":" + ink::writing_glyphs_json(glyphs) + ",\"regions\":" + regions_json(on_page);
  return RenderedPage{page, std::move(out)};
}

// anchor_pages and rendered.json are JSON already and go in raw; only the overflow entries are
// plain text that needs quoting.
void write_writing_page(const WritingPage& page, std::string& out) {
  out += "{\"frameOverflow\":[";
  for (std::size_t i = 0; i < page.frame_overflow.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, page.frame_overflow[i]);
  }
  out += "],\"anchorPages\":" + page.anchor_pages + "," + page.rendered.json + "}";
}

Result<std::string> writing_page_answer(const PrintLayout& layout, const model::Book& book,
                                        std::uint32_t page, const std::optional<Caret>& caret) {
  auto rendered = render_writing_page(layout, book, page, caret);
  if (!rendered) return std::move(rendered).take_error();
  WritingPage answer;
  // Looked up by the page actually rendered, which can differ from the requested one after
  // clamping or following the caret.
  if (auto found = layout.frame_overflows.find(rendered->page); found != layout.frame_overflows.end())
    answer.frame_overflow = found->second;
  answer.anchor_pages = anchor_pages_json(layout.facts, layout.places);
  answer.rendered = std::move(*rendered);
  std::string out;
  write_writing_page(answer, out);
  return out;
}

void write_chapter_page(const ChapterPage& page, std::string& out) {
  out += '{';
  // Left out altogether when unset; chapter_pages_job sets it on the first page of its answer
  // only.
  if (page.anchor_pages) out += "\"anchorPages\":" + *page.anchor_pages + ",";
  out += "\"page\":" + std::to_string(page.page) + ",\"widthPt\":";
  json::append_f32(out, page.width_pt);
  out += ",\"heightPt\":";
  json::append_f32(out, page.height_pt);
  out += ",\"items\":";
  write_writing_page_items_json(page.items, out);
  out += ",\"starts\":{";
  // A flag is needed because `out` already holds text, so its length cannot tell whether an entry
  // was written.
  bool more = false;
  for (const auto& [id, offset] : page.starts) {
    if (more) out += ',';
    more = true;
    json::append_quoted(out, id);
    out += ":" + std::to_string(offset);
  }
  out += "}}";
}

Result<std::string> writing_page_job(const std::string& project, std::shared_ptr<const model::Book> book,
                                     const std::string& revision, std::uint32_t page,
                                     const std::optional<Caret>& caret, const CancelToken& token) {
  auto layout = obtain_writing_layout(project, book, revision, token);
  if (!layout) return std::move(layout).take_error();
  // A page beyond the chapter set alone asks for the whole book.
  if (!layout_answers(**layout, page, caret)) layout = obtain_print_layout(project, book, revision, token);
  // Tested a second time because the line above may have replaced the layout with a failed one.
  if (!layout) return std::move(layout).take_error();
  return writing_page_answer(**layout, *book, page, caret);
}

Result<std::string> chapter_pages_job(const std::string& project, std::shared_ptr<const model::Book> book,
                                      const std::string& revision, const std::string& section_id,
                                      const std::vector<std::string>& node_ids, const CancelToken& token) {
  // The book is shared and const, so the frames are taken off a copy.
  auto flowing = std::make_shared<model::Book>(*book);
  keep_flowing_text_frames(*flowing);
  // With nothing taken off, the book's own layout serves: the one the writing page reads.
  const bool changed =
      flowing->export_settings.print.page_objects.size() != book->export_settings.print.page_objects.size();
  // Comparing the counts is enough, because keep_flowing_text_frames only removes objects and
  // never alters one.
  auto obtained = changed ? obtain_flowing_frames_layout(project, flowing, revision, token)
                          : obtain_print_layout(project, flowing, revision, token);
  if (!obtained) return std::move(obtained).take_error();
  const std::shared_ptr<const PrintLayout> layout = *obtained;
  auto opened = ink::open_interpreted_pdf(layout->pdf);
  if (!opened) return std::move(opened).take_error();
  const ink::InterpretedPdf& pdf = **opened;

  const std::set<std::string> wanted(node_ids.begin(), node_ids.end());
  std::set<std::uint32_t> pages;
  for (const auto& region : layout->regions)
    if (wanted.count(region.block_id)) pages.insert(region.page);
  std::optional<std::uint32_t> first;
  // The section's recorded start comes first; without one, the earliest page holding a wanted
  // block serves.
  if (auto start = layout->places.section_pages.find(section_id); start != layout->places.section_pages.end())
    first = start->second;
  else if (!pages.empty())
    first = *pages.begin();
  if (!first) return std::string("[]");  // the passage pictures keep the layout they had
  const std::uint32_t last = pages.empty() ? *first : *pages.rbegin();
  // With a start on page 12 and wanted blocks on pages 13 to 15, this covers 12 to 15. If the
  // blocks end before the start, max keeps the start page itself, and min stops at the PDF's last
  // page.
  const std::uint32_t end = std::min(pdf.page_count(), std::max(*first, last));
  const auto places = places_of(layout->regions);

  std::string list = "[";
  for (std::uint32_t page = *first; page <= end; ++page) {
    // Checked before each page, so a superseded job stops without measuring the rest. The token is
    // dereferenced and must not be null here, unlike in render_passage_art.
    if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();
    const ink::PdfPageSize size = pdf.page_size(page);
    ink::InkDevice ink_device;
    const auto glyphs = ink::locate_writing_glyphs(pdf, page, places, *flowing, &ink_device);
    ChapterPage record;
    record.page = page;
    record.width_pt = static_cast<float>(size.width);
    record.height_pt = static_cast<float>(size.height);
    record.items = page_items(ink_device.collector, size.width, size.height);
    append_frame_items(record.items, layout->regions, page);
    // try_emplace keeps the first offset seen for a block: glyphs at 140, 141 and 142 leave its
    // start on this page at 140.
    for (const auto& glyph : glyphs) record.starts.try_emplace(glyph.node_id, glyph.offset);
    if (page == *first) record.anchor_pages = anchor_pages_json(layout->facts, layout->places);
    if (list.size() > 1) list += ',';
    write_chapter_page(record, list);
  }
  // Checked once more before the layout is kept, so a job superseded during its last page does not
  // hand over its layout.
  if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();
  if (auto kept = keep_passage_art_layout(layout); !kept) return std::move(kept).take_error();
  return list + "]";
}

void write_passage_art(const PassageArt& art, std::string& out) {
  out += "{\"id\":";
  json::append_quoted(out, art.id);
  out += ",\"leftPt\":";
  json::append_f32(out, art.left_pt);
  out += ",\"topPt\":";
  json::append_f32(out, art.top_pt);
  out += ",\"widthPt\":";
  json::append_f32(out, art.width_pt);
  out += ",\"heightPt\":";
  json::append_f32(out, art.height_pt);
  out += ",\"png\":";
  json::append_quoted(out, art.png);
  out += '}';
}

// Results follow the order of ids but can be fewer, since an id without a crop is skipped. That is
// why each picture carries its own id.
Result<std::vector<PassageArt>> render_passage_art(const std::string& pdf, std::uint32_t page,
                                                   const std::vector<std::string>& ids,
                                                   const std::atomic<bool>* cancel) {
  // Returns before the QPDF functions are requested, so an empty list succeeds even where they are
  // unavailable.
  if (ids.empty()) return std::vector<PassageArt>{};
  if (cancel && cancel->load()) return make_error("Print update superseded");
  auto qpdf = domain::qpdf_functions();
  if (!qpdf) return std::move(qpdf).take_error();
  auto rebuilt = (*qpdf)->passage_pages(pdf, page, ids, cancel);
  if (!rebuilt) return std::move(rebuilt).take_error();
  // One crop is asked for per id, and ids[i] below relies on crop i belonging to it.
  auto crops = print::crop_pdf_pages(*rebuilt, ids.size(), cancel);
  if (!crops) return std::move(crops).take_error();
  std::vector<PassageArt> pictures;
  for (std::size_t i = 0; i < crops->size(); ++i) {
    const auto& crop = (*crops)[i];
    if (!crop) continue;
    // Dividing by the crop's scale gives points: at scale 2, edges at 300 and 500 become a left of
    // 150 and a width of 100.
    pictures.push_back(
        {ids[i], static_cast<float>(crop->left / crop->scale), static_cast<float>(crop->top / crop->scale),
         static_cast<float>((crop->right - crop->left) / crop->scale),
         static_cast<float>((crop->bottom - crop->top) / crop->scale), exporting::base64_encode(crop->png)});
  }
  return pictures;
}

// The one `page` selects regions and also addresses the PDF, so the layout's page numbers must
// match the PDF's own, which a window with an offset would not give.
Result<std::string> passage_art_for_page(const PrintLayout& layout, std::uint32_t page,
                                         const std::vector<std::string>& ids, const CancelToken& token) {
  std::set<std::string> on_page;
  for (const auto& region : layout.regions)
    if (region.page == page) on_page.insert(region.block_id);
  std::vector<std::string> kept;
  // Keeps the caller's order while dropping repeats and blocks of other pages: b, a, b, z with z
  // elsewhere becomes b, a.
  for (const auto& id : ids)
    if (on_page.count(id) && std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
  auto pictures = render_passage_art(layout.pdf, page, kept, token.get());
  if (!pictures) return std::move(pictures).take_error();
  std::string out = "[";
  for (const PassageArt& art : *pictures) {
    if (out.size() > 1) out += ',';
    write_passage_art(art, out);
  }
  return out + "]";
}

}  // namespace sorvel::commands
