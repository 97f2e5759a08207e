#include "src/domain/layout/pictures/svg/svg_canvas.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_cost.hpp"

namespace sorvel::domain {

Result<void> fit_svg_canvas(PreparedSvg& prepared, SvgCanvas canvas) {
  const double own_width = prepared.width, own_height = prepared.height;
  if (!std::isfinite(own_width) || !std::isfinite(own_height)) return make_error("imageTooLarge");
  // Priced on the very text the renderer reads.
  pugi::xml_document document;
  const std::string_view text = prepared_svg_text(prepared);
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
    return make_error("imageUnsupported");
  const pugi::xml_node root = document.document_element();
  double scale = canvas.scale;
  const auto side = [](double v) { return std::max(1.0, std::round(v)); };
  if (canvas.fit && own_width > 0 && own_height > 0) {
    scale = std::min(scale, max_picture_side / std::max(own_width, own_height));
    while (side(own_width * scale) * side(own_height * scale) > static_cast<double>(max_picture_pixels))
      scale *= 0.99;
  }
  // A print figure with a soft shadow prints a little softer rather than blank.
  const double least = std::min(1.0, scale);
  for (;;) {
    prepared.width = own_width * scale;
    prepared.height = own_height * scale;
    prepared.scale = scale;
    const double width = side(prepared.width);
    const double height = side(prepared.height);
    auto checked = [&]() -> Result<void> {
      if (auto pixels = check_image_size(width, height); !pixels) return std::move(pixels).take_error();
      const std::uint64_t memory = prepared.embedded_bytes + static_cast<std::uint64_t>(width * height * 4);
      if (memory > 256'000'000) return make_error("imageTooLarge");
      return check_render_cost(root, width, height, memory, scale);
    }();
    if (checked) return {};
    if (!canvas.fit || scale <= least) return checked;
    scale = std::max(least, scale * 0.7);
  }
}

namespace {
constexpr double kReadingSide = 2048;
// The least a reading system shows a figure at, however small the drawing says it is.
constexpr double kLeastShownSide = 512;

// The drawings a sanitised drawing carries inside it, as the sanitiser writes them.
std::vector<std::string> nested_drawings(std::string_view document) {
  static constexpr std::string_view kPrefix = "data:image/svg+xml;base64,";
  std::vector<std::string> out;
  pugi::xml_document parsed;
  if (!parsed.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8))
    return out;
  std::vector<pugi::xml_node> pending{parsed.document_element()};
  while (!pending.empty()) {
    pugi::xml_node at = pending.back();
    pending.pop_back();
    for (pugi::xml_attribute attribute : at.attributes()) {
      const std::string_view value = attribute.value();
      if (!value.starts_with(kPrefix)) continue;
      gsize size = 0;
      guchar* bytes = g_base64_decode(value.data() + kPrefix.size(), &size);
      out.emplace_back(reinterpret_cast<const char*>(bytes), size);
      g_free(bytes);
    }
    for (pugi::xml_node child : at.children())
      if (child.type() == pugi::node_element) pending.push_back(child);
  }
  return out;
}

// The drawing with each drawing inside it shown as a blank picture: those are priced on their
// own, and our renderer loads no drawing as a picture.
std::string with_nested_drawings_blank(std::string_view document) {
  static constexpr std::string_view kPrefix = "data:image/svg+xml;base64,";
  if (document.find(kPrefix) == std::string_view::npos) return std::string(document);
  pugi::xml_document parsed;
  if (!parsed.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_declaration,
                          pugi::encoding_utf8))
    return std::string(document);
  const auto png = encode_png(RgbaPicture{1, 1, std::vector<std::uint8_t>(4, 0)});
  if (!png) return std::string(document);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png->data()), png->size());
  const std::string blank = std::string("data:image/png;base64,") + encoded;
  g_free(encoded);
  std::vector<pugi::xml_node> pending{parsed.document_element()};
  while (!pending.empty()) {
    pugi::xml_node at = pending.back();
    pending.pop_back();
    for (pugi::xml_attribute attribute : at.attributes())
      if (std::string_view(attribute.value()).starts_with(kPrefix)) attribute.set_value(blank.c_str());
    for (pugi::xml_node child : at.children())
      if (child.type() == pugi::node_element) pending.push_back(child);
  }
  std::ostringstream out;
  parsed.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

// A drawing without a width or a height is drawn as large as the reading system's screen: the
// document with the sides it lacks set to that, or nothing when it has both or cannot be read.
std::optional<std::string> sized_for_reading(std::string_view document) {
  pugi::xml_document parsed;
  if (!parsed.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_declaration,
                          pugi::encoding_utf8))
    return std::nullopt;
  pugi::xml_node root = parsed.document_element();
  if (root.attribute("width") && root.attribute("height")) return std::nullopt;
  for (const char* side : {"width", "height"})
    if (!root.attribute(side)) root.append_attribute(side) = kReadingSide;
  std::ostringstream out;
  parsed.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}
// A reading system shows a figure at a share of its page, whatever size the drawing gives
// itself: one with a view box is drawn from it at the page's size. One that says it is smaller
// than its view box (a pixel, or none) is priced at the view box's own size, and none smaller
// than kLeastShownSide on its longer side: the document sized so, or nothing when its own size
// is as large. One without a view box draws its units as they are, at any size.
std::optional<std::string> sized_as_shown(std::string_view document, double own_longest) {
  pugi::xml_document parsed;
  if (!parsed.load_buffer(document.data(), document.size(), pugi::parse_default | pugi::parse_declaration,
                          pugi::encoding_utf8))
    return std::nullopt;
  pugi::xml_node root = parsed.document_element();
  std::string box = root.attribute("viewBox").value();
  std::replace(box.begin(), box.end(), ',', ' ');
  std::istringstream numbers(box);
  numbers.imbue(std::locale::classic());
  double x = 0, y = 0, width = 0, height = 0;
  if (!(numbers >> x >> y >> width >> height) || !(width > 0) || !(height > 0) || !std::isfinite(width) ||
      !std::isfinite(height))
    return std::nullopt;
  const double longest = std::min(kReadingSide, std::max({width, height, kLeastShownSide}));
  if (!(own_longest < longest)) return std::nullopt;
  const double fit = longest / std::max(width, height);
  for (const auto& [side, value] : {std::pair{"width", width * fit}, std::pair{"height", height * fit}}) {
    if (!root.attribute(side)) root.append_attribute(side);
    root.attribute(side) = value;
  }
  std::ostringstream out;
  parsed.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}
}  // namespace

SvgDrawingCost svg_drawing_cost(std::string_view document) {
  // A drawing inside the drawing is drawn by the reading system too, at its own cost.
  for (const std::string& nested : nested_drawings(document))
    if (const SvgDrawingCost cost = svg_drawing_cost(nested);
        cost == SvgDrawingCost::too_costly || cost == SvgDrawingCost::too_deep)
      return cost;
  const std::string outer = with_nested_drawings_blank(document);
  auto prepared = prepare_svg_drawing(outer);
  if (auto* code = std::get_if<std::string>(&prepared); code && *code == "imageUnsupported")
    if (auto sized = sized_for_reading(outer)) prepared = prepare_svg_drawing(*sized);
  if (auto* drawn = std::get_if<PreparedSvg>(&prepared))
    if (auto shown = sized_as_shown(prepared_svg_text(*drawn), std::max(drawn->width, drawn->height)))
      prepared = prepare_svg_drawing(*shown);
  if (auto* code = std::get_if<std::string>(&prepared))
    return *code == "imageTooLarge" ? SvgDrawingCost::too_costly : SvgDrawingCost::unjudged;
  PreparedSvg& drawing = std::get<PreparedSvg>(prepared);
  // A reading system draws it at the size of its screen, not at the size of a print.
  const double longest = std::max(drawing.width, drawing.height);
  const double scale = longest > kReadingSide ? kReadingSide / longest : 1.0;
  auto priced = fit_svg_canvas(drawing, {scale, true});
  if (priced) return SvgDrawingCost::within;
  if (priced.error() != "imageTooLarge") return SvgDrawingCost::unjudged;
  // Told apart for its words: the author shortens the chain, not the drawing's filters.
  pugi::xml_document parsed;
  const std::string_view text = prepared_svg_text(drawing);
  if (parsed.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) &&
      has_pattern_chain_past_limit(parsed.document_element()))
    return SvgDrawingCost::too_deep;
  return SvgDrawingCost::too_costly;
}

}  // namespace sorvel::domain
