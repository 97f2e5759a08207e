// A typeset PDF read by a content interpreter: the interpreter walks one page as the renderer
// would draw it (content, then the visible annotations' appearances) and reports each painted
// thing to a device in page space (points, origin at the top-left corner, y downwards). The
// interpreter lives in a module loaded on first use (poppler and its libraries would otherwise
// be loaded by every start of the program).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/domain/page_ink/page_ink_collector.hpp"

namespace sorvel::domain::page_ink {

// One glyph of a shown run: its Unicode text (empty when the font gives none), the transform
// from its glyph space in thousandths of an em (the baseline at y 0, up positive) into page
// space, its character code, and the advance its font gives in thousandths of an em (none when
// the font gives none). A glyph of a Type 3 font carries that font's widths instead.
struct PlacedGlyph {
  std::string text;
  Transform to_page;
  std::uint32_t code = 0;
  std::optional<double> advance;
  std::shared_ptr<const Type3Widths> type3;
};

// The glyph as the ink collector takes it; it borrows the Type 3 widths of `glyph`.
inline InkGlyph ink_glyph_of(const PlacedGlyph& glyph) {
  InkGlyph ink;
  if (!glyph.text.empty()) ink.text = glyph.text;
  ink.transform = glyph.to_page;
  ink.code = glyph.code;
  ink.type3 = glyph.type3.get();
  ink.advance = glyph.advance;
  return ink;
}

class PageDevice {
 public:
  virtual ~PageDevice() = default;
  virtual void begin_marked(std::string_view tag) = 0;
  virtual void end_marked() = 0;
  // A filled or stroked path: its segments in user space and the transform into page space.
  virtual void path_painted(const std::vector<PathSegment>& path, const Transform& to_page) = 0;
  // An image: its unit square under the transform into page space.
  virtual void image_drawn(const Transform& to_page) = 0;
  // One text-showing operation.
  virtual void glyph_run(const std::vector<PlacedGlyph>& glyphs) = 0;
};

struct PdfPageSize {
  double width = 0, height = 0;  // points: the visible box, turned by the page's rotation
};

// A PDF loaded for interpretation; pages are counted from 1.
class InterpretedPdf {
 public:
  virtual ~InterpretedPdf() = default;
  virtual std::uint32_t page_count() const = 0;
  virtual PdfPageSize page_size(std::uint32_t page) const = 0;
  virtual void interpret(std::uint32_t page, PageDevice& device) const = 0;
};

// The module's functions, as its one exported symbol answers them.
struct PageInterpreterFunctions {
  // Null for bytes that are no PDF. The document keeps its own copy of the bytes.
  std::unique_ptr<InterpretedPdf> (*open)(std::string_view bytes);
};
inline constexpr const char* kPageInterpreterEntry = "sorvel_page_interpreter_functions";

// The loaded module's functions, or why it could not be loaded.
Result<const PageInterpreterFunctions*> page_interpreter();

// Opens typeset bytes: "The typeset pages could not be opened." when they are no PDF.
Result<std::shared_ptr<const InterpretedPdf>> open_interpreted_pdf(std::string_view bytes);

}  // namespace sorvel::domain::page_ink
