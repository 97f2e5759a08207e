/*
 * Finds an element's link by looking up the plain name first, then testing its attributes in
 * document order.
 */
#include "src/domain/layout/pictures/svg/svg_links.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "src/domain/layout/pictures/svg/svg_vocabulary.hpp"

namespace sorvel::domain {

bool link_namespace_href(const XmlNamespaceScopes& scopes, pugi::xml_node element,
                         pugi::xml_attribute attribute) {
  const std::string_view qualified = attribute.name();
  const auto colon = qualified.find(':');
  // A plain "href" has no colon and fails here, so followed_link looks it up itself; "a:b:href"
  // leaves "b:href" and fails too.
  if (colon == std::string_view::npos || qualified.substr(colon + 1) != "href") return false;
  const std::string_view prefix = qualified.substr(0, colon);
  const std::optional<std::string_view> bound = scopes.declared(element, "xmlns:" + std::string(prefix));
  // A declaration outranks the spelling: "xlink" bound to another namespace is no link.
  return bound ? *bound == xlink_namespace : prefix == "xlink";
}

pugi::xml_attribute followed_link(const XmlNamespaceScopes& scopes, pugi::xml_node element) {
  // Tests presence, not content: an empty href="" still wins over a prefixed one.
  if (pugi::xml_attribute own = element.attribute("href")) return own;
  for (pugi::xml_attribute attribute : element.attributes())
    if (link_namespace_href(scopes, element, attribute)) return attribute;
  return {};
}

}  // namespace sorvel::domain
