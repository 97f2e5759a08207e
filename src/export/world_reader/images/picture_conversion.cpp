#include "src/export/world_reader/images/picture_conversion.hpp"

#include <string.h>

#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/archive/xml_events.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_canvas.hpp"
#include "src/domain/layout/pictures/svg/svg_links.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/domain/layout/pictures/svg/xml_namespace_scopes.hpp"
#include "src/export/world_reader/images/svg_rules.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::size_t kNodeLimit = 50'000;

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      cp = cp << 6 | (n & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

// The XML reader's read of the text with document type declarations refused, stopped at the
// node past the limit, so that no tree of a larger document is ever built. Nesting is left to
// the node walk, which answers it as too large.
bool reads_within_node_limit(std::string_view bytes) {
  archive::XmlOptions options;
  options.refuse_document_type = true;
  options.max_nodes = kNodeLimit;
  options.max_depth = std::numeric_limits<std::uint32_t>::max();
  return archive::read_xml_events(
             bytes, [](const archive::XmlEvent&) { return archive::XmlNext::Continue; }, options)
      .ok();
}

// Raster formats the signature table knows but no decoder here reads: they are refused as
// unsupported pictures, never read as SVG.
bool raster_like(std::string_view b) {
  return b.starts_with("BM") || b.starts_with(std::string_view("II*\0", 4)) ||
         b.starts_with(std::string_view("MM\0*", 4)) || b.starts_with(std::string_view("\0\0\1\0", 4)) ||
         (b.size() >= 12 && b.substr(4, 4) == "ftyp");
}

// The root is `svg` in no namespace or the SVG namespace, whatever prefix it is written with. It
// has no ancestors, so only its own declarations bind its prefix; an unbound prefix is refused.
bool is_svg_root(pugi::xml_node root) {
  const std::string_view qualified = root.name();
  const auto colon = qualified.find(':');
  const std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  if (local != "svg") return false;
  if (colon == std::string_view::npos) {
    const std::string_view xmlns = root.attribute("xmlns").value();
    return xmlns.empty() || xmlns == kSvgNamespace;
  }
  const std::string declaration = "xmlns:" + std::string(qualified.substr(0, colon));
  const pugi::xml_attribute bound = root.attribute(declaration.c_str());
  return bound && std::string_view(bound.value()) == kSvgNamespace;
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

// Whether the renderer draws `element` as SVG: its namespace, read through the declarations in
// scope, is SVG or none (an unbound prefix is none).
bool svg_namespaced(const domain::XmlNamespaceScopes& scopes, pugi::xml_node element) {
  const std::string_view qualified = element.name();
  const auto colon = qualified.find(':');
  const std::optional<std::string_view> bound = scopes.bound(
      element, colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon));
  return !bound || bound->empty() || *bound == kSvgNamespace;
}

bool href_attribute(std::string_view name) {
  return name == "href" || (name.ends_with(":href") && !name.starts_with("xmlns:"));
}

void remove_links(pugi::xml_node element) {
  std::vector<pugi::xml_attribute> links;
  for (pugi::xml_attribute attribute : element.attributes())
    if (href_attribute(attribute.name())) links.push_back(attribute);
  for (pugi::xml_attribute attribute : links) element.remove_attribute(attribute);
}

// Whether an id is named anywhere in the drawing, read more widely than the rules read references:
// "#" and the id anywhere in an attribute (a foreign element's too, whose fill the renderer hands
// down) or a text, however the renderer's CSS reader takes quotes, comments and spaces around it.
// A backslash anywhere may write an id or a `url(` in escapes, so then every id counts as named,
// as does every id past the first few asked about, so that a drawing of many ids costs no more.
class NamedIds {
 public:
  explicit NamedIds(pugi::xml_node root) {
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
      const pugi::xml_node node = pending.back();
      pending.pop_back();
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        text_ += node.value();
        text_ += '\n';
      }
      for (pugi::xml_attribute attribute : node.attributes()) {
        text_ += attribute.value();
        text_ += '\n';
      }
      for (pugi::xml_node child : node.children()) pending.push_back(child);
    }
    escaped_ = text_.find('\\') != std::string::npos;
  }

  bool named(std::string_view id) {
    if (escaped_) return true;
    const auto known = asked_.find(std::string(id));
    if (known != asked_.end()) return known->second;
    if (asked_.size() >= kMostAsked) return true;
    // A search linear in the text whatever the id (a run of "#" against another would make a
    // plain search take the text's length times the id's).
    const std::string wanted = "#" + std::string(id);
    const bool found = memmem(text_.data(), text_.size(), wanted.data(), wanted.size()) != nullptr;
    asked_.emplace(std::string(id), found);
    return found;
  }

 private:
  static constexpr std::size_t kMostAsked = 64;
  std::string text_;
  bool escaped_ = false;
  std::unordered_map<std::string, bool> asked_;
};

// Whether an id of `element` (`id`, or one under a prefix) is one the rules found referenced or
// one named anywhere.
bool has_named_id(pugi::xml_node element, const ReferencedIds& referenced, NamedIds& named) {
  for (pugi::xml_attribute attribute : element.attributes()) {
    const std::string_view name = attribute.name();
    if (name != "id" && !name.ends_with(":id")) continue;
    if (referenced.contains(attribute.value()) || named.named(attribute.value())) return true;
  }
  return false;
}

// Every picture a drawing embeds, re-encoded as PNG in place under one budget of decoded bytes;
// the rules have let only "data:image/" addresses through. Any other type (a drawing inside the
// drawing among them), or one that does not re-encode, refuses the drawing.
Result<std::uint64_t> embedded_pictures_as_png(pugi::xml_node root, const ReferencedIds& referenced) {
  const domain::XmlNamespaceScopes scopes(root);
  domain::SvgPictureBudget budget;
  NamedIds named(root);
  struct Pending {
    pugi::xml_node element;
    bool under_foreign;  // an ancestor is of another namespace
    bool referenced;     // it or an ancestor has an id something refers to
  };
  std::vector<Pending> pending{{root, false, false}};
  while (!pending.empty()) {
    const Pending at = pending.back();
    pugi::xml_node element = at.element;
    pending.pop_back();
    const bool foreign = !svg_namespaced(scopes, element);
    const bool referenced_here =
        at.referenced || ((foreign || at.under_foreign) && has_named_id(element, referenced, named));
    for (pugi::xml_node child : element.children())
      if (child.type() == pugi::node_element)
        pending.push_back({child, at.under_foreign || foreign, referenced_here});
    const std::string_view qualified = element.name();
    const std::string_view local = qualified.substr(qualified.find(':') + 1);
    if (local != "image" && local != "feImage") continue;
    // The renderer never draws an image of another namespace, not even through a `use`, nor an
    // SVG image inside a foreign element unless a reference reaches it there: such a picture is
    // neither decoded nor counted, and its links go, so that the renderer is never handed a
    // picture nobody judged. An id named anywhere keeps the image judged, so one that reaches
    // nothing the renderer draws costs budget at worst.
    if (foreign || (at.under_foreign && !referenced_here)) {
      remove_links(element);
      continue;
    }
    // The renderer draws one link of an element. The others (an editor's copy, an older reader's
    // link beside `href`) are neither decoded nor counted, and they go, so that the renderer is
    // never handed a picture that was not judged.
    pugi::xml_attribute drawn = domain::followed_link(scopes, element);
    std::vector<pugi::xml_attribute> undrawn;
    int link_namespace_hrefs = 0;
    for (pugi::xml_attribute attribute : element.attributes()) {
      const std::string_view name = attribute.name();
      if (!name.ends_with(":href") || name.starts_with("xmlns:")) continue;
      if (domain::link_namespace_href(scopes, element, attribute)) ++link_namespace_hrefs;
      if (attribute != drawn) undrawn.push_back(attribute);
    }
    // Two of them on one element is not namespace-well-formed: the renderer reads no such drawing.
    if (link_namespace_hrefs > 1) return make_error("imageUnsupported");
    for (pugi::xml_attribute attribute : undrawn) element.remove_attribute(attribute);
    if (!drawn || !std::string_view(drawn.value()).starts_with("data:")) continue;
    auto png = domain::svg_data_picture_as_png(budget, drawn.value());
    if (!png) return make_error("imageUnsupported");
    drawn.set_value(png->c_str());
  }
  return budget.decoded_bytes.load();
}

}  // namespace

Result<ConvertedPicture> reencode_raster_image(std::string_view bytes) {
  auto made = domain::reencode_raster_as_png(bytes);
  if (auto* code = std::get_if<std::string>(&made)) return make_error(*code);
  auto& picture = std::get<domain::ReencodedPicture>(made);
  return ConvertedPicture{std::move(picture.png), picture.decoded_bytes};
}

Result<domain::PreparedSvg> check_svg_picture(std::string_view bytes, SvgCanvas canvas) {
  if (bytes.size() > kSvgPictureBytes) return make_error("imageTooLarge");
  if (!valid_utf8(bytes)) return make_error("imageUnsupported");
  if (bytes.find("<!DOCTYPE") != std::string_view::npos) return make_error("imageUnsupported");
  if (!reads_within_node_limit(bytes)) return make_error("imageUnsupported");
  // The tree the rules walk, of a document the reader has bounded. Blank text is kept: between two
  // spans of a text it is a space that is drawn.
  pugi::xml_document document;
  const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments |
                           pugi::parse_ws_pcdata;
  if (!document.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8))
    return make_error("imageUnsupported");
  const pugi::xml_node root = document.document_element();
  if (!is_svg_root(root)) return make_error("imageUnsupported");
  auto checked = check_svg_document(document);
  if (!checked) return std::move(checked).take_error();
  auto embedded = embedded_pictures_as_png(root, *checked);
  if (!embedded) return std::move(embedded).take_error();
  // The renderer reads the tree the rules passed, written out again, and nothing else: not a
  // declaration naming another encoding, not what follows the root.
  StringWriter writer;
  root.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  auto read = domain::prepare_judged_svg_drawing(std::move(writer.text), *embedded);
  if (auto* code = std::get_if<std::string>(&read)) return make_error(*code);
  domain::PreparedSvg prepared = std::get<domain::PreparedSvg>(std::move(read));
  if (auto priced = domain::fit_svg_canvas(prepared, canvas); !priced) return std::move(priced).take_error();
  return prepared;
}

Result<std::string> sanitize_svg_image(std::string_view bytes) {
  auto prepared = check_svg_picture(bytes);
  if (!prepared) return std::move(prepared).take_error();
  // Drawn onto a cairo canvas of that size.
  auto drawn = domain::draw_prepared_svg(*prepared);
  if (auto* code = std::get_if<std::string>(&drawn)) return make_error(*code);
  return std::move(std::get<domain::ReencodedPicture>(drawn).png);
}

Result<std::string> read_image_or_svg(std::string_view bytes) {
  if (domain::detect_raster_format(bytes) || raster_like(bytes)) {
    auto picture = reencode_raster_image(bytes);
    if (!picture) return std::move(picture).take_error();
    return std::move(picture->png);
  }
  return sanitize_svg_image(bytes);
}

}  // namespace sorvel::exporting::world_reader::art
