#include "src/export/epub/navigation/heading_anchors.hpp"

#include <array>

#include "model/story/utf.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/review/review_copies.hpp"

namespace sorvel::exporting {

std::string heading_anchor(std::string_view text) {
  // A heading that took one of these would rob a note or a cue of the id its links go to.
  static constexpr std::array<std::string_view, 7> kReserved = {"fn-",  "fnref-",         "en-",      "enref-",
                                                                "idx-", "listening-cue-", "playlist-"};
  std::string slug = slugify(text);
  for (std::string_view prefix : kReserved)
    if (slug.starts_with(prefix)) return "";
  return slug;
}

void write_subheading_list(std::string& out,
                           const std::vector<std::pair<std::string, std::uint8_t>>& headings, unsigned levels,
                           const std::string& indent, const std::string& file_name) {
  std::string items;
  for (const auto& [text, level] : headings) {
    // A heading without words would be an empty link, which reading systems cannot show.
    if (level > levels + 1 || model::utf::is_blank(text)) continue;
    items += indent + "  <li><a href=\"" + file_name + "#" + heading_anchor(text) + "\">" + escape_xhtml(text) +
             "</a></li>\n";
  }
  if (!items.empty()) out += indent + "<ol>\n" + items + indent + "</ol>\n";
}

std::string navigation_heading(const model::Book& book) {
  return domain::terminology_label(book.metadata.language, "contentsLabel");
}

}  // namespace sorvel::exporting
