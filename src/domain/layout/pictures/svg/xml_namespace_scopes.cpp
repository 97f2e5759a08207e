/*
 * Walks the tree once to index its namespace declarations by element and attribute name, then
 * answers look-ups by climbing from an element through its parents. Keys and values are views into
 * the parsed document, which must outlive this object and keep its attributes unchanged.
 */
#include "src/domain/layout/pictures/svg/xml_namespace_scopes.hpp"

#include <functional>
#include <string>
#include <vector>

namespace sorvel::domain {

std::size_t XmlNamespaceScopes::KeyHash::operator()(const Key& key) const {
  return std::hash<const void*>{}(key.element) * 31 + std::hash<std::string_view>{}(key.declaration);
}

XmlNamespaceScopes::XmlNamespaceScopes(pugi::xml_node top) {
  // An explicit stack keeps deep nesting off the call stack; visiting order is free, as each
  // element has its own keys.
  std::vector<pugi::xml_node> pending{top};
  while (!pending.empty()) {
    const pugi::xml_node at = pending.back();
    pending.pop_back();
    if (at.type() == pugi::node_element)
      for (pugi::xml_attribute attribute : at.attributes()) {
        const std::string_view name = attribute.name();
        if (name == "xmlns" || name.starts_with("xmlns:"))
          declarations_.emplace(Key{at.internal_object(), name}, attribute.value());
      }
    for (pugi::xml_node child : at.children())
      if (child.type() == pugi::node_element) pending.push_back(child);
  }
}

std::optional<std::string_view> XmlNamespaceScopes::declared(pugi::xml_node element,
                                                             std::string_view declaration) const {
  // The nearest declaration wins even when its value is empty: xmlns="" gives an empty view, not
  // nullopt, and hides an outer default.
  for (pugi::xml_node at = element; at && at.type() == pugi::node_element; at = at.parent())
    if (auto found = declarations_.find(Key{at.internal_object(), declaration}); found != declarations_.end())
      return found->second;
  return std::nullopt;
}

std::optional<std::string_view> XmlNamespaceScopes::bound(pugi::xml_node element,
                                                          std::string_view prefix) const {
  // Bound by XML itself, without a declaration, and never to anything else.
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  if (prefix.empty()) return declared(element, "xmlns");
  // The joined name only has to live through the look-up; the view returned is of the stored
  // attribute value.
  return declared(element, "xmlns:" + std::string(prefix));
}

}  // namespace sorvel::domain
