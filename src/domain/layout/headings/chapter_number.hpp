// The written forms of a chapter's number and the ornament a chapter opens with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::domain {

// The number as `chapterNumberFormat` shows it: "none" nothing, "roman" upper-case roman
// numerals, "number" digits alone, "written" the number in words of the book's language,
// "label_written" the label and the words; anything else (and "numeric", which callers pass
// for an absent format) the label and the digits. A blank label leaves only the number.
std::string chapter_number_text(std::uint32_t number, std::string_view format, std::string_view label,
                                std::string_view language);

// The number in words in the language (English when the language has no spelled-out rules),
// its first letter a capital.
std::string number_in_words(std::uint32_t number, std::string_view language);
// Lower-case Roman numerals, "0" for 0 (a page label); upper-case ones, empty for 0 (a
// chapter number). Neither has an upper bound.
std::string to_roman_lower(std::uint32_t number);
std::string roman_numeral(std::uint32_t number);

// The ornament a chapter opens with: a picture of the book's assets, or a built-in ornament with
// its ink.
struct ChapterOrnament {
  enum class Kind : std::uint8_t { asset, built_in };
  Kind kind = Kind::built_in;
  std::string id;                     // asset id or ornament identifier
  std::optional<std::string> colour;  // built-in ornaments only: the profile's chapterOrnamentColor
  bool operator==(const ChapterOrnament&) const = default;
};

// None when the chapter turns ornaments off; else the chapter's own asset, its own built-in
// ornament, the profile's asset, the profile's built-in ornament, in that order.
std::optional<ChapterOrnament> resolve_chapter_ornament(const model::Chapter& chapter,
                                                        const model::StyleProfile& profile);

}  // namespace sorvel::domain
