/*
 * Judges a parsed SVG drawing without changing it, and hands back the ids it refers to. A first
 * walk in document order checks each element and the text to be drawn, and fills tables of ids,
 * references and weights. Only then does a second, recursive pass follow children and references
 * to bound how much the drawing grows when they are expanded. The first broken rule ends the check
 * with one of two error codes. The tables are keyed by pugixml's node pointers, so the document
 * must stay alive and unmodified throughout.
 */
#include "src/export/world_reader/images/svg_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <unordered_map>

#include "model/story/utf.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/domain/layout/pictures/svg/xml_namespace_scopes.hpp"
#include "src/export/world_reader/reader_scalars.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/faces/resources.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::size_t kNestingLimit = 63;
constexpr std::uint64_t kExpansionLimit = 100'000;
constexpr int kExpansionDepth = 64;

Error unsupported() { return make_error("imageUnsupported"); }
Error too_large() { return make_error("imageTooLarge"); }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view local_name(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}
std::string_view prefix_of(std::string_view qualified) {
  auto colon = qualified.find(':');
  return colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon);
}

// The namespace a prefix (empty: the default) stands for at `element`, from its own and its
// ancestors' declarations.
std::string_view namespace_of(const domain::XmlNamespaceScopes& scopes, pugi::xml_node element,
                              std::string_view prefix) {
  return scopes.bound(element, prefix).value_or(std::string_view{});
}

// No namespace, which includes an unbound prefix, counts as SVG, so such an element meets the full
// rules instead of passing as foreign.
bool is_svg_element(const domain::XmlNamespaceScopes& scopes, pugi::xml_node element) {
  const std::string_view ns = namespace_of(scopes, element, prefix_of(element.name()));
  return ns.empty() || ns == kSvgNamespace;
}

// Characters that draw nothing and so need no glyph.
bool skipped(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
      c == 0x202F || c == 0x205F || c == 0x3000)
    return true;
  // Soft hyphen, direction marks, zero-width characters, joiners and variation selectors: they
  // shape or steer the text around them, so a font without them is no reason to refuse a drawing.
  return c == 0xAD || c == 0x61C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The three built-in faces, parsed once for the process and only read afterwards.
const std::vector<fonts::FacePtr>& coverage_faces() {
  // The faces are filled in under call_once, so concurrent callers see a finished list. A face
  // that is absent or does not parse is left out, which only narrows the coverage and makes more
  // text refused.
  static std::once_flag once;
  static std::vector<fonts::FacePtr> faces;
  std::call_once(once, [] {
    for (const char* family : {"Inter", "Gelasio", "Source Code Pro"}) {
      fonts::FontBytes bytes = fonts::builtin_face_bytes(family, fonts::FaceStyle::Regular);
      if (!bytes) continue;
      if (auto face = fonts::LoadedFace::from_bytes(bytes)) faces.push_back(*face);
    }
  });
  return faces;
}

// The length of the separator (a comma or a Unicode white-space character) at `i`, or 0.
std::size_t separator_at(std::string_view value, std::size_t i) {
  // The caller must pass an index inside the value. The result is in bytes, so a separator such as
  // U+3000 gives 3 and the caller steps over the whole character.
  if (value[i] == ',') return 1;
  std::size_t next = i;
  return model::utf::is_white_space(model::utf::next(value, next)) ? next - i : 0;
}

// Checks each number of a list against 0 to the limit. With a limit of 20, "3, 5" passes, "21" and
// "-1" are too large, and "3px" is unsupported. An empty list passes, as there is nothing to
// measure.
Result<void> check_filter_numbers(std::string_view value, double limit) {
  std::size_t i = 0;
  while (i < value.size()) {
    for (std::size_t skip; i < value.size() && (skip = separator_at(value, i)) != 0;) i += skip;
    std::size_t j = i;
    while (j < value.size() && separator_at(value, j) == 0) model::utf::next(value, j);
    if (j > i) {
      // A number may carry its sign, "+" as well as "-"; the reader of numbers takes only "-".
      std::string_view piece = value.substr(i, j - i);
      // "+3" is read as 3. A second sign is refused here, because "+-3" would otherwise lose its
      // plus and be read as -3.
      if (piece.starts_with('+')) {
        piece.remove_prefix(1);
        if (piece.empty() || piece.front() == '-' || piece.front() == '+') return unsupported();
      }
      double number = 0;
      const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
      // The whole piece must be consumed, so trailing characters are refused, as is a number that
      // does not fit a double.
      if (error != std::errc() || end != piece.data() + piece.size()) return unsupported();
      if (!std::isfinite(number) || number < 0 || number > limit) return too_large();
    }
    i = j;
  }
  return {};
}

// What the first walk learns for the second. Every unprefixed id is entered, foreign elements'
// included, but references and weights are kept for SVG elements only.
struct Tables {
  const domain::XmlNamespaceScopes& scopes;
  std::unordered_map<std::string, pugi::xml_node> ids;
  std::unordered_map<const void*, std::vector<std::string>> references;
  std::unordered_map<const void*, std::uint64_t> weights;
};

// Appends to the list, since one element may refer to others from several attributes and from its
// style sheet. On a refusal the list is left as it was.
Result<void> add_style_references(std::string_view css, std::vector<std::string>& into) {
  auto found = collect_style_references(css);
  if (!found) return std::move(found).take_error();
  into.insert(into.end(), found->begin(), found->end());
  return {};
}

// Applies the rules for one element and records it in the tables. The caller must visit every
// element before the tables are used for counting.
Result<void> check_element(pugi::xml_node element, std::size_t depth, Tables& tables) {
  // The root arrives with depth 1, so 63 levels of elements pass and the 64th is refused.
  if (depth >= kNestingLimit + 1) return too_large();  // ancestors, the document included
  const bool svg = is_svg_element(tables.scopes, element);
  const std::string_view name = local_name(element.name());
  static constexpr std::string_view forbidden[] = {
      "set",    "audio",   "video",         "script",        "iframe",
      "object", "animate", "foreignObject", "animateMotion", "animateTransform"};
  if (svg && std::find(std::begin(forbidden), std::end(forbidden), name) != std::end(forbidden))
    return unsupported();
  // The renderer would draw what an inclusion brings in, which no rule here has seen.
  if (name == "include") return unsupported();
  if (svg && (name == "feTurbulence" || name == "feConvolveMatrix")) {
    const bool turbulence = name == "feTurbulence";
    if (pugi::xml_attribute a = element.attribute(turbulence ? "numOctaves" : "order"))
      // librsvg aborts the whole program on a convolution kernel past 20 a side.
      if (auto r = check_filter_numbers(a.value(), turbulence ? 64 : 20); !r) return r;
    // ... and on a kernel whose count of numbers is not its order's square.
    if (!turbulence && domain::convolution_fault(element.attribute("order").value(),
                                                 element.attribute("kernelMatrix").value()) !=
                           domain::ConvolutionFault::none)
      return too_large();
  }
  // Runs before foreign elements leave the function, so their ids take part too. A duplicate is
  // refused because the count could follow one of the two elements while the renderer draws the
  // other.
  if (pugi::xml_attribute id = element.attribute("id")) {
    if (!tables.ids.emplace(id.value(), element).second) return unsupported();
  }
  // A foreign element's own attributes are not examined further, but the walk still visits its
  // children, and an SVG element among them gets the rules in full.
  if (!svg) return {};
  std::vector<std::string>& references = tables.references[element.internal_object()];
  std::uint64_t weight = 1;
  for (pugi::xml_attribute attribute : element.attributes()) {
    const std::string_view qualified = attribute.name();
    if (qualified == "xmlns" || qualified.starts_with("xmlns:")) continue;
    const std::string_view local = local_name(qualified);
    const std::string_view value = attribute.value();
    // An attribute without a prefix is in no namespace; unlike an element, it does not take the
    // default one.
    const std::string_view ns = prefix_of(qualified).empty()
                                    ? std::string_view{}
                                    : namespace_of(tables.scopes, element, prefix_of(qualified));
    // Event handlers, in whatever case and under any prefix: "onclick" and "onLoad" are both
    // refused.
    if (lower(local).starts_with("on")) return unsupported();
    // A base address would change what the relative references in the drawing resolve to.
    if (local == "base" && ns == kXmlNamespace) return unsupported();
    if (local == "href") {
      // The target of a hyperlink is not drawn, so it is neither checked nor counted.
      if (name == "a") continue;
      if (value.starts_with("#")) {
        references.emplace_back(value.substr(1));
      } else if ((name == "image" || name == "feImage") && value.size() >= 11 &&
                 value.starts_with("data:image/")) {
        // Embedded pictures are judged while the drawing is built.
      } else {
        return unsupported();
      }
      continue;
    }
    // A style value goes through even without an address in it, because "@" and backslashes are
    // refused there as well. Other attributes matter only when they hold one, as a fill of
    // "url(#g)" does, which records g.
    if (qualified == "style" || lower(value).find("url(") != std::string::npos) {
      if (auto r = add_style_references(value, references); !r) return r;
    }
    // Long geometry costs more than one node: a path of 1,600 bytes adds 100 to the starting 1.
    // Data under 16 bytes adds nothing.
    if (qualified == "d" || qualified == "points") weight += value.size() / 16;
  }
  if (name == "style") {
    // The renderer reads the element's text runs and CDATA sections as one style sheet, so a
    // comment or a section between them must not split an address in two.
    std::string sheet;
    for (pugi::xml_node text : element.children())
      if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) sheet += text.value();
    if (auto r = add_style_references(sheet, references); !r) return r;
  }
  tables.weights[element.internal_object()] = weight;
  return {};
}

// State of one counting pass: finished totals by element, and the elements whose count is still
// open further up the call chain.
struct Expansion {
  const Tables& tables;
  std::unordered_map<const void*, std::uint64_t> counts;
  std::unordered_map<const void*, bool> in_progress;
};

// Counts an element's weight plus the full count of each child and each referenced element, once
// per reference. A group of 10 light shapes counts 11, so three elements that each refer to it
// count 12 apiece. Finished totals are remembered, so a drawing of widely shared references is
// priced without being expanded.
Result<std::uint64_t> count_expanded_nodes(Expansion& e, pugi::xml_node element, int depth) {
  // Nesting alone reaches at most 62 here after the first walk, so it is chains of references that
  // run past the limit. The test also bounds the recursion itself.
  if (depth > kExpansionDepth) return too_large();
  const void* key = element.internal_object();
  if (auto known = e.counts.find(key); known != e.counts.end()) return known->second;
  // Meeting an element whose count is still open means it contains or refers to itself, directly
  // or through others, and expanding it would never end.
  if (e.in_progress[key]) return unsupported();
  e.in_progress[key] = true;
  auto weight = e.tables.weights.find(key);
  std::uint64_t count = weight == e.tables.weights.end() ? 1 : weight->second;
  auto add = [&](std::uint64_t more) -> Result<void> {
    // Saturates instead of wrapping, so that a huge sum cannot come out small and pass the limit.
    count = count > UINT64_MAX - more ? UINT64_MAX : count + more;
    if (count > kExpansionLimit) return too_large();
    return {};
  };
  // Tests the element's own weight before anything is added: path data of 1,600,000 bytes weighs
  // 100,001 and is refused by itself.
  if (auto r = add(0); !r) return std::move(r).take_error();
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    auto sub = count_expanded_nodes(e, child, depth + 1);
    if (!sub) return sub;
    if (auto r = add(*sub); !r) return std::move(r).take_error();
  }
  if (auto refs = e.tables.references.find(key); refs != e.tables.references.end()) {
    for (const std::string& id : refs->second) {
      auto target = e.tables.ids.find(id);
      // An id that no element defines brings nothing in, so it adds nothing.
      if (target == e.tables.ids.end()) continue;
      auto sub = count_expanded_nodes(e, target->second, depth + 1);
      if (!sub) return sub;
      if (auto r = add(*sub); !r) return std::move(r).take_error();
    }
  }
  // Closed only on success. A failure leaves the mark set, which does no harm because it ends the
  // whole count.
  e.in_progress[key] = false;
  e.counts[key] = count;
  return count;
}

}  // namespace

Result<std::vector<std::string>> collect_style_references(std::string_view css) {
  // "@" would allow imports and other at-rules, and a backslash can spell an address in escapes
  // that the plain search below would not find. Both are refused even inside a comment.
  if (css.find('@') != std::string_view::npos || css.find('\\') != std::string_view::npos)
    return unsupported();
  std::string text;
  for (std::size_t i = 0; i < css.size();) {
    // Comments are dropped with nothing in their place, so the pieces on either side join and an
    // address with a comment inside it is still found. An unclosed comment is refused.
    if (css.substr(i, 2) == "/*") {
      const auto end = css.find("*/", i + 2);
      if (end == std::string_view::npos) return unsupported();
      i = end + 2;
    } else {
      text += css[i++];
    }
  }
  // Only ASCII letters are folded, so both strings have the same length and a position found in
  // one holds in the other. Ids are cut from the unfolded text because they are case-sensitive.
  const std::string folded = lower(text);
  std::vector<std::string> ids;
  std::size_t next = 0;
  for (auto at = folded.find("url("); at != std::string::npos; at = folded.find("url(", next)) {
    // The search resumes right after the opening bracket, not after the closing one, so an address
    // written inside another is examined too.
    next = at + 4;
    // The text up to the next ')' is the reference, quotes or not: the budget's own price reads a
    // quoted id whole, so this count need not.
    const auto close = text.find(')', at + 4);
    if (close == std::string::npos) return unsupported();
    std::string_view inner = model::utf::trim(std::string_view(text).substr(at + 4, close - at - 4));
    while (!inner.empty() && (inner.front() == '\'' || inner.front() == '"')) inner.remove_prefix(1);
    while (!inner.empty() && (inner.back() == '\'' || inner.back() == '"')) inner.remove_suffix(1);
    // Only a reference within the drawing passes: url( "#g" ) yields g, while an empty address, a
    // lone "#" and anything that does not start with "#" are refused.
    if (inner.size() < 2 || inner.front() != '#') return unsupported();
    ids.emplace_back(inner.substr(1));
  }
  return ids;
}

// One face with the character is enough; which one would draw it does not matter here.
bool char_has_glyph(char32_t c) {
  for (const fonts::FacePtr& face : coverage_faces())
    if (face->covers(c)) return true;
  return false;
}

Result<ReferencedIds> check_svg_document(const pugi::xml_node& document) {
  const domain::XmlNamespaceScopes scopes(document);
  Tables tables{scopes, {}, {}, {}};
  // Remembers the answer for each distinct character, so long text asks the faces about a
  // character once.
  std::unordered_map<char32_t, bool> coverage;
  struct Pending {
    pugi::xml_node node;
    std::size_t depth;  // ancestors, the document node included
    bool in_text;
  };
  // Document order without recursion: a hostile file may nest deeply before the depth rule meets it.
  std::vector<Pending> stack;
  // Children are pushed from last to first, here and below, so that they are popped in document
  // order.
  for (pugi::xml_node child = document.last_child(); child; child = child.previous_sibling())
    stack.push_back({child, 1, false});
  while (!stack.empty()) {
    const Pending at = stack.back();
    stack.pop_back();
    switch (at.node.type()) {
      case pugi::node_pi:
      case pugi::node_doctype:
        return unsupported();
      case pugi::node_pcdata:
      case pugi::node_cdata:
        // Text outside an SVG text element, such as a title, is not tested for glyphs.
        if (at.in_text) {
          for (char32_t c : reader_scalars(at.node.value())) {
            if (skipped(c)) continue;
            auto known = coverage.find(c);
            const bool has = known != coverage.end() ? known->second
                                                     : coverage.emplace(c, char_has_glyph(c)).first->second;
            if (!has) return unsupported();
          }
        }
        break;
      case pugi::node_element: {
        if (auto r = check_element(at.node, at.depth, tables); !r) return std::move(r).take_error();
        // Once set, the mark is handed down to all descendants, so the words of nested spans are
        // tested too.
        const bool text =
            at.in_text || (is_svg_element(scopes, at.node) && local_name(at.node.name()) == "text");
        for (pugi::xml_node child = at.node.last_child(); child; child = child.previous_sibling())
          stack.push_back({child, at.depth + 1, text});
        break;
      }
      default:
        break;
    }
  }
  // Starts only when the tables are complete, because a reference may name an element that comes
  // later in the document.
  Expansion expansion{tables, {}, {}};
  if (auto count = count_expanded_nodes(
          expansion, document.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }), 0);
      !count)
    return std::move(count).take_error();
  // The union over all elements, ids that nothing defines included.
  ReferencedIds referenced;
  for (const auto& [element, ids] : tables.references) referenced.insert(ids.begin(), ids.end());
  return referenced;
}

}  // namespace sorvel::exporting::world_reader::art
