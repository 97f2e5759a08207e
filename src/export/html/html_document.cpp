/*
 * Builds the whole document as one string, from the doctype to the closing tag. A book without
 * style profiles takes the plain path, which embeds nothing. Otherwise the active profile drives
 * the styled path: fonts are gathered first because the stylesheet names them, then the sections
 * are appended recursively to the same string. One HtmlNoteCalls object per document passes
 * through its sections, so repeated calls to a note keep distinct ids across section borders. An
 * image that yields no figure is the one failure handed up, and it ends the export without a
 * document.
 */
#include "src/export/html/html_document.hpp"

#include "model/story/utf.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/export_numbers.hpp"
#include "src/export/common/sections/note_numbering.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/html/html_blocks.hpp"
#include "src/export/html/html_fonts.hpp"
#include "src/export/html/html_fragments.hpp"
#include "src/export/html/html_pictures.hpp"

namespace sorvel::exporting {
namespace {

// When no profile carries the active id, the first one stands in. front() needs a non-empty list,
// which write_html_document checks before it takes the styled path. The result refers into the
// book, so the book has to outlive it.
const model::StyleProfile& active_profile(const model::Book& book) {
  for (const model::StyleProfile& profile : book.style_profiles)
    if (profile.id == book.active_style_profile_id) return profile;
  return book.style_profiles.front();
}

// An alignment's stored word is its CSS value too; justified when none is set.
const char* alignment_word(const std::optional<model::TextAlignment>& alignment) {
  // The enumerator's number is the index into the word table, so the words have to stand in the
  // enumerators' order.
  const auto words = model::sorvel_json_enum(json::Exact<model::TextAlignment>{})->words;
  return words[static_cast<std::size_t>(alignment.value_or(model::TextAlignment::justify))].data();
}

std::string page_and_text_rules(const model::StyleProfile& profile,
                                const std::vector<std::string>& families) {
  const model::PageSettings& page = profile.page_settings;
  const model::TypographySettings& type = profile.typography;
  const float width = kept_within(page.trim_width_in, 2, 30, 6);
  const float height = kept_within(page.trim_height_in, 2, 40, 9);
  // The margin limits derive from the width and height settled just above, so those two come
  // first. Each limit is a third of its side: at 6 in wide, inside and outside margins of 2 in
  // each still leave 2 in for text.
  const float top = kept_within(page.margin_top_in, 0, height / 3, 0.7f);
  const float bottom = kept_within(page.margin_bottom_in, 0, height / 3, 0.7f);
  const float inside = kept_within(page.margin_inside_in, 0, width / 3, 0.75f);
  const float outside = kept_within(page.margin_outside_in, 0, width / 3, 0.6f);
  const std::string W = shortest_float(width), H = shortest_float(height), T = shortest_float(top),
                    B = shortest_float(bottom), I = shortest_float(inside), O = shortest_float(outside);
  const std::string body = css_font_stack(type.body_font_family, families);
  const std::string heading = css_font_stack(type.heading_font_family, families);
  // CSS reads the four margins as top, right, bottom, left, so the base @page rule describes a
  // right-hand page and @page:left swaps the inner and outer margins. On screen the body is as
  // wide as the printed text block: 6 in with margins of 0.75 and 0.6 gives about 4.65 in. The
  // @media print rule has to follow the body rule, since of two equally specific rules the later
  // wins; it clears the body's own margins and width, leaving those of @page in force.
  const std::string rules[] = {
      "@page { size: " + W + "in " + H + "in; margin: " + T + "in " + O + "in " + B + "in " + I + "in; }",
      "@page:left { margin-left: " + O + "in; margin-right: " + I + "in; }",
      "@page:right { margin-left: " + I + "in; margin-right: " + O + "in; }",
      "body { font-family:" + body +
          "; font-size:" + shortest_float(kept_within(type.base_font_size_pt, 6, 72, 12)) +
          "pt; line-height:" + shortest_float(kept_within(type.line_height_multiplier, 1, 3, 1.5f)) +
          "; color:#161616; background:white; margin:2em auto; padding:0 1em; max-width:" +
          shortest_float(width - inside - outside) + "in; }",
      "p { margin:0 0 " + shortest_float(kept_within(type.paragraph_spacing_em, 0, 6, 0)) +
          "em; text-indent:" + shortest_float(kept_within(type.first_line_indent_em, 0, 6, 1.2f)) +
          "em; text-align:" + alignment_word(type.body_alignment) +
          "; orphans:2; widows:2; word-break:normal; overflow-wrap:normal; hyphens:manual; }",
      "h1,h2,h3,h4,h5,h6 { font-family:" + heading + "; break-after:avoid; text-align:center; }",
      std::string(".book-section + .book-section { break-before:") +
          (profile.chapter_start_new_page ? "page" : "auto") + "; }",
      ".chapter-subtitle { text-align:center; text-indent:0; font-style:italic; margin-bottom:1em; }",
      "figure { margin:1em 0; break-inside:avoid; text-align:center; }",
      "img { max-width:100%; height:auto; }",
      "figcaption { font-size:0.9em; }",
      "blockquote { margin:1em 2em; font-style:italic; }",
      "blockquote p,.written-note p,li p { text-indent:0; }",
      ".written-note { font-family:'Caveat','Bradley Hand','Segoe Script','Marker Felt',cursive; "
      "font-size:1.15em; "
      "line-height:1.5; border-left:3px solid #9c2b1d; background:#fbf7ee; border-radius:0 4px 4px 0; "
      "padding:0.75em "
      "1em; margin:1em 0; }",
      ".written-note .note-author { font-family:" + body +
          "; font-size:0.8em; font-style:normal; font-weight:700; text-transform:uppercase; "
          "letter-spacing:0.04em; "
          "color:#6b675f; margin-top:0.4em; }",
      ".verse,.song { white-space:normal; margin:1em 0; }",
      "table { width:100%; border-collapse:collapse; margin:1em 0; }",
      "th,td { border:1px solid #aaa; padding:0.4em; }",
      "tr { break-inside:avoid; }",
      "hr { margin:1.5em auto; width:25%; }",
      ".print-help { font:14px/1.5 system-ui,sans-serif; padding:1em; background:#f3f3f3; margin-bottom:2em; "
      "}",
      "@media print { body { margin:0; padding:0; max-width:none; } .print-help { display:none; } }",
  };
  std::string out;
  for (const std::string& rule : rules) out += rule + "\n";
  // The subtitle is itself a paragraph between heading and text, so it needs its own selector:
  // without it, the first paragraph of a subtitled chapter would keep its indent.
  if (type.drop_first_line_indent_after_heading)
    out += "h1+p,h2+p,h3+p,.chapter-subtitle+p{ text-indent:0; }\n";
  return out;
}

// A section of the styled document; a volume holds its sections inside its own element.
Result<void> write_styled_html_section(const model::Section& section, const model::Book& book,
                                       HtmlPictures* pictures, HtmlNoteCalls& calls, std::string& out) {
  // The identity page of a branch names it in one word that may be wider than the page.
  out += is_branch_identity_section(book, section)
             ? "<section class=\"book-section\" style=\"overflow-wrap:anywhere;word-wrap:break-word\">\n"
             : "<section class=\"book-section\">\n";
  // An empty title is not the same as no title: a title that is set but empty still writes an
  // empty h1.
  if (auto title = html_section_title(section, book.metadata.language))
    out += "<h1>" + escape_html(*title) + "</h1>\n";
  if (const auto* chapter = std::get_if<model::Chapter>(&section);
      chapter && chapter->subtitle && !model::utf::is_blank(*chapter->subtitle))
    out += "<p class=\"chapter-subtitle\">" + escape_html(*chapter->subtitle) + "</p>\n";
  if (const auto* volume = std::get_if<model::Volume>(&section)) {
    // The inner sections are written before this section's closing tag, so they nest inside it.
    // The page-break rule matches a section that directly follows another; a volume's first inner
    // section has no section before it inside the volume, so it stays on the page of the volume's
    // heading. On failure the text appended so far stays in `out`, and styled_document drops it.
    for (const model::Section& inner : volume->sections)
      if (auto r = write_styled_html_section(inner, book, pictures, calls, out); !r) return r;
  } else if (const auto* nodes = section_nodes(section)) {
    for (const model::ContentNode& node : *nodes) {
      const auto* image = std::get_if<model::ImageNode>(&node);
      // Without a project folder `pictures` is null, and an image then goes the way of the other
      // nodes and comes out as its text placeholder.
      if (!image || !pictures) {
        out += html_content_node(node, book.metadata.language, calls);
        continue;
      }
      auto figure = pictures->figure(*image);
      if (!figure) return std::move(figure).take_error();
      out += *figure;
    }
  }
  out += "</section>\n";
  return {};
}

Result<std::string> styled_document(const model::Book& book,
                                    const std::optional<std::filesystem::path>& project) {
  const model::StyleProfile& profile = active_profile(book);
  // The fonts have to be ready before the stylesheet, because each font stack lists the embedded
  // families after the chosen family and its fallback.
  const HtmlFonts fonts = html_fonts(profile, book.assets, project);
  const std::string style = fonts.face_rules + "\n" + page_and_text_rules(profile, fonts.families);
  // The language stands inside a quoted attribute and so needs its quotes escaped as well; the
  // title is element text. The stylesheet goes in unescaped, since a style element does not decode
  // entities. Family names reach it through css_family_name, which writes "<" as "\3c ", so no
  // name can close the element early.
  std::string out = "<!DOCTYPE html>\n<html lang=\"" + escape_html_attribute(book.metadata.language) +
                    "\"><head><meta charset=\"UTF-8\"><meta name=\"viewport\" content=\"width=device-width, "
                    "initial-scale=1\"><title>" +
                    escape_html(book.metadata.title) + "</title><style>" + style + "</style></head><body>\n";
  out +=
      "<aside class=\"print-help\">To make a PDF, use your browser\u2019s Print command and choose Save as "
      "PDF. Turn off "
      "browser headers and footers. This working copy uses browser pagination; review page breaks before "
      "publishing. "
      "Print artwork, running headers and page numbers from Sorvel\u2019s Print PDF are not "
      "included.</aside>\n<main>\n";
  // One picture source is built for the whole book and lent to the sections by pointer; it has to
  // live until the loop ends.
  std::optional<HtmlPictures> pictures;
  if (project) pictures.emplace(book, *project);
  HtmlNoteCalls calls;
  for (const model::Section& section : book.sections)
    if (auto r = write_styled_html_section(section, book, pictures ? &*pictures : nullptr, calls, out); !r)
      return std::move(r).take_error();
  // Browsers do not render a template's content, so the licence texts travel with the file without
  // showing on the page. The set gives the faces' licences in sorted order, each distinct text
  // once.
  out += "</main><template id=\"bundled-font-license\">" + escape_html(builtin_font_licence_notice());
  for (const std::string& licence : fonts.licences) out += escape_html(licence) + "\n";
  return out + "</template></body></html>\n";
}

std::string plain_document(const model::Book& book) {
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title>" +
                    escape_html(book.metadata.title) + "</title>\n";
  out +=
      "<style>body { font-family: Georgia, serif; max-width: 700px; margin: 2em auto; line-height: 1.6; }"
      ".written-note { font-family: 'Caveat','Bradley Hand','Segoe Script','Marker Felt',cursive; font-size: "
      "1.15em; "
      "line-height: 1.5; border-left: 3px solid #9C2B1D; background: #fbf7ee; border-radius: 0 4px 4px 0; "
      "padding: "
      "0.75em 1em; margin: 1em 0; }.written-note .note-author { font-family: Georgia, serif; font-size: "
      "0.8em; "
      "font-style: normal; font-weight: 700; text-transform: uppercase; letter-spacing: 0.04em; color: "
      "#6b675f; "
      "margin-top: 0.4em; }</style>\n</head>\n<body>\n";
  HtmlNoteCalls calls;
  for (const model::Section& section : book.sections) {
    // html_section appends its own markup, so the word-breaking style goes on a div around it
    // instead of on a section element as in the styled document.
    const bool identity = is_branch_identity_section(book, section);
    if (identity) out += "<div style=\"overflow-wrap:anywhere;word-wrap:break-word\">\n";
    html_section(section, out, book.metadata.language, calls);
    if (identity) out += "</div>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace

Result<std::string> write_html_document(const model::Book& stored,
                                        const std::optional<std::filesystem::path>& project) {
  // Beside citation notes, numbered as print and the EPUB number them: they would otherwise show
  // one number for two notes. Without them the author's markers stand.
  const std::optional<model::Book> numbered = number_notes_beside_citations(stored);
  // `book` may refer to the renumbered copy, so `numbered` has to stay alive until the text is
  // built. The stored book itself is not changed.
  const model::Book& book = numbered ? *numbered : stored;
  // This test also guards active_profile, which takes the first profile when none matches.
  if (book.style_profiles.empty()) return plain_document(book);
  return styled_document(book, project);
}

}  // namespace sorvel::exporting
