// The generated novel as its peers read it: the LaTeX document LuaLaTeX sets (the book class at
// the novel's trim, in the same body face, size, leading and first-line indent) and the Markdown
// pandoc converts.
#pragma once

#include <sstream>
#include <string>

#include "model/book/book.hpp"
#include "src/fonts/faces/resources.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::bench {

// The body set in the novel's own face (Gelasio, through luaotfload, which gives its spaces a
// half of their width to stretch and a third to shrink), so that both typesetters fill the same
// measure with the same letters; TeX's own Computer Modern sets more words to the line.
inline std::string book_face_preamble() {
  auto face = sorvel::fonts::resolve_builtin_font_path("resources/fonts/builtin/Gelasio-Regular.ttf");
  if (!face) return "";
  return "\\DeclareFontFamily{TU}{bookface}{}\n\\DeclareFontShape{TU}{bookface}{m}{n}{<-> \"[" + face->string() +
         "]\"}{}\n\\renewcommand\\rmdefault{bookface}\n\\renewcommand\\encodingdefault{TU}\n";
}

// The body at the style's size, leading and first-line indent: the book class's 11pt is 10.95pt
// on 13.6pt with a 17pt indent.
inline std::string body_size_preamble(const sorvel::model::Book& book) {
  const sorvel::model::StyleProfile* style = nullptr;
  for (const auto& profile : book.style_profiles) {
    if (profile.id == book.active_style_profile_id) style = &profile;
  }
  if (!style) return "";
  const auto& type = style->typography;
  std::ostringstream out;
  out << "\\renewcommand\\normalsize{\\fontsize{" << type.base_font_size_pt << "}{"
      << type.base_font_size_pt * type.line_height_multiplier << "}\\selectfont}\n"
      << "\\AtBeginDocument{\\normalsize\\setlength\\parindent{" << type.first_line_indent_em << "em}}\n";
  return out.str();
}

// \hbadness=100 makes LuaTeX report every line whose spaces stretch past 1.5 times their width;
// within_measure lets it stretch further rather than run a line past the measure.
inline std::string novel_latex(const model::Book& book, bool within_measure) {
  const auto& page = book.export_settings.print.page_settings;
  std::ostringstream out;
  out << "\\documentclass[11pt]{book}\n"
      << "\\usepackage[paperwidth=" << page.trim_width_in << "in,paperheight=" << page.trim_height_in
      << "in,top=" << page.margin_top_in << "in,bottom=" << page.margin_bottom_in
      << "in,inner=" << page.margin_inside_in << "in,outer=" << page.margin_outside_in << "in]{geometry}\n"
      << book_face_preamble() << body_size_preamble(book) << "\\hbadness=100\n"
      << (within_measure ? "\\emergencystretch=3em\n" : "") << "\\begin{document}\n"
      << test_support::novel_plain_text(book) << "\\end{document}\n";
  return out.str();
}

}  // namespace sorvel::bench
