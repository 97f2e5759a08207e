// The built-in words for a book's divisions and its contents, by the book's language.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// The lower-cased part of a language tag before the first "-" or "_" ("en" for none; English
// and Romanian spelt out or in three letters give "en" and "ro").
std::string language_primary_subtag(std::string_view language);

// The default label for a label key ("chapterLabel", "partLabel", "volumeLabel", "prologueLabel",
// "epilogueLabel", "forewordLabel", "afterwordLabel", "contentsLabel") in the language; English
// for a language without its own words; empty for an unknown key.
std::string terminology_label(std::string_view language, std::string_view key);

}  // namespace sorvel::domain
