/*
 * Fills the marker in each chapter that carries its own sheet, building the rules from that
 * chapter's markup alone, so a page gets playlist or social-post rules only when it shows such a
 * block. Pages without the marker are left as they are.
 */
#include "src/export/epub/chapter_design_styles.hpp"

#include <string>

#include "src/export/epub/figures/figure_style_rules.hpp"
#include "src/export/epub/social_post_markup.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/playlist/playlist_markup.hpp"

namespace sorvel::exporting {

void fill_chapter_design_styles(std::vector<ChapterDocument>& documents, const std::vector<EbookFont>& fonts,
                                bool mark_inserted) {
  // The same for each page, so built once ahead of the loop.
  const std::string faces = font_face_rules(fonts);
  for (ChapterDocument& document : documents) {
    const auto at = document.content.find(kChapterDesignFontsMarker);
    if (at == std::string::npos) continue;
    std::string rules = faces;
    if (mark_inserted) rules += kProvenanceMarkStyle;
    if (document.content.find("class=\"social-post-block\"") != std::string::npos) rules += social_post_style_rules();
    if (document.content.find("class=\"playlist") != std::string::npos ||
        document.content.find("class=\"listening-cue") != std::string::npos)
      rules += playlist_style_rules();
    rules += figure_feature_rules(std::span(&document, 1));
    // The design's sheet stands before the marker, so the marker moves with it.
    keep_plate_captions_with_artwork(document.content, std::span(&document, 1));
    // Escaped because the page is XML: a bare "<" or "&" in the rules would break the parse.
    document.content.replace(document.content.find(kChapterDesignFontsMarker), kChapterDesignFontsMarker.size(),
                             "<style type=\"text/css\">\n" + escape_xhtml(rules) + "\n</style>");
  }
}

}  // namespace sorvel::exporting
