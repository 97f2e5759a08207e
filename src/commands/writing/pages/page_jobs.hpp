// The jobs of the writing view's page tools, on the cached print layout: one typeset page with
// its blocks' ink, glyphs and regions; the pages of one chapter; the pictures of passages.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/commands/writing/pages/print_layout.hpp"
#include "src/commands/writing/pages/writing_page_item.hpp"
#include "src/domain/page_ink/page_ink.hpp"

namespace sorvel::commands {

struct Caret {
  std::string node_id;
  std::uint64_t offset = 0;
};

// The page part of a writing page's answer (every key but `frameOverflow` and `anchorPages`),
// with the page answered.
struct RenderedPage {
  std::uint32_t page = 0;
  std::string json;  // the members from "page" to "regions", without braces
};
// The writing page's answer: the frame overflows of its page, the layout's anchor pages (JSON)
// and the rendered page.
struct WritingPage {
  std::vector<std::string> frame_overflow;
  std::string anchor_pages;
  RenderedPage rendered;
};
void write_writing_page(const WritingPage& page, std::string& out);

// One page of a chapter's answer; only the first carries the anchor pages (JSON).
struct ChapterPage {
  std::optional<std::string> anchor_pages;
  std::uint32_t page = 0;
  float width_pt = 0;
  float height_pt = 0;
  std::vector<WritingPageItem> items;
  // Each paragraph block's offset of its first glyph located on the page.
  std::unordered_map<std::string, std::uint64_t> starts;
};
void write_chapter_page(const ChapterPage& page, std::string& out);

// Whether the layout holds the page the answer would show (a layout of one chapter may not).
bool layout_answers(const PrintLayout& layout, std::uint32_t page, const std::optional<Caret>& caret);
Result<RenderedPage> render_writing_page(const PrintLayout& layout, const model::Book& book,
                                         std::uint32_t page, const std::optional<Caret>& caret);

// The writing page's answer from a layout: its frame overflows, anchor pages and the page.
Result<std::string> writing_page_answer(const PrintLayout& layout, const model::Book& book,
                                        std::uint32_t page, const std::optional<Caret>& caret);

Result<std::string> writing_page_job(const std::string& project, std::shared_ptr<const model::Book> book,
                                     const std::string& revision, std::uint32_t page,
                                     const std::optional<Caret>& caret, const CancelToken& token);

Result<std::string> chapter_pages_job(const std::string& project, std::shared_ptr<const model::Book> book,
                                      const std::string& revision, const std::string& section_id,
                                      const std::vector<std::string>& node_ids, const CancelToken& token);

// A picture of one block's ink alone, cut out of its typeset page: its place in points from the
// page's top-left corner, and the PNG in Base64.
struct PassageArt {
  std::string id;
  float left_pt = 0, top_pt = 0, width_pt = 0, height_pt = 0;
  std::string png;
};
void write_passage_art(const PassageArt& art, std::string& out);

// The pictures of the blocks `ids` of one page of the typeset PDF, in the order of the ids; a
// block without ink is left out. No ids: none, without reading the flag or the PDF.
Result<std::vector<PassageArt>> render_passage_art(const std::string& pdf, std::uint32_t page,
                                                   const std::vector<std::string>& ids,
                                                   const std::atomic<bool>* cancel);
// The ids of blocks placed on the page (each once, unknown ones dropped), rendered: a JSON array.
Result<std::string> passage_art_for_page(const PrintLayout& layout, std::uint32_t page,
                                         const std::vector<std::string>& ids, const CancelToken& token);

// Text boxes that the text flows around stay; pictures, adjustments of typeset items and boxes
// laid over the text are left out of a chapter's pages, whose text the editor lays over them.
void keep_flowing_text_frames(model::Book& book);

// A block set in a text frame stands on the page as its frame: its ink box gives way to the
// (last) frame box of the page.
void append_frame_items(std::vector<WritingPageItem>& items, const std::vector<print::BlockPageSpan>& regions,
                        std::uint32_t page);

}  // namespace sorvel::commands
