#include "src/export/epub/style_sheet.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "src/export/epub/figures/figure_style_rules.hpp"
#include "src/export/epub/story_blocks/story_block_rules.hpp"
#include "src/export/epub/text/heading_rules.hpp"
#include "src/export/epub/text/page_rules.hpp"
#include "src/export/epub/text/paragraph_style_rules.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/export/epub/chapters/opener_style_rules.hpp"

namespace sorvel::exporting {
namespace {

// A family name inside a CSS string: quotes and backslashes escaped, line ends dropped.
std::string css_family(const std::string& family, const char* fallback) {
  std::string out = "\"";
  for (char c : family) {
    if (c == '"' || c == '\\') out += '\\';
    if (c != '\n' && c != '\r') out += c;
  }
  return family.empty() ? std::string(fallback) : out + "\", " + fallback;
}

std::string body_alignment(const std::optional<model::TextAlignment>& alignment) {
  if (!alignment) return "";
  switch (*alignment) {
    case model::TextAlignment::left: return "  text-align: left;\n";
    case model::TextAlignment::center: return "  text-align: center;\n";
    case model::TextAlignment::right: return "  text-align: right;\n";
    case model::TextAlignment::justify: return "  text-align: justify;\n";
  }
  return "";
}

}  // namespace

std::string shortest_number(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::isfinite(value) ? value : 0.0f).ptr;
  return std::string(text, end);
}

std::string css_number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::isfinite(value) ? value : 0.0);
  std::string out(buffer);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string epub_style_sheet(const model::StyleProfile& profile, bool arc, bool colophon, bool apparatus,
                             const char* body_fallback) {
  const model::TypographySettings& t = profile.typography;
  const double line_height = t.line_height_multiplier > 0 ? t.line_height_multiplier : 1.4;
  const double indent = t.first_line_indent_em >= 0 ? t.first_line_indent_em : 1.5;
  const double spacing = t.paragraph_spacing_em > 0 ? t.paragraph_spacing_em : 0;
  std::string css;
  css += "@charset \"UTF-8\";\n";
  const std::string figures = fonts::figure_style_css(fonts::figure_style_name(t.figure_style));
  css += "body {\n  font-family: " + css_family(t.body_font_family, body_fallback) + ";\n  font-size: " +
         shortest_number(t.base_font_size_pt) + "pt;\n  line-height: " + css_number(line_height) +
         ";\n  text-align: left;\n  margin: 0 5%;\n" + (figures.empty() ? "" : "  " + figures + "\n") + "}\n";
  css += "h1, h2, h3, h4, h5, h6 {\n  font-family: " + css_family(t.heading_font_family, body_fallback) +
         ";\n  page-break-after: avoid;\n  break-after: avoid;\n}\n";
  // Only paragraphs are hyphenated, never headings.
  css += "p {\n  margin: 0 0 " + css_number(spacing) + "em 0;\n  text-indent: " + css_number(indent) + "em;\n" +
         body_alignment(t.body_alignment) +
         "  -epub-hyphens: auto;\n  -webkit-hyphens: auto;\n  hyphens: auto;\n  overflow-wrap: break-word;\n}\n";
  css += "p.first-para, .indent-off p, .section-header + p, h2 + p, h3 + p, p.scene-break + p {\n  text-indent: 0;\n}\n";
  css += ".chapter-header {\n  margin: 2em 0 1.5em 0;\n  text-align: center;\n  page-break-before: always;\n"
         "  break-before: page;\n}\n";
  css += ".chapter-decoration {\n  text-align: center;\n  margin: 0 0 0.65em;\n  padding: 0;\n}\n";
  css += ".chapter-ornament-img {\n  display: inline-block;\n  width: auto;\n  height: auto;\n  max-width: 70%;\n"
         "  max-height: 4.5em;\n  margin: 0 auto;\n  padding: 0;\n  border: 0;\n}\n";
  css += ".chapter-ornament {\n  text-align: center;\n  margin: 0.5em 0 0;\n}\n";
  css += ".chapter-number, .part-number {\n  text-indent: 0;\n  letter-spacing: 0.1em;\n}\n";
  css += ".chapter-title, .part-title, .volume-title, .section-title {\n  font-size: 1.6em;\n  margin: 0.3em 0;\n"
         "  text-align: center;\n}\n";
  css += ".subtitle, .volume-author {\n  text-align: center;\n  font-style: italic;\n  text-indent: 0;\n}\n";
  css += ".part-title-page, .volume-title-page {\n  margin-top: 30%;\n  text-align: center;\n}\n";
  css += page_and_navigation_rules();
  css += layout_treatment_rules();
  css += "p.scene-break {\n  text-align: center;\n  text-indent: 0;\n  letter-spacing: 0.25em;\n  color: #68615c;\n"
         "  padding: 1.5em 0;\n  margin: 0;\n}\n";
  css += "blockquote {\n  margin: 1.25em 1em 1.25em 1.5em;\n  border-left: 3px solid #3b82f6;\n  padding: 0.75em 1.25em;\n"
         "  font-style: italic;\n  color: #6b7280;\n  background-color: rgba(59, 130, 246, 0.03);\n"
         "  border-radius: 0 4px 4px 0;\n}\n";
  css += "blockquote footer {\n  font-size: 0.85em;\n  margin-top: 0.5em;\n  padding-top: 0.4em;\n  font-style: normal;\n"
         "  color: #666;\n  border-top: 1px solid #ddd;\n}\n";
  // The quotation looks as the print edition sets them: upright and bare, ruled, or panelled.
  css += "blockquote.quote--plain {\n  font-style: normal;\n  border-left: 0;\n  background-color: transparent;\n}\n";
  css += "blockquote.quote--ruled {\n  font-style: normal;\n  border-left: 0;\n  border-top: 1px solid currentColor;\n"
         "  border-bottom: 1px solid currentColor;\n  background-color: transparent;\n  border-radius: 0;\n}\n";
  css += "blockquote.quote--panel {\n  border-left: 0;\n  background-color: rgba(33, 26, 18, 0.06);\n  border-radius: 4px;\n}\n";
  css += "blockquote p, .verse p, .story-block p, li p {\n  text-indent: 0;\n}\n";
  css += ".attribution {\n  text-align: right;\n  font-style: italic;\n}\n";
  css += ".verse {\n  margin: 1.5em 1em;\n  padding: 1em 1.5em;\n  font-style: italic;\n  line-height: 1.8;\n"
         "  border-left: 3px solid #3b82f6;\n  background-color: rgba(59, 130, 246, 0.03);\n"
         "  border-radius: 0 4px 4px 0;\n}\n";
  css += ".verse-attribution {\n  display: block;\n  margin-top: 0.6em;\n  padding-top: 0.4em;\n  font-size: 0.85em;\n"
         "  color: #666;\n  font-style: normal;\n  border-top: 1px solid #ddd;\n}\n";
  // The verse looks as the print edition sets them: upright, inset, or smaller and upright.
  css += ".verse--upright {\n  font-style: normal;\n}\n";
  css += ".verse--indented {\n  margin-left: 3em;\n}\n";
  css += ".verse--quiet {\n  font-style: normal;\n  font-size: 0.9em;\n}\n";
  css += "figure {\n  margin: 1em 0;\n  text-align: center;\n  page-break-inside: avoid;\n  break-inside: avoid;\n}\n";
  css += "figure img {\n  max-width: 100%;\n  height: auto;\n}\n";
  css += "figcaption {\n  font-size: 0.9em;\n  font-style: italic;\n}\n";
  css += "table {\n  border-collapse: collapse;\n  margin: 1em 0;\n}\n";
  css += "th, td {\n  border: 1px solid currentColor;\n  padding: 0.2em 0.4em;\n}\n";
  css += figure_base_rules();
  css += ".story-block {\n  margin: 1em 0;\n  padding: 0.5em 1em;\n  border-left: 0.15em solid currentColor;\n}\n";
  // Chat bubbles and written notes; a bubble's own colours come inline.
  css += ".text-conversation {\n  margin: 1em 0;\n  padding: 0.6em;\n  background-color: rgba(33, 26, 18, 0.04);\n"
         "  border-radius: 8px;\n}\n";
  css += ".text-conversation p {\n  text-indent: 0;\n}\n";
  css += ".bubble-row {\n  display: block;\n  margin-bottom: 0.5em;\n  overflow: hidden;\n}\n";
  css += ".bubble-row--right {\n  text-align: right;\n}\n.bubble-row--left {\n  text-align: left;\n}\n";
  css += ".bubble-sender {\n  display: block;\n  font-size: 0.65em;\n  font-weight: 600;\n  color: #68615c;\n"
         "  margin-bottom: 0.2em;\n  padding: 0 0.75em;\n  text-transform: uppercase;\n  letter-spacing: 0.03em;\n}\n";
  css += ".bubble-sender--right {\n  text-align: right;\n}\n.bubble-sender--left {\n  text-align: left;\n}\n";
  css += ".bubble {\n  display: inline-block;\n  max-width: 72%;\n  padding: 0.4em 0.9em;\n  border: 1px solid #e4e2de;\n"
         "  border-radius: 1.1em;\n  font-size: 0.88em;\n  line-height: 1.45;\n  text-align: left;\n"
         "  vertical-align: top;\n}\n";
  css += ".bubble--right {\n  background-color: #a63a2b;\n  color: #f3ecdd;\n  border-color: #a63a2b;\n"
         "  border-bottom-right-radius: 0.25em;\n}\n";
  css += ".bubble--left {\n  background-color: #e8e2d6;\n  color: #211a12;\n  border-color: #e8e2d6;\n"
         "  border-bottom-left-radius: 0.25em;\n}\n";
  css += ".bubble-text {\n  display: block;\n}\n";
  css += ".text-conversation--framed {\n  border: 1px solid rgba(33, 26, 18, 0.14);\n}\n";
  css += ".text-conversation--bare {\n  background-color: transparent;\n  padding: 0;\n}\n";
  css += ".text-conversation--clear .bubble--right, .text-conversation--clear .bubble--left {\n"
         "  background-color: transparent;\n  color: inherit;\n}\n";
  css += ".text-conversation--squared .bubble--right, .text-conversation--squared .bubble--left {\n"
         "  border-radius: 0;\n}\n";
  css += ".text-conversation--outline .bubble--right, .text-conversation--outline .bubble--left {\n"
         "  background-color: transparent;\n  color: inherit;\n  border-radius: 0.15em;\n}\n";
  css += ".text-conversation--minimal .bubble--right, .text-conversation--minimal .bubble--left {\n"
         "  background-color: transparent;\n  color: inherit;\n  border: 0;\n  padding: 0;\n}\n";
  css += ".text-conversation--minimal .bubble-sender {\n  padding: 0;\n}\n";
  css += ".text-conversation--minimal .bubble-row {\n  margin-bottom: 0.9em;\n}\n";
  css += ".written-note {\n  border-left: 3px solid #ccc;\n  margin: 1em 0;\n  padding: 1em 1.25em;\n"
         "  font-family: 'Caveat', cursive;\n  font-size: 1.05em;\n  line-height: 1.6;\n"
         "  border-radius: 0 4px 4px 0;\n}\n";
  css += ".written-note p {\n  font-family: inherit;\n  text-indent: 0;\n}\n";
  css += ".written-note--postit {\n  background: #fef9c3;\n  border-left-color: #eab308;\n}\n";
  css += ".written-note--lined {\n  border-left: 3px solid #ef4444;\n  padding-left: 1.75em;\n}\n";
  css += ".written-note--torn {\n  border: 1px solid #ccc;\n  border-left: 3px solid #ccc;\n}\n";
  css += ".note-author {\n  display: block;\n  font-size: 0.8em;\n  font-style: normal;\n  font-weight: 700;\n"
         "  text-transform: uppercase;\n  letter-spacing: 0.04em;\n  margin-bottom: 0.3em;\n  color: #666;\n}\n";
  css += story_block_style_rules(profile);
  css += "aside[role=\"doc-footnote\"], .endnotes {\n  font-size: 0.9em;\n}\n";
  css += list_and_generated_page_rules();
  css += ".cover {\n  text-align: center;\n}\n";
  css += ".cover img {\n  max-width: 100%;\n  max-height: 100%;\n}\n";
  if (arc)
    css += ".arc-watermark { text-align: center; font-size: 0.75em; font-weight: bold; letter-spacing: 0.1em; "
           "color: #555; border: 1px solid #555; padding: 4px 8px; margin-bottom: 1.5em; }\n";
  if (colophon)
    css += ".colophon-page { text-align: center; padding-top: 40%; }\n"
           ".colophon-line { font-size: 0.95em; margin: 0; text-indent: 0; }\n"
           ".colophon-url { font-size: 0.85em; color: #666; margin: 0.35em 0 0 0; text-indent: 0; }\n";
  // Only a book with a generated bibliography or index carries its hanging indents.
  if (apparatus)
    css += "\n/* F4 apparatus (bibliography + index) */\n"
           ".apparatus-bibliography p, .apparatus-index p {\n  text-indent: -1.5em;\n  padding-left: 1.5em;\n"
           "  margin: 0 0 0.35em 0;\n}\n"
           ".apparatus-index h2 {\n  margin: 1.2em 0 0.4em 0;\n  text-indent: 0;\n  padding-left: 0;\n}\n";
  css += heading_level_rules(profile, css_family(t.heading_font_family, body_fallback));
  css += paragraph_style_rules(profile);
  css += chapter_opener_style_rules(profile);
  return css;
}

}  // namespace sorvel::exporting
