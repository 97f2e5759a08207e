/*
 * Builds the markup at the head of an EPUB chapter and works out how many blocks share a page with
 * it. write_chapter_opener appends pieces in display order to one string and wraps them in a div
 * only when some piece was written. The helpers signal "no piece" with an empty string or an empty
 * optional, so the caller can append without further checks. Number wording runs through
 * chapter_number_text, which turns to number_in_words for the written formats.
 */
#include "src/export/epub/chapters/chapter_opener.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {

namespace {

namespace utf = model::utf;

// ` style="text-align:…"` from the level-one heading rule, for "left" and "right" only: centred
// is the sheet's own alignment.
std::string alignment_attribute(const model::StyleProfile& style) {
  const model::HeadingStyleRule* rule = domain::heading_rule_for_level(style.heading_rules, 1);
  if (!rule || !rule->text_align) return "";
  // Comparing with two fixed words also means the stored text needs no escaping when it goes into
  // the attribute below.
  if (*rule->text_align != "left" && *rule->text_align != "right") return "";
  return " style=\"text-align:" + *rule->text_align + "\"";
}

std::string below_title_picture(const model::Book& book, const model::Chapter& chapter) {
  if (!chapter.header_image_asset_id || chapter.header_image_placement != "below-title") return "";
  const auto asset = std::find_if(book.assets.begin(), book.assets.end(), [&](const model::ImageAsset& a) {
    return a.id == *chapter.header_image_asset_id;
  });
  if (asset == book.assets.end()) return "";
  std::string width;
  // A width of 100 or more writes no style, which leaves the size to the sheet. Smaller values are
  // held to at least 10 and rounded to a whole number: 4 gives 10% and 42.3 gives 42%.
  if (const auto& pct = chapter.header_image_width_pct; pct && *pct < 100)
    width = " style=\"width:" +
            std::to_string(static_cast<long long>(std::nearbyint(std::clamp(double(*pct), 10.0, 100.0)))) +
            "%\"";
  // The name passes through asset_file_name just as the package's entry under OEBPS/images does;
  // change one without the other and the link breaks.
  return "<div class=\"chapter-decoration\"><img class=\"chapter-ornament-img\" src=\"images/" +
         percent_encode_path(asset_file_name(asset->filename)) + "\" alt=\"\" role=\"presentation\"" + width +
         "/></div>\n";
}

}  // namespace

std::optional<std::string> number_in_words(std::uint32_t number, std::string_view language) {
  if (!is_english_language(language)) return std::nullopt;
  static constexpr std::array<const char*, 20> small = {
      "Zero",     "One",     "Two",     "Three",     "Four",     "Five",    "Six",
      "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
      "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
  static constexpr std::array<const char*, 10> tens = {"",      "",      "Twenty",  "Thirty", "Forty",
                                                       "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
  if (number < 20) return small[number];
  if (number >= 100) return std::to_string(number);
  // From 20 to 99 the tens digit picks the word and a non-zero unit follows a hyphen: 47 joins
  // tens[4] and small[7] into "Forty-Seven", while 40 stops at "Forty". The two empty entries of
  // tens are not reached, as numbers under 20 have returned already.
  std::string out = tens[number / 10];
  if (number % 10) out += std::string("-") + small[number % 10];
  return out;
}

// A format that matches no branch, such as the caller's default "numeric", ends in the last one:
// the label with digits. The written formats fall back to digits when number_in_words gives
// nothing for the language.
std::optional<std::string> chapter_number_text(std::uint32_t number, std::string_view format,
                                               std::string_view language, std::string_view label) {
  std::string text;
  if (format == "none") return std::nullopt;
  if (format == "roman")
    text = domain::roman_numeral(number);
  else if (format == "number")
    text = std::to_string(number);
  else if (format == "written")
    text = number_in_words(number, language).value_or(std::to_string(number));
  else if (format == "label_written")
    text = domain::numbered_division_label(
        language, label, number_in_words(number, language).value_or(std::to_string(number)));
  else
    text = domain::numbered_division_label(language, label, std::to_string(number));
  if (text.empty()) return std::nullopt;
  return text;
}

std::size_t split_opener_page_nodes(const model::Chapter& chapter, bool own_page) {
  return exporting::split_chapter_page_blocks(chapter, own_page, chapter.nodes).opening_page.size();
}

ChapterOpener write_chapter_opener(const model::Book& book, const model::Chapter& chapter,
                                   const model::StyleProfile& style, const ChapterPictures& pictures) {
  const std::string format = style.chapter_number_format.value_or("numeric");
  const std::string& language = book.metadata.language;
  const std::string label = domain::chapter_label(book);
  const std::string align = alignment_attribute(style);
  std::string pieces;
  if (pictures.openers) pieces += opener_decoration_markup(chapter, style, *pictures.openers);

  // The number shows unless the title already names the chapter; a chapter set apart as
  // unnumbered carries no number (the outline and the importers take it away).
  if (chapter.chapter_number &&
      (format == "number" ||
       domain::full_lowercase(chapter.title).find(domain::full_lowercase(label)) == std::string::npos)) {
    // The label is looked for anywhere in the title and without regard to case: with the label
    // "Chapter", the title "chapter five" suppresses this paragraph. Format "number" skips that
    // test.
    if (auto text = chapter_number_text(*chapter.chapter_number, format, language, label))
      pieces += "<p class=\"chapter-number\">" + escape_xhtml(*text) + "</p>\n";
  }
  if (style.show_chapter_pov.value_or(false) && chapter.pov) {
    const std::string_view pov = utf::trim(*chapter.pov);
    if (!pov.empty()) pieces += "<p class=\"chapter-pov\"" + align + ">" + escape_xhtml(pov) + "</p>\n";
  }
  // Subtitle, header picture and ornament depend on the title: a chapter without one shows none of
  // them, even when they are set.
  if (!chapter.title.empty()) {
    pieces += "<h1 class=\"section-title\"" + align + ">" + escape_xhtml(chapter.title) + "</h1>\n";
    if (chapter.subtitle) pieces += "<p class=\"subtitle\">" + escape_xhtml(*chapter.subtitle) + "</p>\n";
    pieces += below_title_picture(book, chapter);
    if (pictures.ornaments) pieces += chapter_ornament_markup(book, chapter, style, *pictures.ornaments);
  }

  ChapterOpener opener;
  if (!pieces.empty()) opener.markup = "<div class=\"chapter-opener\">\n" + pieces + "</div>\n";
  // A page of its own needs a title, or a number in the "number" format. A decoration picture or
  // point-of-view line alone does not earn one.
  opener.own_page = style.chapter_header_own_page.value_or(false) &&
                    (!chapter.title.empty() || (format == "number" && chapter.chapter_number));
  opener.opener_page_blocks = split_opener_page_nodes(chapter, opener.own_page);
  return opener;
}

// A tag without a separator is compared whole, because find_first_of then gives npos; "en-GB" is
// cut to "en". A book with no language counts as English and so gets number words.
bool is_english_language(std::string_view language) {
  std::string tag = domain::full_lowercase(utf::trim(language));
  if (tag.empty() || tag == "english") return true;
  const std::string primary = tag.substr(0, tag.find_first_of("-_"));
  return primary == "en" || primary == "eng";
}

}  // namespace sorvel::exporting
