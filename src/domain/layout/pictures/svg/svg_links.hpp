// Which of an element's links the renderer follows, read by the namespace each prefix is bound
// to, never by its spelling.
#pragma once

#include <pugixml.hpp>

#include "src/domain/layout/pictures/svg/xml_namespace_scopes.hpp"

namespace sorvel::domain {

// Whether `attribute` of `element` is an href of the link namespace ("l:href" as well as
// "xlink:href"). An "xlink" bound nowhere can mean nothing else.
bool link_namespace_href(const XmlNamespaceScopes& scopes, pugi::xml_node element,
                         pugi::xml_attribute attribute);

// The link the renderer follows: the element's own `href`, else its first href of the link
// namespace; an empty attribute when it has neither. An editor's `inkscape:href` is never one.
pugi::xml_attribute followed_link(const XmlNamespaceScopes& scopes, pugi::xml_node element);

}  // namespace sorvel::domain
