/*
 * Puts together the style rules that depend on what the pages contain, by searching the finished
 * markup for class names and the records for section ids. The same checks serve the package's
 * sheet, which looks at the documents together, and the inline sheets, which look at one document
 * each. Both need the page contents to be complete, since a block added later would go without its
 * rules.
 */
#include "src/export/epub/chapters/chapter_design_styles.hpp"

#include <algorithm>

#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/export/epub/figures/figure_style_rules.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/playlist/playlist_markup.hpp"

namespace sorvel::exporting {
namespace {

bool any_holds(std::span<const ChapterDocument> documents, std::string_view text) {
  return std::any_of(documents.begin(), documents.end(),
                     [&](const ChapterDocument& d) { return d.content.find(text) != std::string::npos; });
}

}  // namespace

// The quote is left open in the searched text, so a longer class name such as "playlist-title"
// matches as well.
bool uses_playlist_markup(std::span<const ChapterDocument> documents) {
  return any_holds(documents, "class=\"playlist") || any_holds(documents, "class=\"listening-cue");
}

bool has_apparatus_section(std::span<const ChapterDocument> documents) {
  return std::any_of(documents.begin(), documents.end(), [](const ChapterDocument& d) {
    return d.section_id == domain::apparatus::kIndexSectionId ||
           d.section_id == domain::apparatus::kBibliographySectionId;
  });
}

void add_feature_css(std::string& sheet, std::span<const ChapterDocument> documents) {
  sheet += figure_feature_rules(documents);
}

std::string package_style_sheet(std::string sheet, std::span<const ChapterDocument> documents, bool rtl,
                                bool mark_inserted) {
  // Later rules win over earlier ones of equal weight in CSS, so the order of these appends is
  // part of the result.
  if (rtl) sheet += "\nhtml[dir=rtl] body { text-align: right; }\n";
  keep_plate_captions_with_artwork(sheet, documents);
  if (mark_inserted) sheet += kProvenanceMarkStyle;
  if (uses_playlist_markup(documents)) sheet += playlist_style_rules();
  if (has_apparatus_section(documents)) sheet += kApparatusStyle;
  add_feature_css(sheet, documents);
  return sheet;
}

void chapter_design_style_element(std::vector<ChapterDocument>& documents,
                                  const std::vector<EbookFont>& fonts, bool mark_inserted) {
  const std::string faces = font_face_rules(fonts);
  for (ChapterDocument& document : documents) {
    if (document.content.find(kChapterDesignFontsMarker) == std::string::npos) continue;
    // A span of one keeps the rules of other chapters' blocks out of this page.
    const std::span<const ChapterDocument> alone(&document, 1);
    std::string rules = faces;
    if (mark_inserted) rules += kProvenanceMarkStyle;
    if (uses_playlist_markup(alone)) rules += playlist_style_rules();
    add_feature_css(rules, alone);
    // The design's sheet stands before the marker, so the marker moves with it.
    keep_plate_captions_with_artwork(document.content, alone);
    // The rules are escaped because the page is XML, where a bare "<" or "&" would break the
    // parse.
    document.content.replace(document.content.find(kChapterDesignFontsMarker),
                             kChapterDesignFontsMarker.size(),
                             "<style type=\"text/css\">\n" + escape_xhtml(rules) + "\n</style>");
  }
}

}  // namespace sorvel::exporting
