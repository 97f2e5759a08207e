/*
 * Writes a chapter's number in the form its format name asks for, and picks the ornament the
 * chapter opens with. chapter_number_text chooses between roman numerals, digits and words spelled
 * out by ICU, and adds the label where the format wants it. Spelling out falls back to English and
 * then to digits, so an unusable language still yields text. Choosing the ornament is separate and
 * takes the first setting present.
 */
#include "src/domain/layout/headings/chapter_number.hpp"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace sorvel::domain {

namespace {

// An empty label counts as blank too, since all_of is true for an empty range.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string labelled(std::string_view label, const std::string& number) {
  if (blank(label)) return number;
  return std::string(label) + " " + number;
}

}  // namespace

std::string to_roman_lower(std::uint32_t number) {
  // A page label must never be blank: the zeroth front page is labelled "0".
  if (number == 0) return "0";
  // Values must stay in falling order, with the subtractive pairs among them, for the greedy loop
  // to work: 1994 takes m, cm, xc and iv, giving "mcmxciv".
  static constexpr std::pair<std::uint32_t, std::string_view> numerals[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [value, letters] : numerals) {
    while (number >= value) {
      out += letters;
      number -= value;
    }
  }
  return out;
}

std::string roman_numeral(std::uint32_t number) {
  // Zero must leave here: to_roman_lower would give the digit "0", and subtracting 32, which suits
  // lower-case ASCII letters alone, would turn it into a control character.
  if (number == 0) return {};
  std::string out = to_roman_lower(number);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c - 32); });
  return out;
}

std::string number_in_words(std::uint32_t number, std::string_view language) {
  std::string tag(language);
  // ICU's language tags are joined by hyphens, so "pt_BR" has to become "pt-BR".
  std::replace(tag.begin(), tag.end(), '_', '-');
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag.empty() ? "en" : tag, status);
  if (U_FAILURE(status)) locale = icu::Locale::getEnglish();
  // ICU calls do nothing when handed a failed status, so it must be cleared before each new
  // attempt.
  status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    format =
        std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) return std::to_string(number);
  }
  icu::UnicodeString words;
  format->format(static_cast<int64_t>(number), words);
  if (words.length() > 0) {
    // Steps by code point, so a character stored as two UTF-16 units is not split. The locale
    // matters for the capital: Turkish "iki" becomes "İki".
    icu::UnicodeString first = words.tempSubString(0, words.moveIndex32(0, 1));
    first.toUpper(locale);
    words.replace(0, words.moveIndex32(0, 1), first);
  }
  std::string out;
  words.toUTF8String(out);
  return out;
}

std::string chapter_number_text(std::uint32_t number, std::string_view format, std::string_view label,
                                std::string_view language) {
  if (format == "none") return {};
  if (format == "roman") return roman_numeral(number);
  if (format == "number") return std::to_string(number);
  if (format == "written") return number_in_words(number, language);
  if (format == "label_written") return labelled(label, number_in_words(number, language));
  return labelled(label, std::to_string(number));
}

std::optional<ChapterOrnament> resolve_chapter_ornament(const model::Chapter& chapter,
                                                        const model::StyleProfile& profile) {
  using Kind = ChapterOrnament::Kind;
  if (chapter.ornament_disabled.value_or(false)) return std::nullopt;
  // A chapter's own asset wins even if it also names a built-in ornament. Assets carry no colour.
  if (chapter.ornament_override_asset_id)
    return ChapterOrnament{Kind::asset, *chapter.ornament_override_asset_id, {}};
  if (chapter.ornament_override_id)
    return ChapterOrnament{Kind::built_in, *chapter.ornament_override_id, profile.chapter_ornament_color};
  if (profile.chapter_ornament_asset_id)
    return ChapterOrnament{Kind::asset, *profile.chapter_ornament_asset_id, {}};
  if (profile.chapter_ornament_id)
    return ChapterOrnament{Kind::built_in, *profile.chapter_ornament_id, profile.chapter_ornament_color};
  return std::nullopt;
}

}  // namespace sorvel::domain
