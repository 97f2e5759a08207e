#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "src/domain/layout/pictures/svg/svg_canvas.hpp"
#include "src/domain/layout/pictures/svg/svg_cost.hpp"
#include "src/domain/layout/pictures/svg/svg_entities.hpp"
#include "src/domain/layout/pictures/svg/svg_style_reach.hpp"
#include "src/domain/layout/pictures/svg/svg_vocabulary.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::domain {
namespace {

std::string_view local_name(std::string_view qualified) {
  auto colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string base64_of(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// "data:<mime>[;params][;base64],<payload>" → (MIME type as written, payload bytes).
std::optional<std::pair<std::string, std::string>> read_data_address(std::string_view address) {
  auto comma = address.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view meta = address.substr(5, comma - 5);
  std::string_view payload = address.substr(comma + 1);
  std::string mime(meta.substr(0, meta.find(';')));
  const bool base64 = lower_ascii(meta).find(";base64") != std::string::npos;
  std::string bytes;
  if (base64) {
    std::string text(payload);
    gsize size = 0;
    guchar* data = g_base64_decode(text.c_str(), &size);
    bytes.assign(reinterpret_cast<char*>(data), size);
    g_free(data);
  } else {
    std::string text(payload);
    GBytes* data = g_uri_unescape_bytes(text.c_str(), static_cast<gssize>(text.size()), nullptr, nullptr);
    if (data == nullptr) return std::nullopt;
    gsize size = 0;
    auto* raw = static_cast<const char*>(g_bytes_get_data(data, &size));
    bytes.assign(raw, size);
    g_bytes_unref(data);
  }
  return std::make_pair(std::move(mime), std::move(bytes));
}

std::optional<std::string> sanitised_document(std::string_view bytes, SvgPictureBudget& budget,
                                              SvgRefusal& why);

// An embedded drawing, cleaned by the same rules within the outer one's budget; a refusal of it
// is the outer drawing's, for the same reason.
void resolve_nested_drawing(SvgPictureBudget& budget, pugi::xml_attribute href, std::string_view bytes,
                            SvgRefusal& why) {
  --budget.nested_drawings_left;
  SvgRefusal inner_why = SvgRefusal::unreadable;
  auto inner = sanitised_document(bytes, budget, inner_why);
  ++budget.nested_drawings_left;
  if (!inner) {
    why = inner_why;
    budget.refused = true;
    return;
  }
  href.set_value(("data:image/svg+xml;base64," + base64_of(*inner)).c_str());
}

// A picture reference of an <image> or <feImage>: embedded data is re-encoded as PNG through the
// data resolver; an address goes to the link resolver, which refuses the SVG.
void resolve_picture_reference(SvgPictureBudget& budget, pugi::xml_attribute href, SvgRefusal& why) {
  std::string_view value = trim(href.value());
  if (!starts_with_nocase(value, "data:")) {
    resolve_svg_linked_picture(budget, value);
    return;
  }
  auto data = read_data_address(value);
  if (!data) {
    budget.refused = true;
    return;
  }
  if (lower_ascii(data->first) == "image/svg+xml") {
    if (budget.nested_drawings_left > 0) {
      resolve_nested_drawing(budget, href, data->second, why);
    } else {
      why = SvgRefusal::too_deep;
      budget.refused = true;
    }
    return;
  }
  auto png = resolve_svg_data_picture(budget, data->first, data->second);
  if (png) href.set_value(("data:image/png;base64," + base64_of(*png)).c_str());
}

// A picture a style carries goes through the same data resolver as one of <image>: re-encoded as
// PNG within the budget. One that escapes hide from this plain reading is refused.
void resolve_style_pictures(SvgPictureBudget& budget, std::string& css) {
  const std::string read = css_as_read(css);
  std::size_t expected = 0;
  for (auto at = read.find("data:"); at != std::string::npos; at = read.find("data:", at + 1)) ++expected;
  if (expected == 0) return;
  const std::string lower = lower_ascii(css);
  std::string out;
  std::size_t found = 0;
  std::size_t at = 0;
  for (auto open = lower.find("url(", at); open != std::string::npos; open = lower.find("url(", at)) {
    std::size_t i = open + 4;
    while (i < css.size() && std::isspace(static_cast<unsigned char>(css[i]))) ++i;
    const char quote = i < css.size() && (css[i] == '"' || css[i] == '\'') ? css[i] : 0;
    if (quote != 0) ++i;
    out.append(css, at, i - at);
    at = i;
    if (lower.compare(i, 5, "data:") != 0) continue;
    const std::size_t end = css.find(quote != 0 ? quote : ')', i);
    auto data =
        end == std::string::npos ? std::nullopt : read_data_address(std::string_view(css).substr(i, end - i));
    if (!data) {
      budget.refused = true;
      return;
    }
    auto png = resolve_svg_data_picture(budget, data->first, data->second);
    if (!png) {
      budget.refused = true;
      return;
    }
    out += "data:image/png;base64," + base64_of(*png);
    ++found;
    at = end;
  }
  out.append(css, at);
  if (found != expected) {
    budget.refused = true;
    return;
  }
  css = std::move(out);
}

// librsvg 2.54 aborts the whole program on a convolution kernel past 20 a side, whatever the
// size of the drawing or its filter region (the default order is 3), and on a kernel whose count
// of numbers is not its order's square once it reaches 400 numbers.
constexpr double max_convolution_order = 20;
std::optional<std::vector<double>> filter_numbers(std::string_view text) {
  std::vector<double> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    // Blanks of any script (a no-break space, a line separator) part the numbers too.
    if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',' ||
        static_cast<unsigned char>(text[i]) >= 0x80) {
      ++i;
      continue;
    }
    double number = 0;
    if (text[i] == '+') ++i;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), number);
    if (error != std::errc() || !std::isfinite(number)) return std::nullopt;
    numbers.push_back(number);
    i = static_cast<std::size_t>(end - text.data());
  }
  return numbers;
}

}  // namespace

ConvolutionFault convolution_fault(std::string_view order, std::string_view kernel) {
  const auto sides = filter_numbers(order);
  if (!sides || sides->size() > 2) return ConvolutionFault::mismatched;
  double across = 3, down = 3;
  if (!sides->empty()) across = down = sides->front();
  if (sides->size() == 2) down = (*sides)[1];
  for (double side : {across, down})
    if (side > max_convolution_order) return ConvolutionFault::too_large;
  for (double side : {across, down})
    if (side < 1) return ConvolutionFault::mismatched;
  const auto numbers = filter_numbers(kernel);
  if (!numbers) return ConvolutionFault::mismatched;
  // A kernel of the wrong count is an error the renderer must not be handed.
  return numbers->size() ==
                 static_cast<std::size_t>(std::floor(across)) * static_cast<std::size_t>(std::floor(down))
             ? ConvolutionFault::none
             : ConvolutionFault::mismatched;
}

namespace {

// An address a reading system would run ("javascript:", "vbscript:") or treat as a page of its own.
bool runs_script(std::string_view value) {
  std::string compact;
  for (char c : value)
    if (!std::isspace(static_cast<unsigned char>(c)) && !std::iscntrl(static_cast<unsigned char>(c)))
      compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view scheme : {"javascript:", "vbscript:", "livescript:", "data:text/html",
                                  "data:application/xhtml", "data:image/svg"})
    if (compact.find(scheme) != std::string::npos) return true;
  return false;
}

bool is_animation(std::string_view name) {
  return name == "animate" || name == "set" || name == "animateColor" || name == "animateTransform" ||
         name == "animateMotion";
}

// An animation that rewrites a link, a style or an event attribute, or sets any attribute to
// something a reading system would run or fetch, turns a harmless drawing into a script link.
bool animation_runs_or_reaches_out(pugi::xml_node element) {
  const std::string target = lower_ascii(local_name(trim(element.attribute("attributeName").value())));
  if (target == "href" || target == "src" || target == "style" || target == "base" ||
      starts_with_nocase(target, "on"))
    return true;
  for (const char* value : {"values", "to", "from", "by"}) {
    const std::string_view text = element.attribute(value).value();
    if (runs_script(text) || css_reaches_outside(text)) return true;
  }
  return false;
}

// Elements that carry a script, an HTML page or an outside document, in any namespace.
bool is_removed_element(std::string_view name) {
  return name == "script" || name == "handler" || name == "listener" || name == "foreignObject" ||
         name == "iframe" || name == "embed" || name == "object" || name == "audio" || name == "video";
}

// The namespaces in scope while the tree is walked: each prefix's declarations, innermost last.
class Namespaces {
 public:
  void enter(pugi::xml_node element) { declarations(element, true); }
  void leave(pugi::xml_node element) { declarations(element, false); }
  // The namespace a prefix names here ("" for the default); nothing for a prefix never declared.
  std::optional<std::string_view> of(std::string_view prefix) const {
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    auto found = scopes_.find(std::string(prefix));
    if (found == scopes_.end() || found->second.empty()) {
      if (prefix.empty()) return "";
      // Many drawings use the link prefix without declaring it; it can mean nothing else.
      if (prefix == "xlink") return xlink_namespace;
      return std::nullopt;
    }
    return std::string_view(found->second.back());
  }

 private:
  void declarations(pugi::xml_node element, bool entering) {
    for (pugi::xml_attribute attribute : element.attributes()) {
      const std::string_view name = attribute.name();
      if (name != "xmlns" && !name.starts_with("xmlns:")) continue;
      auto& stack = scopes_[std::string(name == "xmlns" ? std::string_view() : name.substr(6))];
      if (entering)
        stack.emplace_back(attribute.value());
      else if (!stack.empty())
        stack.pop_back();
    }
  }
  std::unordered_map<std::string, std::vector<std::string>> scopes_;
};

std::string_view prefix_of(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

bool is_declaration(std::string_view qualified) {
  return qualified == "xmlns" || qualified.starts_with("xmlns:");
}

enum class Verdict { keep, remove, refuse };

// By allow-list: an SVG element that draws (no namespace counts as SVG), or an editor's note;
// anything else (an XHTML picture or refresh, MathML, XML Events) is taken out with what it holds.
Verdict element_verdict(pugi::xml_node element, const Namespaces& names) {
  const std::string_view name = local_name(element.name());
  // An inclusion would bring an outside file in: the drawing cannot be packed without it.
  if (name == "include") return Verdict::refuse;
  if (is_removed_element(name)) return Verdict::remove;
  const std::optional<std::string_view> uri = names.of(prefix_of(element.name()));
  if (!uri) return Verdict::remove;
  if (uri->empty() || *uri == svg_namespace) {
    if (!svg_drawing_element(name)) return Verdict::remove;
    return is_animation(name) && animation_runs_or_reaches_out(element) ? Verdict::remove : Verdict::keep;
  }
  return editor_namespace(*uri) ? Verdict::keep : Verdict::remove;
}

// An address that stays in the drawing.
bool inside_address(std::string_view value) {
  value = trim(value);
  return !value.empty() && value.front() == '#';
}

// The node after this one in document order, within the tree of `top`; nothing past its end.
pugi::xml_node next_in_tree(pugi::xml_node node, pugi::xml_node top) {
  if (node.first_child()) return node.first_child();
  for (; node && node != top; node = node.parent())
    if (node.next_sibling()) return node.next_sibling();
  return {};
}

bool in_text(pugi::xml_node element) {
  for (pugi::xml_node parent = element.parent(); parent.type() == pugi::node_element;
       parent = parent.parent())
    if (local_name(parent.name()) == "text") return true;
  return false;
}

void sanitise_element(SvgPictureBudget& budget, pugi::xml_node element, const Namespaces& names,
                      SvgRefusal& why) {
  const std::string_view name = local_name(element.name());
  const std::optional<std::string_view> element_uri = names.of(prefix_of(element.name()));
  const bool drawn = element_uri && (element_uri->empty() || *element_uri == svg_namespace);
  const bool picture = drawn && (name == "image" || name == "feImage");
  if (drawn && name == "feConvolveMatrix") {
    const ConvolutionFault fault =
        convolution_fault(element.attribute("order").value(), element.attribute("kernelMatrix").value());
    if (fault != ConvolutionFault::none) {
      why = fault == ConvolutionFault::too_large ? SvgRefusal::costly_filter : SvgRefusal::mismatched_filter;
      budget.refused = true;
      return;
    }
  }
  // A reader of SVG 1.1 follows only the link namespace's href, a newer one the plain href first:
  // the link-namespace one is made to name the plain one's target, the one that is priced, so
  // no reader draws a target the price never saw.
  if (pugi::xml_attribute own = element.attribute("href"))
    for (pugi::xml_attribute attribute : element.attributes()) {
      const std::string_view prefix = prefix_of(attribute.name());
      if (!prefix.empty() && local_name(attribute.name()) == "href" && names.of(prefix) == xlink_namespace)
        attribute.set_value(own.value());
    }
  std::vector<pugi::xml_attribute> dropped;
  std::unordered_set<std::string_view> seen;
  // One picture written in both links (for older readers) is read and counted once.
  std::optional<std::pair<std::string, std::string>> resolved_picture;
  for (pugi::xml_attribute attribute : element.attributes()) {
    const std::string_view qualified = attribute.name();
    if (is_declaration(qualified)) continue;
    // A repeated attribute is not well-formed XML; the first one is the one kept.
    if (!seen.insert(qualified).second) {
      dropped.push_back(attribute);
      continue;
    }
    const std::string_view local = local_name(qualified);
    const std::string_view prefix = prefix_of(qualified);
    const std::optional<std::string_view> uri =
        prefix.empty() ? std::optional<std::string_view>("") : names.of(prefix);
    const bool editors = uri && editor_namespace(*uri);
    if (starts_with_nocase(local, "on") || qualified == "xml:base") {
      dropped.push_back(attribute);
    } else if (!uri || !(uri->empty() || *uri == xlink_namespace || prefix == "xml" || editors)) {
      // An attribute of another namespace (XML Events, XHTML) means nothing to a drawing.
      dropped.push_back(attribute);
    } else if (editors) {
      // A prefix bound elsewhere than the link namespace may still read as a link to some renderer.
      if (local == "href" && !inside_address(attribute.value())) dropped.push_back(attribute);
      continue;
    } else if (local == "href") {
      // A filter's picture may be another element of the drawing.
      if (picture && !(name == "feImage" && inside_address(attribute.value()))) {
        std::string original = attribute.value();
        if (resolved_picture && resolved_picture->first == original) {
          attribute.set_value(resolved_picture->second.c_str());
        } else {
          resolve_picture_reference(budget, attribute, why);
          resolved_picture.emplace(std::move(original), attribute.value());
        }
      } else if (picture)
        continue;
      else if (name == "a" || !drawn)
        dropped.push_back(attribute);
      else if (!inside_address(attribute.value()))
        resolve_svg_linked_picture(budget, trim(attribute.value()));
    } else if (local == "src") {
      // No drawing element has a source; on one it could only be a way out.
      dropped.push_back(attribute);
    } else if (read_as_css(local) ? css_reaches_outside(attribute.value())
                                  : text_names_outside_address(attribute.value())) {
      resolve_svg_linked_picture(budget, attribute.value());
    } else if (lower_ascii(attribute.value()).find("data:") != std::string::npos) {
      std::string css = attribute.value();
      resolve_style_pictures(budget, css);
      attribute.set_value(css.c_str());
    }
  }
  // A picture is not clickable, so a link in it is only a way out or into a script: it becomes a
  // plain group, which draws the same and which a package's check takes for no link; inside a
  // text, where a group draws nothing, a span of the text.
  if (drawn && name == "a") {
    for (pugi::xml_attribute attribute : element.attributes()) {
      const std::string_view qualified = attribute.name();
      const std::string_view local = local_name(qualified);
      const std::string_view prefix = prefix_of(qualified);
      // The link namespace's attributes, by the namespace their prefix is bound to.
      const bool link = !prefix.empty() && names.of(prefix) == xlink_namespace;
      if (link || local == "target" || local == "download" || local == "ping" || local == "rel" ||
          local == "hreflang" || local == "type" || local == "referrerpolicy")
        if (std::find(dropped.begin(), dropped.end(), attribute) == dropped.end())
          dropped.push_back(attribute);
    }
    const std::string_view qualified = element.name();
    element.set_name(
        (std::string(qualified.substr(0, qualified.size() - 1)) + (in_text(element) ? "tspan" : "g"))
            .c_str());
  }
  for (auto attribute : dropped) element.remove_attribute(attribute);
  if (drawn && name == "style") {
    // CSS reads all the character data as one text, however comments, processing instructions,
    // CDATA sections or elements split it in the file: it is judged and written back as that text.
    std::string css;
    for (pugi::xml_node node = element.first_child(); node; node = next_in_tree(node, element))
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) css += node.value();
    while (element.first_child()) element.remove_child(element.first_child());
    if (css_reaches_outside(css)) resolve_svg_linked_picture(budget, css);
    resolve_style_pictures(budget, css);
    if (!css.empty()) element.append_child(pugi::node_pcdata).set_value(css.c_str());
  }
}

// Walks the tree without recursion: a hostile file may nest elements very deeply. Each element
// is judged with the namespaces its own declarations bring into scope.
bool sanitise_tree(SvgPictureBudget& budget, pugi::xml_node root, SvgRefusal& why) {
  Namespaces names;
  struct Step {
    pugi::xml_node element;
    bool leaving;
  };
  std::vector<Step> pending{{root, false}};
  while (!pending.empty() && !budget.refused.load()) {
    const Step step = pending.back();
    pending.pop_back();
    if (step.leaving) {
      names.leave(step.element);
      continue;
    }
    names.enter(step.element);
    const Verdict verdict = element_verdict(step.element, names);
    if (verdict == Verdict::refuse) {
      budget.refused = true;
      break;
    }
    if (verdict == Verdict::remove) {
      names.leave(step.element);
      if (step.element == root) return false;
      step.element.parent().remove_child(step.element);
      continue;
    }
    sanitise_element(budget, step.element, names, why);
    pending.push_back({step.element, true});
    for (pugi::xml_node child = step.element.last_child(); child; child = child.previous_sibling())
      if (child.type() == pugi::node_element) pending.push_back({child, false});
  }
  return !budget.refused.load();
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

// An attribute written through plain entities of the DTD ("xmlns="&ns_svg;"", "style="&st0;"",
// as Illustrator writes them) takes the entities' text, judged afterwards like any attribute: the
// DTD itself is not kept. An address is never one: an entity in a link still refuses the drawing.
void resolve_declared_entities(pugi::xml_node root, std::string_view bytes) {
  const auto entities = internal_text_entities(bytes);
  if (entities.empty()) return;
  for (pugi::xml_node node = root; node; node = next_in_tree(node, root)) {
    if (node.type() != pugi::node_element) continue;
    for (pugi::xml_attribute attribute : node.attributes()) {
      const std::string_view value = attribute.value();
      if (local_name(attribute.name()) == "href" || value.find('&') == std::string_view::npos) continue;
      std::string expanded;
      std::size_t at = 0;
      for (auto amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', at)) {
        expanded.append(value.substr(at, amp - at));
        const auto semicolon = value.find(';', amp);
        const auto found = semicolon == std::string_view::npos
                               ? entities.end()
                               : entities.find(std::string(value.substr(amp + 1, semicolon - amp - 1)));
        if (found == entities.end()) {
          expanded += '&';
          at = amp + 1;
          continue;
        }
        expanded += found->second;
        at = semicolon + 1;
      }
      expanded.append(value.substr(at));
      attribute.set_value(expanded.c_str());
    }
  }
}

// The encoding an XML declaration names, lower case; empty without one.
std::string declared_encoding(std::string_view bytes) {
  if (!bytes.starts_with("<?xml")) return {};
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  const auto at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  const auto open = declaration.find_first_of("\"'", at);
  if (open == std::string_view::npos) return {};
  const auto close = declaration.find(declaration[open], open + 1);
  if (close == std::string_view::npos) return {};
  return lower_ascii(declaration.substr(open + 1, close - open - 1));
}

// Whether the XML reader reads the document's own encoding (UTF-8 or UTF-16, or undeclared).
bool read_as_written(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    return true;
  const std::string encoding = declared_encoding(bytes);
  return encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding.starts_with("utf-16") ||
         encoding == "us-ascii" || encoding == "ascii";
}

// The document converted to UTF-8 from an encoding the XML reader does not know (windows-1252,
// say); nothing for one that cannot be.
std::optional<std::string> converted_to_utf8(std::string_view bytes) {
  const std::string encoding = declared_encoding(bytes);
  gsize written = 0;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", encoding.c_str(),
                               nullptr, &written, nullptr);
  if (converted == nullptr) return std::nullopt;
  std::string text(converted, written);
  g_free(converted);
  return text;
}

// The rewritten document: no DTD, no processing instruction (style sheets), no comment. Blank
// text stays: between two spans of a text it is a space that is drawn.
std::optional<std::string> sanitised_document(std::string_view bytes, SvgPictureBudget& budget,
                                              SvgRefusal& why) {
  why = SvgRefusal::unreadable;
  if (bytes.starts_with("\x1F\x8B")) {
    why = SvgRefusal::compressed;
    return std::nullopt;
  }
  const bool as_written = read_as_written(bytes);
  const std::optional<std::string> text = as_written ? std::string(bytes) : converted_to_utf8(bytes);
  if (!text) return std::nullopt;
  pugi::xml_document document;
  if (!document.load_buffer(text->data(), text->size(), pugi::parse_default | pugi::parse_ws_pcdata,
                            as_written ? pugi::encoding_auto : pugi::encoding_utf8))
    return std::nullopt;
  pugi::xml_node root = document.document_element();
  resolve_declared_entities(root, *text);
  if (local_name(root.name()) != "svg") return std::nullopt;
  // Whatever the reader accepted beside the root (a script after it, a second drawing) is not
  // the drawing, and the writer would write it out as it came.
  for (pugi::xml_node node = document.first_child(); node;) {
    const pugi::xml_node next = node.next_sibling();
    if (node != root) document.remove_child(node);
    node = next;
  }
  why = SvgRefusal::outside;
  if (!sanitise_tree(budget, root, why)) return std::nullopt;
  StringWriter writer;
  document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  if (!g_utf8_validate(writer.text.data(), static_cast<gssize>(writer.text.size()), nullptr)) {
    why = SvgRefusal::unreadable;
    return std::nullopt;
  }
  return std::move(writer.text);
}

// librsvg and cairo bring some twenty libraries whose loading would cost every start of the
// program, headless commands included; they are loaded on the first SVG instead.
struct SvgLibraries {
  decltype(&g_memory_input_stream_new_from_data) memory_input_stream_new_from_data = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
  decltype(&rsvg_handle_new_from_stream_sync) new_from_stream_sync = nullptr;
  decltype(&rsvg_handle_set_dpi) set_dpi = nullptr;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) get_intrinsic_size_in_pixels = nullptr;
  decltype(&rsvg_handle_get_intrinsic_dimensions) get_intrinsic_dimensions = nullptr;
  decltype(&rsvg_handle_render_document) render_document = nullptr;
  decltype(&cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&cairo_image_surface_get_data) image_surface_get_data = nullptr;
  decltype(&cairo_image_surface_get_stride) image_surface_get_stride = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_flush) surface_flush = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
};

using platform::function_slot;

Result<void> load_svg_libraries(SvgLibraries& l) {
  // GIO and GObject come with librsvg; its handle answers their names too.
  const bool found =
      !platform::load_functions(
          {"librsvg-2.so.2"},
          {function_slot("g_memory_input_stream_new_from_data", l.memory_input_stream_new_from_data),
           function_slot("g_object_unref", l.object_unref),
           function_slot("rsvg_handle_new_from_stream_sync", l.new_from_stream_sync),
           function_slot("rsvg_handle_set_dpi", l.set_dpi),
           function_slot("rsvg_handle_get_intrinsic_size_in_pixels", l.get_intrinsic_size_in_pixels),
           function_slot("rsvg_handle_get_intrinsic_dimensions", l.get_intrinsic_dimensions),
           function_slot("rsvg_handle_render_document", l.render_document)}) &&
      !platform::load_functions(
          {"libcairo.so.2"},
          {function_slot("cairo_image_surface_create", l.image_surface_create),
           function_slot("cairo_image_surface_get_data", l.image_surface_get_data),
           function_slot("cairo_image_surface_get_stride", l.image_surface_get_stride),
           function_slot("cairo_surface_status", l.surface_status),
           function_slot("cairo_surface_flush", l.surface_flush),
           function_slot("cairo_surface_destroy", l.surface_destroy), function_slot("cairo_create", l.create),
           function_slot("cairo_destroy", l.destroy)});
  if (!found) return make_error("librsvg or cairo could not be loaded");
  return {};
}

// Null when this system lacks the libraries (every SVG is then unsupported).
constinit platform::LazyLibrary<SvgLibraries> svg_libraries{load_svg_libraries};

constinit std::atomic<std::uint64_t> renderer_loads{0};

struct GObjectRelease {
  const SvgLibraries* svg;
  void operator()(gpointer object) const { svg->object_unref(object); }
};
struct SurfaceRelease {
  const SvgLibraries* svg;
  void operator()(cairo_surface_t* surface) const { svg->surface_destroy(surface); }
};
struct ContextRelease {
  const SvgLibraries* svg;
  void operator()(cairo_t* context) const { svg->destroy(context); }
};

// The size the SVG asks for at 96 dpi: its width and height, or its view box without them.
std::optional<std::pair<double, double>> rendered_size(const SvgLibraries& svg, RsvgHandle* handle) {
  double width = 0;
  double height = 0;
  if (svg.get_intrinsic_size_in_pixels(handle, &width, &height)) return std::make_pair(width, height);
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_view_box = FALSE;
  RsvgLength length_w;
  RsvgLength length_h;
  RsvgRectangle view_box;
  svg.get_intrinsic_dimensions(handle, &has_width, &length_w, &has_height, &length_h, &has_view_box,
                               &view_box);
  if (!has_view_box) return std::nullopt;
  return std::make_pair(view_box.width, view_box.height);
}

// Cairo's premultiplied native-endian ARGB words as straight RGBA bytes.
RgbaPicture surface_pixels(const SvgLibraries& svg, cairo_surface_t* surface, std::uint32_t width,
                           std::uint32_t height) {
  RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const unsigned char* data = svg.image_surface_get_data(surface);
  const int stride = svg.image_surface_get_stride(surface);
  std::uint8_t* out = picture.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
      const std::uint32_t word = row[x];
      const std::uint32_t alpha = word >> 24;
      const auto straight = [alpha](std::uint32_t c) {
        return static_cast<std::uint8_t>(
            alpha == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + alpha / 2) / alpha));
      };
      out[0] = straight((word >> 16) & 0xFF);
      out[1] = straight((word >> 8) & 0xFF);
      out[2] = straight(word & 0xFF);
      out[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return picture;
}

}  // namespace

struct PreparedSvgState {
  const SvgLibraries* svg = nullptr;
  std::string document;  // the rewritten text, which the stream reads in place
  std::unique_ptr<GInputStream, GObjectRelease> stream{nullptr, {nullptr}};
  std::unique_ptr<RsvgHandle, GObjectRelease> handle{nullptr, {nullptr}};
};

std::variant<PreparedSvg, std::string> prepare_svg_drawing(std::string_view bytes) {
  if (bytes.size() > max_picture_bytes) return std::string("imageTooLarge");
  SvgPictureBudget budget;
  SvgRefusal why = SvgRefusal::unreadable;
  auto document = sanitised_document(bytes, budget, why);
  if (!document)
    return std::string(why == SvgRefusal::costly_filter || why == SvgRefusal::mismatched_filter
                           ? "imageTooLarge"
                           : "imageUnsupported");
  return prepare_judged_svg_drawing(std::move(*document), budget.decoded_bytes.load());
}

std::string_view prepared_svg_text(const PreparedSvg& prepared) {
  return prepared.state ? std::string_view(prepared.state->document) : std::string_view();
}

std::uint64_t svg_renderer_loads() { return renderer_loads.load(std::memory_order_relaxed); }

std::optional<std::string> svg_data_picture_as_png(SvgPictureBudget& budget, std::string_view address) {
  auto data = read_data_address(address);
  if (!data) {
    budget.refused = true;
    return std::nullopt;
  }
  auto png = resolve_svg_data_picture(budget, data->first, data->second);
  if (!png) return std::nullopt;
  return "data:image/png;base64," + base64_of(*png);
}

std::variant<PreparedSvg, std::string> prepare_judged_svg_drawing(std::string text,
                                                                  std::uint64_t embedded_bytes) {
  const SvgLibraries* svg = svg_libraries.functions();
  if (!svg) return std::string("imageUnsupported");

  {
    // The renderer's own cascade runs as it loads, before any price: a sheet too long for its
    // drawing is refused first.
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
      return std::string("imageUnsupported");
    if (!check_style_load_cost(document.document_element())) return std::string("imageTooLarge");
  }
  auto state = std::make_shared<PreparedSvgState>();
  state->svg = svg;
  state->document = std::move(text);
  // No base file: the renderer has nothing to resolve a relative address against.
  state->stream = {svg->memory_input_stream_new_from_data(
                       state->document.data(), static_cast<gssize>(state->document.size()), nullptr),
                   {svg}};
  renderer_loads.fetch_add(1, std::memory_order_relaxed);
  state->handle = {
      svg->new_from_stream_sync(state->stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, nullptr),
      {svg}};
  if (!state->handle) return std::string("imageUnsupported");
  // CSS has 96 px to the inch, where the renderer's default is 90: a drawing sized in millimetres,
  // and every length in it, is read as CSS reads it.
  svg->set_dpi(state->handle.get(), 96);
  auto size = rendered_size(*svg, state->handle.get());
  if (!size) return std::string("imageUnsupported");
  PreparedSvg prepared;
  prepared.width = size->first;
  prepared.height = size->second;
  prepared.embedded_bytes = embedded_bytes;
  prepared.state = std::move(state);
  return prepared;
}

std::variant<ReencodedPicture, std::string> draw_prepared_svg(const PreparedSvg& prepared) {
  if (!prepared.state || !std::isfinite(prepared.width) || !std::isfinite(prepared.height))
    return std::string("imageUnsupported");
  const SvgLibraries* svg = prepared.state->svg;
  // Each side rounded to the nearest whole pixel, at least one.
  const double width = std::max(1.0, std::round(prepared.width));
  const double height = std::max(1.0, std::round(prepared.height));
  if (width < 1 || height < 1 || width > max_picture_side || height > max_picture_side ||
      width * height > static_cast<double>(max_picture_pixels))
    return std::string("imageTooLarge");
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);

  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      svg->image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)), {svg});
  if (svg->surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::string("imageTooLarge");
  {
    std::unique_ptr<cairo_t, ContextRelease> context(svg->create(surface.get()), {svg});
    const RsvgRectangle viewport{0, 0, width, height};
    if (!svg->render_document(prepared.state->handle.get(), context.get(), &viewport, nullptr))
      return std::string("imageUnsupported");
  }
  svg->surface_flush(surface.get());
  auto png = encode_png(surface_pixels(*svg, surface.get(), w, h));
  if (!png) return std::string("imageUnsupported");
  if (png->size() > max_picture_bytes) return std::string("imageTooLarge");
  return ReencodedPicture{std::move(*png), std::uint64_t{w} * h * 4};
}

bool svg_document_bytes(std::string_view bytes) {
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const bool utf16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  // A raster file opens with its signature, never with markup.
  if (!utf16 && trim(text).substr(0, 1) != "<") return false;
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal, pugi::encoding_auto))
    return false;
  return local_name(document.document_element().name()) == "svg";
}

std::optional<std::string> sanitised_svg_document(std::string_view bytes, SvgRefusal* why) {
  SvgRefusal reason = SvgRefusal::too_large;
  std::optional<std::string> document;
  if (bytes.size() <= max_picture_bytes) {
    SvgPictureBudget budget;
    budget.nested_drawings_left = 3;
    document = sanitised_document(bytes, budget, reason);
  }
  if (why != nullptr) *why = reason;
  return document;
}

std::variant<ReencodedPicture, std::string> sanitize_svg_image(std::string_view bytes) {
  auto prepared = prepare_svg_drawing(bytes);
  if (auto* code = std::get_if<std::string>(&prepared)) return std::move(*code);
  if (auto priced = fit_svg_canvas(std::get<PreparedSvg>(prepared)); !priced) return priced.error();
  return draw_prepared_svg(std::get<PreparedSvg>(prepared));
}

bool has_mismatched_convolution(std::string_view bytes) {
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal, pugi::encoding_auto))
    return false;
  for (pugi::xml_node node = document.first_child(); node; node = next_in_tree(node, document))
    if (node.type() == pugi::node_element && local_name(node.name()) == "feConvolveMatrix" &&
        convolution_fault(node.attribute("order").value(), node.attribute("kernelMatrix").value()) ==
            ConvolutionFault::mismatched)
      return true;
  return false;
}

}  // namespace sorvel::domain
