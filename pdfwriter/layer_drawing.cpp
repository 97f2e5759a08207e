#include "pdfwriter/layer_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvel::pdfwriter {

namespace {

double unit(float component) { return std::clamp(static_cast<double>(component), 0.0, 1.0); }

void path_point(PdfLayer& layer, const char* op, PdfPoint p) {
  layer.operations.push_back(ContentOperation{op, {p.x, p.y}});
}

}  // namespace

void layer_set_color(PdfLayer& layer, PaintTarget target, const PdfColor& color) {
  bool fill = target == PaintTarget::fill;
  if (auto* rgb = std::get_if<RgbColor>(&color)) {
    layer.operations.push_back(
        ContentOperation{fill ? "rg" : "RG", {unit(rgb->red), unit(rgb->green), unit(rgb->blue)}});
  } else if (auto* grey = std::get_if<GreyColor>(&color)) {
    layer.operations.push_back(ContentOperation{fill ? "g" : "G", {unit(grey->level)}});
  } else {
    const auto& cmyk = std::get<CmykColor>(color);
    layer.operations.push_back(ContentOperation{
        fill ? "k" : "K", {unit(cmyk.cyan), unit(cmyk.magenta), unit(cmyk.yellow), unit(cmyk.black)}});
  }
}

void layer_add_operation(PdfLayer& layer, ContentOperation operation) {
  layer.operations.push_back(std::move(operation));
}

void layer_add_operation(PdfLayer& layer, std::string op, std::vector<PdfObject> operands) {
  layer.operations.push_back(ContentOperation{std::move(op), std::move(operands)});
}

void layer_add_written(PdfLayer& layer, std::string content) {
  layer.operations.push_back(ContentOperation{std::move(content), {}});
}

void layer_add_polygon(PdfLayer& layer, const std::vector<std::vector<PdfPoint>>& rings, PaintMode mode,
                       WindingRule rule) {
  bool drew = false;
  for (const auto& ring : rings) {
    if (ring.size() < 2) continue;
    path_point(layer, "m", ring.front());
    for (std::size_t i = 1; i < ring.size(); ++i) path_point(layer, "l", ring[i]);
    layer.operations.push_back(ContentOperation{"h", {}});
    drew = true;
  }
  if (!drew) return;
  bool even_odd = rule == WindingRule::even_odd;
  switch (mode) {
    case PaintMode::clip:
      layer.operations.push_back(ContentOperation{even_odd ? "W*" : "W", {}});
      layer.operations.push_back(ContentOperation{"n", {}});
      break;
    case PaintMode::fill:
      layer.operations.push_back(ContentOperation{even_odd ? "f*" : "f", {}});
      break;
    case PaintMode::stroke:
      layer.operations.push_back(ContentOperation{"s", {}});
      break;
    case PaintMode::fill_and_stroke:
      layer.operations.push_back(ContentOperation{even_odd ? "b*" : "b", {}});
      break;
  }
}

void layer_add_line(PdfLayer& layer, const std::vector<PdfPoint>& points, bool closed) {
  if (points.size() < 2) return;
  path_point(layer, "m", points.front());
  for (std::size_t i = 1; i < points.size(); ++i) path_point(layer, "l", points[i]);
  layer.operations.push_back(ContentOperation{closed ? "s" : "S", {}});
}

void layer_set_text_matrix(PdfLayer& layer, double x, double y, double rotation_degrees) {
  double radians = rotation_degrees * std::numbers::pi / 180.0;
  double c = std::cos(radians), s = std::sin(radians);
  layer.operations.push_back(ContentOperation{"Tm", {c, s, -s, c, x, y}});
}

void layer_begin_actual_text(PdfLayer& layer, std::string_view utf8) {
  PdfDictionary properties;
  properties.set("ActualText", pdf_text_string(utf8));
  layer.operations.push_back(ContentOperation{"BDC", {pdf_name("Span"), std::move(properties)}});
}

void layer_end_marked_content(PdfLayer& layer) { layer.operations.push_back(ContentOperation{"EMC", {}}); }

PdfResult<Done> splice_page_entries(PdfLayer& layer, std::size_t position,
                                    std::vector<ContentOperation> entries) {
  if (position > layer.operations.size()) {
    return PdfError("The recorded position lies past the end of the layer's operations.");
  }
  layer.operations.insert(layer.operations.begin() + static_cast<std::ptrdiff_t>(position),
                          std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  return Done{};
}

}  // namespace sorvel::pdfwriter
