/*
 * Writes the part of the style sheet that does not depend on the style profile: navigation, layout
 * treatments and the looks of the block classes. The rules spelt out here all go through one small
 * helper that formats a selector and its declarations. They are handed out in three portions,
 * because the sheet builder places other rules between them. Many rules refine an earlier one of
 * equal weight, a base class first and its variants after it, so moving a line can change the
 * look.
 */
#include "src/export/epub/text/page_rules.hpp"

#include <initializer_list>
#include <string_view>

#include "src/export/epub/figures/figure_style_rules.hpp"
#include "src/export/epub/story_blocks/social_post_markup.hpp"
#include "src/export/epub/story_blocks/story_block_rules.hpp"

namespace sorvel::exporting {
namespace {

// Declarations are passed without a semicolon, which is added here together with the indent and
// line end. Selector and declarations are copied unchecked, so they must be valid CSS already.
std::string rule(std::string_view selector, std::initializer_list<std::string_view> declarations) {
  std::string out = std::string(selector) + " {\n";
  for (std::string_view declaration : declarations) out += "  " + std::string(declaration) + ";\n";
  return out + "}\n";
}

std::string link_quote_and_ornament_rules() {
  std::string css;
  css += rule("a", {"color: #3b82f6"});
  css += rule("a.noteref", {"text-decoration: none"});
  css += rule("blockquote", {"margin: 1.25em 1em 1.25em 1.5em", "border-left: 3px solid #3b82f6",
                             "padding: 0.75em 1.25em", "font-style: italic", "color: #6b7280",
                             "background-color: rgba(59, 130, 246, 0.03)", "border-radius: 0 4px 4px 0"});
  // Sits inside the italic blockquote and would inherit the slant, hence the reset to normal.
  css += rule("blockquote footer", {"font-size: 0.85em", "margin-top: 0.5em", "padding-top: 0.4em",
                                    "font-style: normal", "color: #666", "border-top: 1px solid #ddd"});
  // The break is forbidden in both the older and the newer property name, for readers that know
  // only one of them.
  css += rule("figure",
              {"text-align: center", "margin: 1em 0", "page-break-inside: avoid", "break-inside: avoid"});
  css += rule("figure img",
              {"max-width: 100%", "height: auto", "page-break-after: avoid", "break-after: avoid"});
  // The other half of the image rule above: neither a break after the picture nor one before its
  // caption is wanted, which keeps the two on one page.
  css += rule("figure figcaption", {"page-break-before: avoid", "break-before: avoid"});
  css += rule("img.ornament", {"max-height: 2em", "display: block", "margin: 0 auto"});
  css += rule(".chapter-ornament", {"text-align: center", "margin: 0.2em 0 0.6em"});
  // A chapter ornament is bounded by its inline width only.
  css += rule(".chapter-ornament img.ornament",
              {"display: block", "max-height: none", "height: auto", "margin: 0 auto"});
  return css;
}

std::string footnote_and_verse_rules() {
  std::string css;
  css += rule(".footnote", {"font-size: 0.85em", "color: #6b7280", "border-top: 1px solid #ccc",
                            "margin-top: 0.6em", "padding-top: 0.3em"});
  css += rule(".verse", {"margin: 1.5em 1em", "padding: 1em 1.5em", "font-style: italic", "line-height: 1.8",
                         "border-left: 3px solid #3b82f6", "background-color: rgba(59, 130, 246, 0.03)",
                         "border-radius: 0 4px 4px 0"});
  css += rule(".verse-attribution",
              {"display: block", "margin-top: 0.6em", "padding-top: 0.4em", "font-size: 0.85em",
               "color: #666", "font-style: normal", "border-top: 1px solid #ddd"});
  return css;
}

// Bubble colours are the print edition's conversation colours; every bubble repeats its own inline.
std::string conversation_rules() {
  // Base looks come first, then the left and right sides, then the variants of the whole
  // conversation. Variants set on the container carry one class, like the base, and win only by
  // coming later; those that reach down to a bubble carry two classes and outweigh the side rules
  // wherever they stand.
  std::string css;
  css += rule(".text-conversation", {"margin: 1em 0", "padding: 0.6em",
                                     "background-color: rgba(33, 26, 18, 0.04)", "border-radius: 8px"});
  css += rule(".bubble-row", {"display: block", "margin-bottom: 0.5em", "overflow: hidden"});
  css += rule(".bubble-row--right", {"text-align: right"});
  css += rule(".bubble-row--left", {"text-align: left"});
  css += rule(".bubble-sender", {"display: block", "font-size: 0.65em", "font-weight: 600", "color: #68615c",
                                 "margin-bottom: 0.2em", "padding: 0 0.75em", "text-transform: uppercase",
                                 "letter-spacing: 0.03em"});
  css += rule(".bubble-sender--right", {"text-align: right"});
  css += rule(".bubble-sender--left", {"text-align: left"});
  // The row's alignment places the bubble as a whole, since it is an inline block; its own left
  // alignment keeps the words from following a right-hand row.
  css += rule(".bubble", {"display: inline-block", "max-width: 72%", "padding: 0.4em 0.9em",
                          "border: 1px solid #e4e2de", "border-radius: 1.1em", "font-size: 0.88em",
                          "line-height: 1.45", "text-align: left", "vertical-align: top"});
  // Each side flattens the bottom corner on its own side, from 1.1em to 0.25em, and colours the
  // border like the fill so that no outline shows.
  css += rule(".bubble--right", {"background-color: #a63a2b", "color: #f3ecdd", "border-color: #a63a2b",
                                 "border-bottom-right-radius: 0.25em"});
  css += rule(".bubble--left", {"background-color: #e8e2d6", "color: #211a12", "border-color: #e8e2d6",
                                "border-bottom-left-radius: 0.25em"});
  css += rule(".bubble-text", {"display: block"});
  css += rule(".text-conversation--framed", {"border: 1px solid rgba(33, 26, 18, 0.14)"});
  css += rule(".text-conversation--bare", {"background-color: transparent", "padding: 0"});
  // The colour has to go together with the fill: the light text of a right-hand bubble is meant
  // for its dark background, so without one the text takes the surrounding colour.
  css += rule(".text-conversation--clear .bubble", {"background-color: transparent", "color: inherit"});
  css += rule(".text-conversation--clear .bubble--right, .text-conversation--clear .bubble--left",
              {"background-color: transparent", "color: inherit"});
  // The shorthand resets all four corners, the flattened one of each side included.
  css += rule(".text-conversation--squared .bubble", {"border-radius: 0"});
  css += rule(".text-conversation--squared .bubble--right, .text-conversation--squared .bubble--left",
              {"border-radius: 0"});
  css += rule(".text-conversation--outline .bubble", {"background-color: transparent", "color: inherit",
                                                      "border: 1px solid #a7a39a", "border-radius: 0.15em"});
  // Both side rules weigh the same as the general outline rule above, so they must follow it. They
  // differ in the border colour only, which is what still tells the two speakers apart besides
  // their alignment.
  css += rule(
      ".text-conversation--outline .bubble--left",
      {"background-color: transparent", "color: inherit", "border-color: #a7a39a", "border-radius: 0.15em"});
  css += rule(
      ".text-conversation--outline .bubble--right",
      {"background-color: transparent", "color: inherit", "border-color: #782a1f", "border-radius: 0.15em"});
  css += rule(".text-conversation--minimal .bubble", {"background-color: transparent", "color: inherit",
                                                      "border: 0", "border-radius: 0", "padding: 0"});
  css += rule(".text-conversation--minimal .bubble--right, .text-conversation--minimal .bubble--left",
              {"background-color: transparent", "color: inherit", "border: 0", "padding: 0"});
  // The minimal bubble has lost its padding, so the sender's name loses its own too and lines up
  // with the text.
  css += rule(".text-conversation--minimal .bubble-sender", {"padding: 0"});
  css += rule(".text-conversation--minimal .bubble-row", {"margin-bottom: 0.9em"});
  return css;
}

// The handwriting stack leads with Caveat, the face every sheet declares.
std::string written_note_rules() {
  std::string css;
  css += rule(".written-note",
              {"border-left: 3px solid #ccc", "margin: 1em 0", "padding: 1em 1.25em",
               "font-family: 'Caveat', 'Bradley Hand', 'Segoe Script', 'Noteworthy', 'Marker Felt', 'Dancing "
               "Script', "
               "cursive !important",
               "font-size: 1.05em", "line-height: 1.6", "font-weight: normal", "font-style: normal",
               "color: inherit", "border-radius: 0 4px 4px 0", "background: #ffffff"});
  // Marked important so that a paragraph inside the note takes the handwriting face even where
  // another rule, or an inline style without that mark, names a family for it.
  css += rule(".written-note p", {"font-family: inherit !important"});
  // Changes only the colour of the left border; its width and line style still come from the base
  // note.
  css += rule(".written-note--postit",
              {"background: #fef9c3", "border-left-color: #eab308",
               "box-shadow: 2px 3px 8px rgba(0, 0, 0, 0.08)", "transform: rotate(-0.3deg)"});
  css += rule(".written-note--lined",
              {"background-color: #ffffff", "border-left: 3px solid #ef4444", "padding-left: 1.75em"});
  // The border shorthand sets all four sides, so the thicker left border has to be declared after
  // it. The polygon runs along the top from left to right and back along the bottom, leaving the
  // sides straight. Its notches are percentages of the box: 2% of a note 400 px high is 8 px, so a
  // taller note is torn more deeply.
  css += rule(
      ".written-note--torn",
      {"border: 1px solid #ccc", "border-left: 3px solid #ccc", "border-radius: 2px",
       "box-shadow: 1px 2px 6px rgba(0, 0, 0, 0.06)",
       "clip-path: polygon( 0% 0%, 5% 1%, 10% 0%, 15% 1.5%, 20% 0%, 25% 1%, 30% 0%, 35% 2%, 40% 0%, 45% 1%, "
       "50% 0%, 55% 1.5%, 60% 0%, 65% 1%, 70% 0%, 75% 2%, 80% 0%, 85% 1%, 90% 0%, 95% 1.5%, 100% 0%, 100% "
       "100%, "
       "95% 98.5%, 90% 100%, 85% 99%, 80% 100%, 75% 98%, 70% 100%, 65% 99%, 60% 100%, 55% 98.5%, 50% 100%, "
       "45% 99%, 40% 100%, 35% 98%, 30% 100%, 25% 99%, 20% 100%, 15% 98.5%, 10% 100%, 5% 99%, 0% 100% )"});
  css += rule(".note-author",
              {"display: block", "font-size: 0.8em", "font-style: normal", "font-weight: 700",
               "text-transform: uppercase", "letter-spacing: 0.04em", "margin-bottom: 0.3em", "color: #666"});
  return css;
}

std::string table_and_list_rules() {
  std::string css;
  css += rule(".table-figure", {"margin: 1.25em 0"});
  css += rule("table", {"width: 100%", "border-collapse: collapse", "font-size: 0.9em"});
  css += rule("th", {"background: #f7f6f3", "border: 1px solid #e4e2de", "padding: 0.35em 0.6em",
                     "text-align: left", "font-weight: 600"});
  // A table inside a figure would inherit the figure's centring, so the cells set their alignment
  // themselves.
  css += rule("td", {"border: 1px solid #edecea", "padding: 0.35em 0.6em", "text-align: left"});
  css += rule("figcaption", {"text-align: center", "font-size: 0.8em", "color: #666", "font-style: italic",
                             "margin-top: 0.4em"});
  css += rule("ul, ol", {"margin: 0.75em 0 0.75em 1.5em", "line-height: 1.7"});
  return css;
}

std::string endnote_and_title_page_rules() {
  std::string css;
  css += rule(".endnotes", {"margin-top: 2em", "font-size: 0.9em"});
  css += rule(".endnote-list", {"margin: 0.75em 0 0.75em 1.5em", "line-height: 1.7"});
  css += rule(".also-by-page", {"text-align: center"});
  css += rule(".also-by-page .section-title", {"margin-bottom: 1.5em"});
  css += rule(".also-by-entry", {"margin: 0 0 1.25em 0"});
  css += rule(".also-by-title", {"font-style: italic", "font-size: 1.05em", "margin: 0", "text-indent: 0"});
  css +=
      rule(".also-by-series", {"font-size: 0.85em", "color: #666", "margin: 0.15em 0 0 0", "text-indent: 0"});
  css += rule(".also-by-links", {"font-size: 0.85em", "margin: 0.2em 0 0 0", "text-indent: 0"});
  css += rule(".drop-cap", {"text-indent: 0", "overflow: visible"});
  css += rule(".drop-cap-clear", {"display: block", "clear: both"});
  // The height follows from two values: 3.3em at a line height of 0.8 makes a box of 2.64em in the
  // paragraph's size, which decides how many lines run beside the letter. Change them together.
  css +=
      rule(".drop-cap-letter", {"float: left", "font-size: 3.3em", "line-height: 0.8", "margin-right: 0.05em",
                                "margin-top: 0.02em", "padding: 0", "font-weight: normal"});
  // A percentage in vertical padding or margin is measured against the width of the containing
  // block, not its height: 30% of a 600 px column is 180 px.
  css += rule(".part-title-page, .volume-title-page", {"text-align: center", "padding-top: 30%"});
  css += rule(".part-number, .volume-author", {"font-size: 0.85em", "color: #666", "text-indent: 0"});
  return css;
}

}  // namespace

std::string page_and_navigation_rules() {
  std::string css;
  css += rule("body.indent-off p", {"text-indent: 0"});
  css += rule("#toc ol", {"list-style: none", "margin: 0", "padding: 0"});
  // Outweighs the zero margin above by its second ol, so only nested levels are indented.
  css += rule("#toc ol ol", {"margin-left: 1em"});
  css += rule("#toc a, .contents-page a", {"color: inherit", "text-decoration: none"});
  css += rule("p.first-para", {"text-indent: 0"});
  css += rule("h1.section-title", {"text-align: center", "text-indent: 0"});
  css += rule(".section-header", {"margin-bottom: 2em", "text-align: center"});
  return css;
}

std::string layout_treatment_rules() {
  std::string css;
  css += rule(".section-centered", {"text-align: center", "font-style: italic", "margin-top: 25%"});
  // The indent is cleared on the paragraphs themselves, because the sheet's p rule sets one there
  // and a value on the wrapper would not reach them.
  css += rule(
      ".section-centered p, .layout-centered p, .layout-title-page p, .layout-book-title p, .layout-upper p, "
      ".layout-book-title-upper p",
      {"text-indent: 0"});
  css += rule(".layout-centered", {"text-align: center"});
  css += rule(".layout-book-title", {"text-align: center", "margin-top: 20%"});
  // Sets the last paragraph apart from those before it; a lone paragraph is also the last child
  // and gets the same gap.
  css += rule(".layout-book-title > p:last-child", {"margin-top: 4em"});
  css += rule(".layout-title-page", {"text-align: center", "margin-top: 30%"});
  css += rule(".layout-upper", {"text-align: center", "margin-top: 12%"});
  css += rule(".layout-book-title-upper", {"text-align: center", "margin-top: 12%"});
  css += rule(".layout-book-title-upper > p:last-child", {"margin-top: 4em"});
  // Only moves ordinary prose down the page: no alignment, indents kept.
  css += rule(".layout-page-foot", {"margin-top: 45%"});
  // The space comes from padding with the margins at zero, since padding does not collapse into
  // the margins of neighbouring paragraphs.
  css += rule("p.scene-break", {"text-align: center", "text-indent: 0", "letter-spacing: 0.25em",
                                "color: #68615c", "padding: 1.5em 0", "margin: 0"});
  css += rule("span.underline", {"text-decoration: underline"});
  css += rule("span.strikethrough", {"text-decoration: line-through"});
  return css;
}

// Starts with the general link, quotation and figure rules, so that the more particular blocks
// after them can override these at equal weight.
std::string block_class_rules() {
  std::string css = link_quote_and_ornament_rules();
  css += map_plate_and_picture_block_rules();
  css += footnote_and_verse_rules();
  css += conversation_rules();
  css += written_note_rules();
  css += table_and_list_rules();
  css += story_block_style_rules();
  css += social_post_style_rules();
  css += endnote_and_title_page_rules();
  return css;
}

}  // namespace sorvel::exporting
