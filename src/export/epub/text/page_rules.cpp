#include "src/export/epub/text/page_rules.hpp"

#include <initializer_list>
#include <string_view>

namespace sorvel::exporting {
namespace {

std::string rule(std::string_view selector, std::initializer_list<std::string_view> declarations) {
  std::string out = std::string(selector) + " {\n";
  for (std::string_view declaration : declarations) out += "  " + std::string(declaration) + ";\n";
  return out + "}\n";
}

}  // namespace

std::string page_and_navigation_rules() {
  std::string css;
  css += rule("body.indent-off p", {"text-indent: 0"});
  css += rule("#toc ol", {"list-style: none", "margin: 0", "padding: 0"});
  css += rule("#toc ol ol", {"margin-left: 1em"});
  css += rule("#toc a, .contents-page a", {"color: inherit", "text-decoration: none"});
  css += rule("a.noteref", {"text-decoration: none"});
  css += rule("figure figcaption", {"page-break-before: avoid", "break-before: avoid"});
  css += rule("img.ornament", {"max-height: 2em", "display: block", "margin: 0 auto"});
  // A chapter ornament is bounded by its inline width only.
  css += rule(".chapter-ornament img.ornament", {"display: block", "max-height: none", "height: auto", "margin: 0 auto"});
  return css;
}

std::string layout_treatment_rules() {
  std::string css;
  css += rule(".section-centered", {"text-align: center", "font-style: italic", "margin-top: 25%"});
  css += rule(".section-centered p, .layout-centered p, .layout-title-page p, .layout-book-title p, .layout-upper p, "
              ".layout-book-title-upper p",
              {"text-indent: 0"});
  css += rule(".layout-centered", {"text-align: center"});
  css += rule(".layout-book-title", {"text-align: center", "margin-top: 20%"});
  css += rule(".layout-book-title > p:last-child", {"margin-top: 4em"});
  css += rule(".layout-title-page", {"text-align: center", "margin-top: 30%"});
  css += rule(".layout-upper", {"text-align: center", "margin-top: 12%"});
  css += rule(".layout-book-title-upper", {"text-align: center", "margin-top: 12%"});
  css += rule(".layout-book-title-upper > p:last-child", {"margin-top: 4em"});
  // Only moves ordinary prose down the page: no alignment, indents kept.
  css += rule(".layout-page-foot", {"margin-top: 45%"});
  return css;
}

std::string list_and_generated_page_rules() {
  std::string css;
  css += rule("ul, ol", {"margin: 0.75em 0 0.75em 1.5em", "line-height: 1.7"});
  css += rule(".endnote-list", {"margin: 0.75em 0 0.75em 1.5em", "line-height: 1.7"});
  css += rule(".also-by-page", {"text-align: center"});
  css += rule(".also-by-page .section-title", {"margin-bottom: 1.5em"});
  css += rule(".also-by-entry", {"margin: 0 0 1.25em 0"});
  css += rule(".also-by-title", {"font-style: italic", "font-size: 1.05em", "margin: 0", "text-indent: 0"});
  css += rule(".also-by-series", {"font-size: 0.85em", "color: #666", "margin: 0.15em 0 0 0", "text-indent: 0"});
  css += rule(".also-by-links", {"font-size: 0.85em", "margin: 0.2em 0 0 0", "text-indent: 0"});
  css += rule(".part-number, .volume-author", {"font-size: 0.85em", "color: #666", "text-indent: 0"});
  return css;
}

}  // namespace sorvel::exporting
