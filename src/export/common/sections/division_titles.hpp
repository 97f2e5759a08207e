// The default titles of front- and back-matter sections in the book's language: what a page of
// a given role is called when the author gave it no title of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// The role's title in the language of the book: the place-name and people lists first, then the
// language's own word for the role, then the English one, else the role's key made readable.
std::string localized_front_matter_title(std::string_view language, std::string_view role);
std::string localized_back_matter_title(std::string_view language, std::string_view role);

// A role key made readable: cut at underscores and blanks, each word in title case ("notes_on_the_text"
// gives "Notes on the Text"); a key of separators only stays as it is.
std::string role_display_title(std::string_view role);

// The display name trimmed when not blank, else the title as written when not blank, else the
// role's localized title. Heading flags and layout play no part: contents name every section.
std::string default_front_matter_title(const model::FrontMatterBlock& section, std::string_view language);
std::string default_back_matter_title(const model::BackMatterBlock& section, std::string_view language);

// The heading a text export writes over a front- or back-matter section: none when the heading
// is hidden, the layout is "blank" or (front matter) the role is "title_page"; the title as
// written when it is set, none when it is set but blank; else the role's localized title.
std::optional<std::string> front_matter_title(const model::FrontMatterBlock& section,
                                              std::string_view language);
std::optional<std::string> back_matter_title(const model::BackMatterBlock& section,
                                             std::string_view language);
// As `front_matter_title`, but a "title_page" is headed too: the heading of a title page that
// prints its title.
std::optional<std::string> front_matter_heading_title(const model::FrontMatterBlock& section,
                                                      std::string_view language);

// As the English section_display_title, but front and back matter fall back to the localized title.
std::string section_display_title(const model::Section& section, std::string_view language);

}  // namespace sorvel::exporting
