// Writing glyphs: for each glyph a paragraph drew on a typeset page, the stretch of the
// paragraph's text it stands for (UTF-16 offsets) and its box on the page, found by following
// the blocks' marked sequences and matching each glyph's text against the paragraph's.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/domain/page_ink/page_device.hpp"

namespace sorvel::domain::page_ink {

struct WritingGlyph {
  std::string node_id;
  std::uint64_t offset = 0, end = 0;             // UTF-16 code units of the paragraph's text
  double x = 0, right = 0, top = 0, bottom = 0;  // fractions of the page
};

// Where one part of a block lies: the block and its page (from 1).
struct BlockPlace {
  std::string node_id;
  std::uint32_t page = 0;
};

struct ParagraphState {
  std::string text;
  std::size_t byte = 0;
  std::uint64_t utf16 = 0;
};
using ParagraphStates = std::map<std::string, ParagraphState>;

// The texts of the wanted paragraph blocks of the sections (volumes walked through, parts
// skipped); a later block of the same id replaces an earlier one.
void collect_paragraph_texts(const std::vector<model::Section>& sections, const std::set<std::string>& wanted,
                             ParagraphStates& states);

// The device that matches glyph runs against the paragraph states.
class GlyphLocator final : public PageDevice {
 public:
  GlyphLocator(ParagraphStates& states, PdfPageSize size) : states_(states), size_(size) {}
  void begin_marked(std::string_view tag) override;
  void end_marked() override;
  void path_painted(const std::vector<PathSegment>&, const Transform&) override {}
  void image_drawn(const Transform&) override {}
  void glyph_run(const std::vector<PlacedGlyph>& glyphs) override { match_glyph_run(glyphs); }
  // One text-showing operation: each glyph matched against the innermost located paragraph.
  void match_glyph_run(const std::vector<PlacedGlyph>& glyphs);

  std::vector<WritingGlyph> glyphs;

 private:
  ParagraphStates& states_;
  PdfPageSize size_;
  PageInkCollector marks_;
};

// The glyphs of `page` (from 1 to the page count): the pages from where its paragraphs begin
// are interpreted in turn so that the offsets carry on from the earlier pages.
// `also`, when given, hears the interpretation of `page` too (the page's ink measured in the same
// pass).
std::vector<WritingGlyph> locate_writing_glyphs(const InterpretedPdf& pdf, std::uint32_t page,
                                                const std::vector<BlockPlace>& regions,
                                                const model::Book& book, PageDevice* also = nullptr);

// Hands every report to two devices.
class BothDevices final : public PageDevice {
 public:
  BothDevices(PageDevice& first, PageDevice& second) : first_(first), second_(second) {}
  void begin_marked(std::string_view tag) override {
    first_.begin_marked(tag);
    second_.begin_marked(tag);
  }
  void end_marked() override {
    first_.end_marked();
    second_.end_marked();
  }
  void path_painted(const std::vector<PathSegment>& path, const Transform& to_page) override {
    first_.path_painted(path, to_page);
    second_.path_painted(path, to_page);
  }
  void image_drawn(const Transform& to_page) override {
    first_.image_drawn(to_page);
    second_.image_drawn(to_page);
  }
  void glyph_run(const std::vector<PlacedGlyph>& glyphs) override {
    first_.glyph_run(glyphs);
    second_.glyph_run(glyphs);
  }

 private:
  PageDevice& first_;
  PageDevice& second_;
};

// One glyph as a JSON object (a coordinate that is not finite as null), and a list of them.
void write_writing_glyph(const WritingGlyph& glyph, std::string& out);
std::string writing_glyphs_json(const std::vector<WritingGlyph>& glyphs);

}  // namespace sorvel::domain::page_ink
