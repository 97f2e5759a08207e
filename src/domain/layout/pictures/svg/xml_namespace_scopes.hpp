// The namespace declarations of a parsed document, read once: resolving a prefix is then one
// look-up per ancestor, where asking each ancestor for its `xmlns:p` attribute searches all its
// attributes, and a drawing with many declared prefixes cost time quadratic in their number.
#pragma once

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

namespace sorvel::domain {

class XmlNamespaceScopes {
 public:
  // Every declaration of `top` and of the elements inside it; the first of a repeated one counts,
  // as an attribute search finds it.
  explicit XmlNamespaceScopes(pugi::xml_node top);

  // The value of the declaration named `declaration` ("xmlns", "xmlns:p") on `element`, else on
  // its nearest ancestor that has one; nothing when none has.
  std::optional<std::string_view> declared(pugi::xml_node element, std::string_view declaration) const;

  // What `prefix` (empty: the default namespace) is bound to at `element`; `xml` is always the
  // XML namespace.
  std::optional<std::string_view> bound(pugi::xml_node element, std::string_view prefix) const;

 private:
  struct Key {
    const void* element;
    std::string_view declaration;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  std::unordered_map<Key, std::string_view, KeyHash> declarations_;
};

}  // namespace sorvel::domain
