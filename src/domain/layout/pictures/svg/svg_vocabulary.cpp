/*
 * Answers two membership questions from fixed lists built into the code: whether a local name is
 * one of the kept elements, and whether a URI is one of the listed namespaces. Neither keeps
 * state, and both compare case and spelling exactly, so "clippath" is not found where "clipPath"
 * is. A prefixed name such as "svg:rect" is not found either; the caller passes the local part.
 */
#include "src/domain/layout/pictures/svg/svg_vocabulary.hpp"

#include <algorithm>
#include <iterator>
#include <string>

namespace sorvel::domain {

bool svg_drawing_element(std::string_view name) {
  // SVG 1.1 without its script and link-only elements, a few of SVG 2, the text areas of SVG Tiny,
  // and the flowed text and mesh and hatch paints Inkscape writes in the SVG namespace; each name
  // between two blanks.
  static constexpr std::string_view kElements =
      " a altGlyph altGlyphDef altGlyphItem animate animateColor animateMotion animateTransform"
      " circle clipPath color-profile cursor defs desc ellipse feBlend feColorMatrix"
      " feComponentTransfer feComposite feConvolveMatrix feDiffuseLighting feDisplacementMap"
      " feDistantLight feDropShadow feFlood feFuncA feFuncB feFuncG feFuncR feGaussianBlur"
      " feImage feMerge feMergeNode feMorphology feOffset fePointLight feSpecularLighting"
      " feSpotLight feTile feTurbulence filter flowDiv flowLine flowPara flowRegion"
      " flowRegionBreak flowRegionExclude flowRoot flowSpan flowTref font font-face"
      " font-face-format font-face-name font-face-src font-face-uri g glyph glyphRef hatch"
      " hatchpath hkern image line linearGradient marker mask mesh meshgradient meshpatch"
      " meshrow metadata missing-glyph mpath path pattern polygon polyline radialGradient rect"
      " set solidcolor stop style svg switch symbol text textPath title tref tspan use view"
      " vkern textArea tbreak ";
  // A name with a blank inside could match across neighbouring entries: "circle clipPath" is a run
  // of the list but no element.
  if (name.empty() || name.find(' ') != std::string_view::npos) return false;
  // The added blanks make the search match whole words only: " lin " is not found, though
  // "linearGradient" starts with those letters. A name added to the list needs its blanks too,
  // also where two string pieces join.
  const std::string spaced = " " + std::string(name) + " ";
  return kElements.find(spaced) != std::string_view::npos;
}

bool editor_namespace(std::string_view uri) {
  static constexpr std::string_view kExact[] = {"http://www.inkscape.org/namespaces/inkscape",
                                                "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd",
                                                "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
                                                "http://creativecommons.org/ns#",
                                                "http://web.resource.org/cc/",
                                                "http://purl.org/dc/elements/1.1/",
                                                "http://purl.org/dc/terms/",
                                                "http://www.bohemiancoding.com/sketch/ns",
                                                "http://www.serif.com/"};
  // The listed URIs must match in full, trailing '/' or '#' included; the last test takes every
  // URI under one host, and its closing slash keeps out longer host names that merely begin alike.
  return std::ranges::find(kExact, uri) != std::end(kExact) || uri.starts_with("http://ns.adobe.com/");
}

}  // namespace sorvel::domain
