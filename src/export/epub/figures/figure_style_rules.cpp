/*
 * Builds the style sheet text for figures out of constant fragments. One function returns fixed
 * rules; another adds rules only after searching the chapters' finished markup as plain text,
 * without parsing it. The caption declarations are a shared constant because
 * map_plate_and_picture_block_rules writes them and keep_plate_captions_with_artwork later finds
 * them by exact text. The rewrite therefore has to run on a sheet that already holds the fixed
 * rules, with their spacing unchanged.
 */
#include "src/export/epub/figures/figure_style_rules.hpp"

#include <algorithm>
#include <string_view>

namespace sorvel::exporting {
namespace {

// Declarations without braces or a final line break, since the surrounding text supplies both. The
// CSS comment and the indentation are part of what the later search must match.
constexpr std::string_view kReflowingCaption =
    "  /* Let a long caption reflow rather than shrinking the complete artwork. */\n"
    "  page-break-inside: auto;\n"
    "  break-inside: auto;";
constexpr std::string_view kKeptCaption =
    "  /* Keep the reserved caption space on the same page as the artwork. */\n"
    "  page-break-inside: avoid;\n"
    "  break-inside: avoid;";

// The ornament's width is set inline with height:auto, so a max-height from another rule would cap
// the height alone and distort the picture.
constexpr std::string_view kSceneBreakPictureRule = "\np.scene-break img.ornament {\n  max-height: none;\n  height: auto;\n}\n";

// Reading systems split a table's rows across columns; each row becomes a table of its own.
constexpr std::string_view kTableRules =
    "\n/* Books/WebKit splits native table rows across reader columns despite break\n"
    "   avoidance. Give each semantic row its own table formatting context. It then\n"
    "   moves intact when it fits a column, while an oversized row may still flow. */\n"
    ".table-figure {\n  page-break-inside: auto;\n  break-inside: auto;\n}\n"
    ".table-figure table, .table-figure thead, .table-figure tbody {\n  display: block;\n  width: 100%;\n}\n"
    ".table-figure tr {\n  display: inline-table;\n  width: 100%;\n  table-layout: fixed;\n  vertical-align: top;\n"
    "  page-break-inside: avoid;\n  -webkit-column-break-inside: avoid;\n  break-inside: avoid;\n}\n"
    ".table-figure th, .table-figure td {\n  box-sizing: border-box;\n  overflow-wrap: break-word;\n"
    "  word-wrap: break-word;\n}\n"
    ".table-figure thead {\n  page-break-after: avoid;\n  -webkit-column-break-after: avoid;\n  break-after: avoid;\n}\n";

bool has_scene_break_picture(std::string_view content) {
  // The tag is left open so that a paragraph with a style attribute matches too. A class with a
  // variant, such as "scene-break scene-break--x", does not match, because the quote must follow
  // at once.
  constexpr std::string_view opening = "<p class=\"scene-break\"";
  for (std::size_t at = content.find(opening); at != std::string_view::npos; at = content.find(opening, at + 1)) {
    // The search for a picture stops at this paragraph's end, so an image in a later paragraph
    // does not count. An unclosed paragraph is searched to the end of the content.
    const std::size_t end = content.find("</p>", at);
    if (content.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at).find("<img ") !=
        std::string_view::npos)
      return true;
  }
  return false;
}

bool any_holds(std::span<const ChapterDocument> documents, std::string_view text) {
  return std::any_of(documents.begin(), documents.end(),
                     [&](const ChapterDocument& d) { return d.content.find(text) != std::string::npos; });
}

}  // namespace

// Many of these selectors weigh the same, so their order decides. A portrait with a thin border
// gets 1px #666 instead of 3px #ddd but stays round, and the wrap margins, coming last, replace
// the block's 1.5em and the portrait's auto margins.
std::string map_plate_and_picture_block_rules() {
  return std::string(
             ".map-plate {\n  display: block;\n  width: 100%;\n  margin: 1.5em 0;\n  padding: 0;\n  text-align: center;\n"
             "  page-break-inside: avoid;\n  break-inside: avoid;\n}\n"
             ".map-plate__image {\n  display: block;\n  width: 100%;\n  max-width: 100%;\n  height: auto;\n"
             "  margin: 0 auto;\n}\n"
             ".map-plate__caption {\n  text-align: center;\n  font-style: italic;\n  font-size: 0.8em;\n"
             "  color: #68615c;\n  margin: 0.5em 0 0;\n  text-indent: 0;\n}\n"
             ".map-plate--illustration {\n") +
         std::string(kReflowingCaption) +
         "\n  margin: 0;\n  page-break-before: always;\n  page-break-after: always;\n  break-before: page;\n"
         "  break-after: page;\n}\n"
         ".image-block {\n  margin: 1.5em 0;\n}\n"
         ".image-block__caption {\n  text-align: center;\n  font-style: italic;\n  font-size: 0.8em;\n"
         "  color: #68615c;\n  margin-top: 0.5em;\n}\n"
         ".image-block--photograph img {\n  border: 4px solid #fff;\n"
         "  box-shadow: 0 2px 8px rgba(0, 0, 0, 0.15), 0 1px 3px rgba(0, 0, 0, 0.1);\n  border-radius: 2px;\n}\n"
         ".image-block--portrait {\n  max-width: 220px;\n  margin-left: auto;\n  margin-right: auto;\n}\n"
         ".image-block--portrait img {\n  box-sizing: border-box;\n  border-radius: 50%;\n  aspect-ratio: 1;\n"
         "  object-fit: cover;\n  border: 3px solid #ddd;\n}\n"
         ".image-block--border-thin img {\n  border: 1px solid #666;\n}\n"
         ".image-block--border-shadow img {\n  box-shadow: 0 4px 12px rgba(0, 0, 0, 0.2);\n}\n"
         ".image-block--border-rounded img {\n  border-radius: 12px;\n}\n"
         ".image-block--align-left {\n  text-align: left;\n}\n"
         ".image-block--align-right {\n  text-align: right;\n}\n"
         ".image-block--wrap-left {\n  float: left;\n  margin: 0 1em 0.5em 0;\n}\n"
         ".image-block--wrap-right {\n  float: right;\n  margin: 0 0 0.5em 1em;\n}\n";
}

std::string figure_feature_rules(std::span<const ChapterDocument> documents) {
  std::string rules;
  if (std::any_of(documents.begin(), documents.end(),
                  [](const ChapterDocument& d) { return has_scene_break_picture(d.content); }))
    rules += kSceneBreakPictureRule;
  if (any_holds(documents, "<table")) rules += kTableRules;
  return rules;
}

void keep_plate_captions_with_artwork(std::string& sheet, std::span<const ChapterDocument> holder) {
  // The whole class attribute is matched, closing quote included: a plate with a further class
  // would leave the sheet unchanged.
  if (!any_holds(holder, "class=\"map-plate map-plate--illustration\"")) return;
  // The search resumes after the inserted text, whose length differs from the text it replaced.
  for (std::size_t at = sheet.find(kReflowingCaption); at != std::string::npos;
       at = sheet.find(kReflowingCaption, at + kKeptCaption.size()))
    sheet.replace(at, kReflowingCaption.size(), kKeptCaption);
}

}  // namespace sorvel::exporting
