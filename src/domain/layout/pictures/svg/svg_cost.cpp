// The drawing budget of an SVG picture, walked over our own parse of the document: librsvg keeps
// its render tree to itself, so the groups, layers, filters, paths, text outlines, pictures and
// pattern tiles it would build are found here from the elements that make them, with the
// transforms they are drawn under. A layer is counted at its own bounding box under its
// transform. librsvg itself makes every layer and every filter result as large as the canvas,
// so a second count prices them at the canvas size as well: without it a few nested layers on a
// large canvas run out of memory, and many small ones take minutes.
#include "src/domain/layout/pictures/svg/svg_cost.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <unordered_map>
#include <unordered_set>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_links.hpp"
#include "src/domain/layout/pictures/svg/svg_style_reach.hpp"
#include "src/domain/layout/pictures/svg/svg_style_sheet.hpp"
#include "src/domain/layout/pictures/svg/svg_vocabulary.hpp"
#include "src/domain/layout/pictures/svg/xml_namespace_scopes.hpp"

namespace sorvel::domain {
namespace {

constexpr std::uint64_t kNodeBudget = 100'000;
constexpr std::uint64_t kWorkBudget = 256'000'000;
constexpr std::uint64_t kMemoryBudget = 256'000'000;
// 100 million selector and element pairs took the renderer 5 s to load, and print loads a
// drawing several times: a tenth of that is past the sheets of drawings programs write (a few
// hundred rules over at most some ten thousand elements). As many ancestors looked at by
// descendant selectors (a quarter the cost each) are past them too.
constexpr double kCascadePairs = 10'000'000;
constexpr std::size_t kSheetText = 1'000'000;
constexpr std::size_t kPatternChain = 64;

Error too_large() { return make_error("imageTooLarge"); }

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a·x + c·y + e, y' = b·x + d·y + f
};
Affine operator*(const Affine& p, const Affine& q) {
  return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b,       p.a * q.c + p.c * q.d,
          p.b * q.c + p.d * q.d, p.a * q.e + p.c * q.f + p.e, p.b * q.e + p.d * q.f + p.f};
}
double scale_x(const Affine& t) { return std::hypot(t.a, t.b); }
double scale_y(const Affine& t) { return std::hypot(t.c, t.d); }

std::string_view local_name(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The link an element names, as the renderer follows it.
std::string_view link_of(const XmlNamespaceScopes& scopes, pugi::xml_node element) {
  return followed_link(scopes, element).value();
}

// The numbers of a list (commas and white space between them); stops at anything else.
std::vector<double> numbers(std::string_view text) {
  std::vector<double> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
      ++i;
      continue;
    }
    double v = 0;
    const char* begin = text.data() + i;
    if (*begin == '+') ++begin;
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), v);
    if (error != std::errc()) break;
    out.push_back(v);
    i = static_cast<std::size_t>(end - text.data());
  }
  return out;
}

double length(std::string_view text, double relative_to) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  double v = 0;
  const char* begin = text.data();
  if (!text.empty() && *begin == '+') ++begin;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), v);
  if (error != std::errc()) return 0;
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (unit.empty() || unit == "px") return v;
  if (unit == "in") return v * 96;
  if (unit == "cm") return v * 96 / 2.54;
  if (unit == "mm") return v * 96 / 25.4;
  if (unit == "pt") return v * 4 / 3;
  if (unit == "pc") return v * 16;
  if (unit == "em") return v * 16;
  if (unit == "ex") return v * 8;
  if (unit == "%") return v * relative_to / 100;
  return 0;
}

Affine parse_transform(std::string_view text) {
  Affine t;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('(', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(i, open - i);
    while (!name.empty() && (std::isspace(static_cast<unsigned char>(name.front())) || name.front() == ','))
      name.remove_prefix(1);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    const std::vector<double> v = numbers(text.substr(open + 1, close - open - 1));
    Affine m;
    if (name == "matrix" && v.size() == 6)
      m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else if (name == "translate" && !v.empty())
      m = {1, 0, 0, 1, v[0], v.size() > 1 ? v[1] : 0};
    else if (name == "scale" && !v.empty())
      m = {v[0], 0, 0, v.size() > 1 ? v[1] : v[0], 0, 0};
    else if (name == "rotate" && !v.empty()) {
      const double r = v[0] * 3.141592653589793 / 180;
      m = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      if (v.size() == 3) m = Affine{1, 0, 0, 1, v[1], v[2]} * m * Affine{1, 0, 0, 1, -v[1], -v[2]};
    } else if (name == "skewX" && !v.empty())
      m = {1, 0, std::tan(v[0] * 3.141592653589793 / 180), 1, 0, 0};
    else if (name == "skewY" && !v.empty())
      m = {1, std::tan(v[0] * 3.141592653589793 / 180), 0, 1, 0, 0};
    t = t * m;
    i = close + 1;
  }
  return t;
}

struct Box {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  void add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  bool empty() const { return x0 > x1; }
};

// A box holding the path: every end and control point (an arc widened by its radii). `ends`
// counts the vertices a marker is drawn at.
Box path_box(std::string_view d, std::size_t& ends) {
  Box box;
  ends = 0;
  double cx = 0, cy = 0, sx = 0, sy = 0;
  char command = 0;
  std::size_t i = 0;
  auto read = [&](std::size_t count, std::vector<double>& out) {
    out.clear();
    while (out.size() < count && i < d.size()) {
      const char ch = d[i];
      if (ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
        ++i;
        continue;
      }
      double v = 0;
      const char* begin = d.data() + i;
      if (*begin == '+') ++begin;
      auto [end, error] = std::from_chars(begin, d.data() + d.size(), v);
      if (error != std::errc()) return false;
      out.push_back(v);
      i = static_cast<std::size_t>(end - d.data());
    }
    return out.size() == count;
  };
  std::vector<double> v;
  while (i < d.size()) {
    const char ch = d[i];
    if (std::isspace(static_cast<unsigned char>(ch)) || ch == ',') {
      ++i;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(ch))) {
      command = ch;
      ++i;
      if (command == 'Z' || command == 'z') {
        cx = sx;
        cy = sy;
        ++ends;
      }
      continue;
    }
    const bool rel = std::islower(static_cast<unsigned char>(command));
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    ++ends;
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M':
      case 'L':
      case 'T':
        if (!read(2, v)) return box;
        cx = ox + v[0];
        cy = oy + v[1];
        if (std::toupper(static_cast<unsigned char>(command)) == 'M') {
          sx = cx;
          sy = cy;
          command = rel ? 'l' : 'L';
        }
        box.add(cx, cy);
        break;
      case 'H':
        if (!read(1, v)) return box;
        cx = ox + v[0];
        box.add(cx, cy);
        break;
      case 'V':
        if (!read(1, v)) return box;
        cy = oy + v[0];
        box.add(cx, cy);
        break;
      case 'C':
        if (!read(6, v)) return box;
        for (int k = 0; k < 6; k += 2) box.add(ox + v[k], oy + v[k + 1]);
        cx = ox + v[4];
        cy = oy + v[5];
        break;
      case 'S':
      case 'Q':
        if (!read(4, v)) return box;
        for (int k = 0; k < 4; k += 2) box.add(ox + v[k], oy + v[k + 1]);
        cx = ox + v[2];
        cy = oy + v[3];
        break;
      case 'A': {
        if (!read(7, v)) return box;
        const double rx = std::fabs(v[0]), ry = std::fabs(v[1]);
        const double nx = ox + v[5], ny = oy + v[6];
        box.add(cx - 2 * rx, cy - 2 * ry);
        box.add(cx + 2 * rx, cy + 2 * ry);
        box.add(nx, ny);
        cx = nx;
        cy = ny;
        break;
      }
      default:
        return box;
    }
  }
  return box;
}

Box path_box(std::string_view d) {
  std::size_t ends = 0;
  return path_box(d, ends);
}

// The element's own box in user units; nothing for an element that draws nothing itself.
std::optional<Box> shape_box(pugi::xml_node e, std::string_view name, double w, double h) {
  auto attr = [&](const char* key, double rel) { return length(e.attribute(key).value(), rel); };
  Box box;
  if (name == "rect" || name == "image") {
    const double x = attr("x", w), y = attr("y", h);
    box.add(x, y);
    box.add(x + attr("width", w), y + attr("height", h));
  } else if (name == "circle") {
    const double r = attr("r", std::hypot(w, h) / std::sqrt(2.0));
    box.add(attr("cx", w) - r, attr("cy", h) - r);
    box.add(attr("cx", w) + r, attr("cy", h) + r);
  } else if (name == "ellipse") {
    const double rx = attr("rx", w), ry = attr("ry", h);
    box.add(attr("cx", w) - rx, attr("cy", h) - ry);
    box.add(attr("cx", w) + rx, attr("cy", h) + ry);
  } else if (name == "line") {
    box.add(attr("x1", w), attr("y1", h));
    box.add(attr("x2", w), attr("y2", h));
  } else if (name == "polyline" || name == "polygon") {
    const std::vector<double> v = numbers(e.attribute("points").value());
    for (std::size_t k = 0; k + 1 < v.size(); k += 2) box.add(v[k], v[k + 1]);
  } else if (name == "path") {
    box = path_box(e.attribute("d").value());
  } else {
    return std::nullopt;
  }
  if (box.empty()) box.add(0, 0);
  return box;
}

std::optional<Box> device_box(const Box& box, const Affine& t) {
  Box out;
  for (double x : {box.x0, box.x1})
    for (double y : {box.y0, box.y1}) out.add(t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f);
  if (!std::isfinite(out.x0) || !std::isfinite(out.y0) || !std::isfinite(out.x1) || !std::isfinite(out.y1))
    return std::nullopt;
  return out;
}

std::uint64_t saturating_add(std::uint64_t a, double b) {
  if (!(b >= 0)) return UINT64_MAX;
  if (b >= static_cast<double>(UINT64_MAX - a)) return UINT64_MAX;
  return a + static_cast<std::uint64_t>(b);
}

// Where a url( function starts: CSS names its functions without regard to ASCII case, and the
// renderer draws "URL(#id)" as it draws "url(#id)".
std::size_t find_url(std::string_view value) {
  for (std::size_t i = 0; i + 4 <= value.size(); ++i)
    if ((value[i] | 0x20) == 'u' && (value[i + 1] | 0x20) == 'r' && (value[i + 2] | 0x20) == 'l' &&
        value[i + 3] == '(')
      return i;
  return std::string_view::npos;
}

// The id a url(#id) paint or reference names, or empty. CSS decodes every escape inside a url, a
// "#" or a space as well as a name character ("url(\\23 t)", "url(#t\\ t)"), and so does the
// renderer; an escaped ')' or quote does not close it. A quoted url is a string, read to its own
// quote: a ')' or the other quote inside it is part of the id ("url('#t)')" names "t)").
std::string referenced_id(std::string_view value) {
  const auto at = find_url(value);
  if (at == std::string_view::npos) return {};
  std::size_t i = at + 4;
  while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
  const char quote = i < value.size() && (value[i] == '"' || value[i] == '\'') ? value[i] : 0;
  if (quote != 0) ++i;
  std::string inner;
  while (i < value.size()) {
    const char c = value[i];
    if (quote != 0 ? c == quote || c == '\n' : c == ')') break;
    if (c == '\\') {
      const CssEscape escape = css_escape(value, i);
      inner += escape.text;
      i = escape.end;
    } else {
      inner += c;
      ++i;
    }
  }
  std::string_view id = inner;
  if (quote == 0)
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.remove_suffix(1);
  return id.starts_with("#") ? std::string(id.substr(1)) : std::string{};
}

// The stroke's half width added round a stroked shape's box.
double stroke_margin(const SvgStyleSheet& sheet, pugi::xml_node e) {
  const std::string stroke = sheet.value(e, "stroke");
  if (stroke.empty() || stroke == "none") return 0;
  const std::string width = sheet.value(e, "stroke-width");
  const double w = width.empty() ? 1 : length(width, 0);
  return std::isfinite(w) && w > 0 ? w / 2 : 0;
}

// The characters of the element's text, for the outline box of a text.
std::size_t text_characters(pugi::xml_node e) {
  std::size_t count = 0;
  for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      for (unsigned char c : std::string_view(n.value())) count += (c & 0xC0) != 0x80;
    } else if (n.type() == pugi::node_element) {
      count += text_characters(n);
    }
  }
  return count;
}

// A box holding the outlines of a text: from its first position, one em per character across and
// from an em above the baseline to half an em below (the built-in faces draw no wider glyph).
Box text_box(const SvgStyleSheet& sheet, pugi::xml_node e, double w, double h) {
  const std::string size_text = sheet.value(e, "font-size");
  double size = size_text.empty() ? 16 : length(size_text, 16);
  if (!(size >= 0) || !std::isfinite(size)) size = 16;
  // Every position the text or its spans name, with the run of all its characters after each.
  Box at;
  at.add(0, 0);
  std::vector<pugi::xml_node> pending{e};
  while (!pending.empty()) {
    pugi::xml_node n = pending.back();
    pending.pop_back();
    for (double x : numbers(n.attribute("x").value())) at.add(length(std::to_string(x), w), at.y0);
    for (double y : numbers(n.attribute("y").value())) at.add(at.x0, length(std::to_string(y), h));
    for (pugi::xml_node c : n.children())
      if (c.type() == pugi::node_element) pending.push_back(c);
  }
  Box box;
  box.add(at.x0 - size, at.y0 - size * 1.5);
  box.add(at.x1 + size * static_cast<double>(text_characters(e) + 1), at.y1 + size * 1.5);
  return box;
}

// Elements that draw nothing where they stand: they are drawn, if at all, where referenced.
bool is_hidden(std::string_view name) {
  static constexpr std::string_view hidden[] = {
      "defs",  "clipPath", "mask", "pattern",  "filter", "linearGradient", "radialGradient",
      "style", "title",    "desc", "metadata", "symbol", "marker"};
  return std::find(std::begin(hidden), std::end(hidden), name) != std::end(hidden);
}

struct Walk {
  explicit Walk(const pugi::xml_node& root) : scopes(root) {}
  XmlNamespaceScopes scopes;
  std::unordered_map<std::string, pugi::xml_node> ids;
  SvgStyleSheet sheet;
  // The markers, pattern tiles, masks and clip paths being drawn, innermost last.
  std::vector<std::string> drawing;
  // The `use` elements being drawn, outermost first, each with the element it draws: that
  // element inherits from the `use`, not from where it stands.
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> uses;
  double width, height;  // the canvas
  std::uint64_t memory = 0, nodes = 0, work = 0;
  // The same layers and filters at the canvas size, as librsvg makes them.
  std::uint64_t surface_memory = 0, surface_work = 0;

  // The default namespace in scope at each element looked at, found once.
  mutable std::unordered_map<pugi::xml_node_struct*, std::string_view> defaults;

  pugi::xml_node by_id(const std::string& id) const {
    auto found = ids.find(id);
    return found == ids.end() || !is_svg(found->second) ? pugi::xml_node() : found->second;
  }

  std::string_view default_namespace(pugi::xml_node e) const {
    std::vector<pugi::xml_node> unknown;
    // Bound nowhere is taken as SVG: pricing what the renderer skips costs at worst a refusal.
    std::string_view value = svg_namespace;
    for (pugi::xml_node n = e; n.type() == pugi::node_element; n = n.parent()) {
      if (auto found = defaults.find(n.internal_object()); found != defaults.end()) {
        value = found->second;
        break;
      }
      if (pugi::xml_attribute own = n.attribute("xmlns")) {
        value = own.value();
        defaults.emplace(n.internal_object(), value);
        break;
      }
      unknown.push_back(n);
    }
    for (pugi::xml_node n : unknown) defaults.emplace(n.internal_object(), value);
    return value;
  }

  // The renderer draws nothing of an element in another namespace, whatever its local name,
  // nor anything inside it; an element of no namespace (`xmlns=""`) it draws as SVG.
  bool is_svg(pugi::xml_node e) const {
    const auto drawn = [](std::string_view space) { return space.empty() || space == svg_namespace; };
    const std::string_view qualified = e.name();
    const auto colon = qualified.find(':');
    if (colon == std::string_view::npos) return drawn(default_namespace(e));
    const std::optional<std::string_view> bound =
        scopes.declared(e, "xmlns:" + std::string(qualified.substr(0, colon)));
    return bound ? drawn(*bound) : true;
  }

  Result<void> count_node() {
    if (++nodes > kNodeBudget || sheet.overworked()) return too_large();
    return {};
  }

  std::string property(pugi::xml_node e, std::string_view name) const { return sheet.value(e, name); }

  bool being_drawn(const std::string& id) const {
    return std::find(drawing.begin(), drawing.end(), id) != drawing.end();
  }

  // An inherited property: set on the element or on what it inherits from, through the `use`
  // elements that draw it.
  std::string inherited(pugi::xml_node e, std::string_view name, std::string_view shorthand = {}) const {
    std::size_t level = uses.size();
    for (pugi::xml_node n = e; n.type() == pugi::node_element;) {
      std::string value = property(n, name);
      if ((value.empty() || value == "inherit") && !shorthand.empty()) value = property(n, shorthand);
      if (!value.empty() && value != "inherit") return value;
      if (level > 0 && n == uses[level - 1].second) {
        n = uses[level - 1].first;
        --level;
      } else {
        n = n.parent();
      }
    }
    return {};
  }

  // The ids a reference property names for the element: the one the cascade gives it (inherited
  // where the property is), and every one a rule we cannot judge sets, as if it selected the element.
  std::vector<std::string> references(pugi::xml_node e, std::string_view name, bool inherits,
                                      std::string_view shorthand = {}) const {
    std::vector<std::string> out;
    auto take = [&](std::string_view value) {
      std::string id = referenced_id(value);
      if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
    };
    take(inherits ? inherited(e, name, shorthand) : property(e, name));
    for (const std::string& value : sheet.unjudged(name)) take(value);
    if (!shorthand.empty())
      for (const std::string& value : sheet.unjudged(shorthand)) take(value);
    return out;
  }

  double filter_pixel_cost(pugi::xml_node primitive, const Affine& t) const {
    const std::string_view name = local_name(primitive.name());
    if (name == "feConvolveMatrix") {
      std::vector<double> order = numbers(primitive.attribute("order").value());
      const double columns = order.empty() ? 3 : order[0], rows = order.size() > 1 ? order[1] : columns;
      return 4 * columns * rows;
    }
    if (name == "feMorphology") {
      std::vector<double> r = numbers(primitive.attribute("radius").value());
      const double rx = r.empty() ? 0 : r[0], ry = r.size() > 1 ? r[1] : rx;
      return 4 * (2 * std::ceil(rx * scale_x(t)) + 1) * (2 * std::ceil(ry * scale_y(t)) + 1);
    }
    if (name == "feTurbulence") {
      std::vector<double> octaves = numbers(primitive.attribute("numOctaves").value());
      return 32 * (octaves.empty() ? 1 : octaves[0]);
    }
    return 16;
  }

  std::vector<pugi::xml_node> filter_primitives(pugi::xml_node element) const {
    std::vector<pugi::xml_node> out;
    for (const std::string& id : references(element, "filter", false)) {
      pugi::xml_node filter = by_id(id);
      if (!filter) continue;
      for (pugi::xml_node child : filter.children())
        if (child.type() == pugi::node_element && local_name(child.name()).starts_with("fe"))
          out.push_back(child);
    }
    return out;
  }

  // The box of what the element draws, in its own user space (its transform not applied).
  Box content_box(pugi::xml_node element, int depth) const {
    Box box;
    if (depth > 200) return box;
    const std::string_view name = local_name(element.name());
    auto unite = [&](const Box& inner, const Affine& t) {
      if (inner.empty()) return;
      if (auto seen = device_box(inner, t)) {
        box.add(seen->x0, seen->y0);
        box.add(seen->x1, seen->y1);
      } else {
        box.add(-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity());
        box.add(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
      }
    };
    if (name == "text") return text_box(sheet, element, width, height);
    if (auto own = shape_box(element, name, width, height)) {
      const double margin = stroke_margin(sheet, element);
      own->add(own->x0 - margin, own->y0 - margin);
      own->add(own->x1 + margin, own->y1 + margin);
      return *own;
    }
    if (name == "use") {
      const std::string_view target_id = link_of(scopes, element);
      if (target_id.starts_with("#"))
        if (pugi::xml_node target = by_id(std::string(target_id.substr(1))))
          unite(content_box(target, depth + 1), parse_transform(target.attribute("transform").value()));
      return box;
    }
    for (pugi::xml_node child : element.children()) {
      if (child.type() != pugi::node_element || is_hidden(local_name(child.name()))) continue;
      Affine ct = parse_transform(child.attribute("transform").value());
      const std::string_view child_name = local_name(child.name());
      if (child_name == "use" || child_name == "svg")
        ct = ct * Affine{1,
                         0,
                         0,
                         1,
                         length(child.attribute("x").value(), width),
                         length(child.attribute("y").value(), height)};
      unite(content_box(child, depth + 1), ct);
    }
    return box;
  }

  // The filter region round the box: the filter's own, in user space or as fractions of the
  // box (by default 10 % more on every side); the union of them where several may apply.
  Box filter_region(pugi::xml_node element, const Box& box) const {
    Box region;
    bool any = false;
    for (const std::string& id : references(element, "filter", false)) {
      pugi::xml_node filter = by_id(id);
      if (!filter) continue;
      any = true;
      const bool user = std::string_view(filter.attribute("filterUnits").value()) == "userSpaceOnUse";
      auto value = [&](const char* key, const char* fallback, double relative) {
        const char* text = filter.attribute(key) ? filter.attribute(key).value() : fallback;
        return length(text, relative);
      };
      if (user) {
        const double x = value("x", "-10%", width), y = value("y", "-10%", height);
        region.add(x, y);
        region.add(x + value("width", "120%", width), y + value("height", "120%", height));
        continue;
      }
      if (box.empty()) continue;
      const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
      const double x = box.x0 + value("x", "-10%", 1) * bw, y = box.y0 + value("y", "-10%", 1) * bh;
      region.add(x, y);
      region.add(x + value("width", "120%", 1) * bw, y + value("height", "120%", 1) * bh);
    }
    return any ? region : box;
  }

  // A layer of its own, when the element needs one: priced at its bounding box under `t`, and
  // again at the canvas size, where librsvg makes it. Gives whether the element needed one.
  Result<bool> layer(pugi::xml_node element, const Affine& t) {
    // A rule we cannot judge may give the element its opacity, blend or isolation: it is priced
    // as if it did, unless it asks for a state no drawn picture has.
    auto any = [&](std::string_view name, auto layered) {
      if (layered(property(element, name))) return true;
      const std::vector<std::string>& unjudged = sheet.unjudged_still(name);
      return std::any_of(unjudged.begin(), unjudged.end(), layered);
    };
    const std::vector<pugi::xml_node> primitives = filter_primitives(element);
    const bool needs =
        any("isolation", [](std::string_view v) { return v == "isolate"; }) ||
        any("opacity",
            [](std::string_view v) { return !v.empty() && numbers(v) != std::vector<double>{1}; }) ||
        !references(element, "clip-path", false).empty() || !references(element, "mask", false).empty() ||
        !primitives.empty() ||
        any("mix-blend-mode", [](std::string_view v) { return !v.empty() && v != "normal"; });
    if (!needs) return false;
    Box box = content_box(element, 0);
    if (!primitives.empty()) box = filter_region(element, box);
    if (box.empty()) box.add(0, 0);
    const std::optional<Box> seen = device_box(box, t);
    if (!seen) return too_large();
    const double pixels = (std::ceil(seen->x1 - seen->x0) + 4) * (std::ceil(seen->y1 - seen->y0) + 4);
    for (pugi::xml_node primitive : primitives) {
      work = saturating_add(work, pixels * filter_pixel_cost(primitive, t));
      if (work > kWorkBudget) return too_large();
    }
    memory = saturating_add(memory, primitives.empty()
                                        ? 8 * pixels
                                        : 4 * pixels * (2 + 4 * static_cast<double>(primitives.size())));
    if (memory > kMemoryBudget) return too_large();
    // The renderer's own surfaces, each as large as the canvas: the layer and every filter result.
    const double canvas = (std::ceil(width) + 4) * (std::ceil(height) + 4);
    for (pugi::xml_node primitive : primitives) {
      surface_work = saturating_add(surface_work, canvas * filter_pixel_cost(primitive, t));
      if (surface_work > kWorkBudget) return too_large();
    }
    surface_memory = saturating_add(
        surface_memory,
        primitives.empty() ? 8 * canvas : 4 * canvas * (2 + 4 * static_cast<double>(primitives.size())));
    if (surface_memory > kMemoryBudget) return too_large();
    return true;
  }

  Result<void> pattern_paint(pugi::xml_node element, const Affine& t, const Box& box, int depth) {
    std::vector<pugi::xml_node> patterns;
    // A pattern is not painted again inside its own tile (the renderer breaks the loop): its
    // content may inherit the very paint, or take it from a sheet.
    for (const char* paint : {"fill", "stroke"})
      for (const std::string& id : references(element, paint, true))
        if (pugi::xml_node found = by_id(id);
            found && local_name(found.name()) == "pattern" && !being_drawn(id))
          patterns.emplace_back(found);
    for (pugi::xml_node pattern : patterns) {
      auto linked = pattern_chain(pattern);
      if (!linked) return std::move(linked).take_error();
      const std::vector<pugi::xml_node>& chain = *linked;
      auto attribute = [&](const char* key) {
        for (pugi::xml_node link : chain)
          if (pugi::xml_attribute found = link.attribute(key)) return std::string_view(found.value());
        return std::string_view();
      };
      // The tile draws the content of the first pattern of the chain that has any.
      pugi::xml_node content;
      for (pugi::xml_node link : chain)
        if (link.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
          content = link;
          break;
        }
      const Affine combined = t * parse_transform(attribute("patternTransform"));
      const bool user = attribute("patternUnits") == "userSpaceOnUse";
      double pw = length(attribute("width"), width);
      double ph = length(attribute("height"), height);
      if (!user) {
        pw *= box.x1 - box.x0;
        ph *= box.y1 - box.y0;
      }
      const double sx = scale_x(combined), sy = scale_y(combined);
      const double tw = std::round(pw * sx), th = std::round(ph * sy);
      if (!check_image_size(tw, th)) return too_large();
      // With no content the renderer paints nothing and keeps no tile.
      if (!content) continue;
      memory = saturating_add(memory, 4 * tw * th);
      if (memory > kMemoryBudget) return too_large();
      drawing.emplace_back(pattern.attribute("id").value());
      drawing.emplace_back(content.attribute("id").value());
      auto r = children(content, Affine{sx, 0, 0, sy, 0, 0}, depth + 1);
      drawing.resize(drawing.size() - 2);
      if (!r) return r;
    }
    return {};
  }

  // A pattern and the patterns its href names in turn: the renderer takes each attribute a
  // pattern lacks, and its content when it has none, from the next one. It follows a chain to its
  // end, however long: one past the 64 links the other readers follow is refused, not priced by
  // the part of it we looked at.
  Result<std::vector<pugi::xml_node>> pattern_chain(pugi::xml_node pattern) const {
    std::vector<pugi::xml_node> chain{pattern};
    for (;;) {
      const std::string_view href = link_of(scopes, chain.back());
      if (!href.starts_with("#")) break;
      pugi::xml_node next = by_id(std::string(href.substr(1)));
      if (!next || local_name(next.name()) != "pattern" ||
          std::find(chain.begin(), chain.end(), next) != chain.end())
        break;
      if (chain.size() == kPatternChain) return too_large();
      chain.push_back(next);
    }
    return chain;
  }

  Result<void> group(pugi::xml_node element, const Affine& t, int depth) {
    if (auto r = count_node(); !r) return r;
    if (auto r = layer(element, t); !r) return std::move(r).take_error();
    return children(element, t, depth);
  }

  Result<void> referenced_subtrees(pugi::xml_node element, const Affine& t, int depth) {
    // Nor is a mask or clip path applied again inside its own content.
    for (const char* key : {"clip-path", "mask"})
      for (const std::string& id : references(element, key, false))
        if (pugi::xml_node target = by_id(id); target && !being_drawn(id)) {
          drawing.push_back(id);
          auto r = children(target, t, depth + 1);
          drawing.pop_back();
          if (!r) return r;
        }
    // A filter's picture of another element draws that element (with its own filters) again.
    for (pugi::xml_node primitive : filter_primitives(element)) {
      if (local_name(primitive.name()) != "feImage") continue;
      const std::string_view href = link_of(scopes, primitive);
      if (!href.starts_with("#")) continue;
      if (pugi::xml_node target = by_id(std::string(href.substr(1))))
        if (auto r = referenced(target, t, depth + 1); !r) return r;
    }
    return {};
  }

  Result<void> children(pugi::xml_node element, const Affine& t, int depth) {
    // References are bounded by the expansion count (at most 64 deep, no cycle), so this recursion is too.
    if (depth > 200) return too_large();
    for (pugi::xml_node child : element.children()) {
      if (child.type() != pugi::node_element || !is_svg(child)) continue;
      const std::string_view name = local_name(child.name());
      if (is_hidden(name)) continue;
      if (auto r = count_node(); !r) return r;
      const Affine ct = t * parse_transform(child.attribute("transform").value());
      if (name == "g" || name == "svg" || name == "a" || name == "switch" || name == "use") {
        Affine inner = ct;
        if (name == "use" || name == "svg")
          inner = inner * Affine{1,
                                 0,
                                 0,
                                 1,
                                 length(child.attribute("x").value(), width),
                                 length(child.attribute("y").value(), height)};
        if (auto r = group(child, inner, depth + 1); !r) return r;
        if (name == "use")
          if (auto r = use_target(child, inner, depth + 1); !r) return r;
        if (auto r = referenced_subtrees(child, ct, depth); !r) return r;
        continue;
      }
      if (auto r = layer(child, ct); !r) return std::move(r).take_error();
      if (auto r = drawn(child, name, ct, depth); !r) return r;
      if (auto r = referenced_subtrees(child, ct, depth); !r) return r;
    }
    return {};
  }

  Result<void> drawn(pugi::xml_node element, std::string_view name, const Affine& t, int depth) {
    // A text's outlines are paths of their own, within the text's box.
    std::optional<Box> box = name == "text" ? std::optional<Box>(text_box(sheet, element, width, height))
                                            : shape_box(element, name, width, height);
    if (!box) return {};
    std::optional<Box> seen = device_box(*box, t);
    if (!seen) return too_large();
    work = saturating_add(work, (std::ceil(seen->x1 - seen->x0) + 2) * (std::ceil(seen->y1 - seen->y0) + 2));
    if (work > kWorkBudget) return too_large();
    if (name == "image") return {};
    if (auto r = pattern_paint(element, t, *box, depth); !r) return r;
    return markers(element, name, t, depth);
  }

  // What a `use` draws, under its transform: the target inherits from the `use`.
  Result<void> use_target(pugi::xml_node use, const Affine& t, int depth) {
    const std::string_view href = link_of(scopes, use);
    if (!href.starts_with("#")) return {};
    pugi::xml_node target = by_id(std::string(href.substr(1)));
    if (!target) return {};
    uses.emplace_back(use, target);
    auto r = referenced(target, t, depth + 1);
    uses.pop_back();
    return r;
  }

  // An element drawn where a `use` or a filter's picture names it, under the referrer's transform.
  Result<void> referenced(pugi::xml_node target, const Affine& t, int depth) {
    // A filter's picture of its own element is a cycle that only this depth ends.
    if (depth > 200) return too_large();
    if (auto r = count_node(); !r) return r;
    const Affine at = t * parse_transform(target.attribute("transform").value());
    const std::string_view name = local_name(target.name());
    if (name == "symbol" || name == "g" || name == "svg") return group(target, at, depth + 1);
    if (name == "use") {
      // A `use` of a `use` draws what the inner one draws, inheriting through both.
      const Affine inner = at * Affine{1,
                                       0,
                                       0,
                                       1,
                                       length(target.attribute("x").value(), width),
                                       length(target.attribute("y").value(), height)};
      if (auto r = layer(target, inner); !r) return std::move(r).take_error();
      if (auto r = use_target(target, inner, depth + 1); !r) return r;
      return referenced_subtrees(target, at, depth + 1);
    }
    if (auto r = layer(target, at); !r) return std::move(r).take_error();
    if (auto r = drawn(target, name, at, depth + 1); !r) return r;
    return referenced_subtrees(target, at, depth + 1);
  }

  // The marker's own units within the shape's user space: stroke widths unless it says user
  // space, its view box fitted into its width and height, and its reference point at the vertex.
  // Where a vertex stands changes nothing of an instance's price, so every instance is priced at
  // the origin; an automatic orientation is left unturned.
  Affine marker_space(pugi::xml_node marker, pugi::xml_node shape) const {
    Affine m;
    if (std::string_view(marker.attribute("markerUnits").value()) != "userSpaceOnUse") {
      const std::string width = inherited(shape, "stroke-width");
      const double w = width.empty() ? 1 : length(width, 0);
      if (std::isfinite(w) && w > 0) m = Affine{w, 0, 0, w, 0, 0};
    }
    if (const std::vector<double> angle = numbers(marker.attribute("orient").value()); !angle.empty()) {
      const double r = angle[0] * 3.141592653589793 / 180;
      m = m * Affine{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    }
    const std::vector<double> view = numbers(marker.attribute("viewBox").value());
    if (view.size() == 4 && view[2] > 0 && view[3] > 0) {
      auto side = [&](const char* key) {
        return marker.attribute(key) ? length(marker.attribute(key).value(), 0) : 3.0;
      };
      const double fit = std::min(side("markerWidth") / view[2], side("markerHeight") / view[3]);
      m = m * Affine{fit, 0, 0, fit, -view[0] * fit, -view[1] * fit};
    }
    return m * Affine{1,
                      0,
                      0,
                      1,
                      -length(marker.attribute("refX").value(), 0),
                      -length(marker.attribute("refY").value(), 0)};
  }

  // librsvg draws a marker's content again at every vertex it marks: each instance is priced as
  // a group of its own, so a costly marker on many vertices costs what drawing it does.
  Result<void> markers(pugi::xml_node shape, std::string_view name, const Affine& t, int depth) {
    std::size_t vertices = 0;
    if (name == "line")
      vertices = 2;
    else if (name == "polyline" || name == "polygon")
      vertices = numbers(shape.attribute("points").value()).size() / 2 + (name == "polygon" ? 1 : 0);
    else if (name == "path")
      path_box(shape.attribute("d").value(), vertices);
    if (vertices == 0) return {};
    const std::pair<std::string_view, std::size_t> kinds[] = {
        {"marker-start", 1}, {"marker-mid", vertices >= 2 ? vertices - 2 : 0}, {"marker-end", 1}};
    for (const auto& [key, count] : kinds) {
      for (const std::string& id : references(shape, key, true, "marker")) {
        pugi::xml_node marker = by_id(id);
        if (!marker || local_name(marker.name()) != "marker") continue;
        // A marker is not drawn again inside its own content (the renderer breaks the loop);
        // without this a style sheet's marker, taken to apply to every shape, would price an
        // arrowhead's own path as marked by itself until the depth guard refused the drawing.
        if (being_drawn(id)) continue;
        const Affine at = t * marker_space(marker, shape);
        drawing.push_back(id);
        for (std::size_t i = 0; i < count; ++i)
          if (auto r = group(marker, at, depth + 1); !r) {
            drawing.pop_back();
            return r;
          }
        drawing.pop_back();
      }
    }
    return {};
  }
};

// The renderer tries every selector on every element while it loads, before it draws anything.
bool cascade_too_costly(const SvgStyleSheet& sheet, const pugi::xml_node& root) {
  const SvgStyleSheet::Cascade cascade = sheet.cascade(root);
  return sheet.text_size() > kSheetText || cascade.pairs > kCascadePairs || cascade.walked > kCascadePairs;
}

// Every element by its id (the first of a repeated one is kept).
std::unordered_map<std::string, pugi::xml_node> ids_of(const pugi::xml_node& root) {
  std::unordered_map<std::string, pugi::xml_node> ids;
  std::vector<pugi::xml_node> pending{root};
  while (!pending.empty()) {
    pugi::xml_node at = pending.back();
    pending.pop_back();
    if (pugi::xml_attribute id = at.attribute("id")) ids.emplace(id.value(), at);
    for (pugi::xml_node child : at.children())
      if (child.type() == pugi::node_element) pending.push_back(child);
  }
  return ids;
}

}  // namespace

bool has_pattern_chain_past_limit(const pugi::xml_node& root) {
  Walk walk(root);
  walk.ids = ids_of(root);
  walk.sheet = SvgStyleSheet::of_document(root);
  // Only a chain something paints with: one nothing paints costs nothing, and its author would be
  // told to shorten what is not the drawing's cost. An inherited paint is some element's own.
  std::unordered_set<std::string> checked;
  auto too_deep = [&](const std::string& value) {
    std::string id = referenced_id(value);
    if (id.empty() || !checked.insert(id).second) return false;
    const pugi::xml_node found = walk.by_id(id);
    return found && local_name(found.name()) == "pattern" && !walk.pattern_chain(found);
  };
  for (const char* paint : {"fill", "stroke"})
    for (const std::string& value : walk.sheet.unjudged(paint))
      if (too_deep(value)) return true;
  std::vector<pugi::xml_node> pending{root};
  for (std::uint64_t seen = 0; !pending.empty(); ++seen) {
    if (seen > kNodeBudget || walk.sheet.overworked()) return false;
    const pugi::xml_node at = pending.back();
    pending.pop_back();
    for (const char* paint : {"fill", "stroke"})
      if (walk.is_svg(at) && too_deep(walk.property(at, paint))) return true;
    for (pugi::xml_node child : at.children())
      if (child.type() == pugi::node_element) pending.push_back(child);
  }
  return false;
}

Result<void> check_style_load_cost(const pugi::xml_node& root) {
  if (cascade_too_costly(SvgStyleSheet::of_document(root), root)) return too_large();
  return {};
}

Result<void> check_render_cost(const pugi::xml_node& root, double canvas_width, double canvas_height,
                               std::uint64_t memory, double scale) {
  Walk walk(root);
  walk.width = canvas_width;
  walk.height = canvas_height;
  walk.memory = memory;
  walk.surface_memory = memory;
  walk.sheet = SvgStyleSheet::of_document(root);
  if (memory > kMemoryBudget) return too_large();
  walk.ids = ids_of(root);
  if (cascade_too_costly(walk.sheet, root)) return too_large();
  Affine t{scale, 0, 0, scale, 0, 0};
  const std::vector<double> view = numbers(root.attribute("viewBox").value());
  if (view.size() == 4 && view[2] > 0 && view[3] > 0)
    t = Affine{canvas_width / view[2], 0, 0, canvas_height / view[3], 0, 0} *
        Affine{1, 0, 0, 1, -view[0], -view[1]};
  return walk.group(root, t, 0);
}

}  // namespace sorvel::domain
