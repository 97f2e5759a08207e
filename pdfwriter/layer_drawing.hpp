// Drawing on a layer: every call appends content operations in call order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdfwriter/pdf_document.hpp"

namespace sorvel::pdfwriter {

enum class PaintTarget { fill, outline };

// Components 0 to 1; values outside are clamped when written.
struct RgbColor {
  float red = 0, green = 0, blue = 0;
};
struct GreyColor {
  float level = 0;
};
struct CmykColor {
  float cyan = 0, magenta = 0, yellow = 0, black = 0;
};
using PdfColor = std::variant<RgbColor, GreyColor, CmykColor>;

struct PdfPoint {
  double x = 0, y = 0;
};

enum class WindingRule { non_zero, even_odd };
// The numbers are the callers' paint modes.
enum class PaintMode { clip = 0, fill = 1, stroke = 2, fill_and_stroke = 3 };

// "rg", "g" or "k" for fills; "RG", "G" or "K" for outlines.
void layer_set_color(PdfLayer& layer, PaintTarget target, const PdfColor& color);

void layer_add_operation(PdfLayer& layer, ContentOperation operation);
void layer_add_operation(PdfLayer& layer, std::string op, std::vector<PdfObject> operands = {});
// Operations already written as content (see ContentOperation), kept as one: what many small
// operations would cost in objects, one string does.
void layer_add_written(PdfLayer& layer, std::string content);

// Each ring becomes a closed subpath; rings of fewer than two points are skipped.
void layer_add_polygon(PdfLayer& layer, const std::vector<std::vector<PdfPoint>>& rings, PaintMode mode,
                       WindingRule rule);
// An open (or closed) polyline stroked with the layer's outline colour and line width.
void layer_add_line(PdfLayer& layer, const std::vector<PdfPoint>& points, bool closed = false);

// "Tm": the text matrix of a translation (points) and a counter-clockwise rotation in degrees.
void layer_set_text_matrix(PdfLayer& layer, double x, double y, double rotation_degrees = 0);

// Marked content that tells readers the text the enclosed glyphs stand for (copy, search,
// screen readers): "BDC" /Span with /ActualText, closed by layer_end_marked_content ("EMC").
void layer_begin_actual_text(PdfLayer& layer, std::string_view utf8);
void layer_end_marked_content(PdfLayer& layer);

// Puts the entries into the layer's operations before the one at position (an earlier
// operation_count()); a position past the end is refused and changes nothing.
PdfResult<Done> splice_page_entries(PdfLayer& layer, std::size_t position,
                                    std::vector<ContentOperation> entries);

}  // namespace sorvel::pdfwriter
