// An EPUB into a new book: the package document gives title, author and language; the spine's
// content documents, in reading order, are split into chapters at their headings; page
// markers and heading words make front matter, back matter and parts; a cover page (or a
// first page of pictures only) gives the cover; every picture is copied into the staging
// folder's "assets". The book's own navigation document is left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/book/book.hpp"
#include "src/archive/xml_events.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

// `pictures_dropped`, when given, is set to the pictures the book shows that could not be brought in.
ImportResult<model::Book> import_epub(const std::filesystem::path& source,
                                      const std::filesystem::path& staging, const ImportProgress& progress,
                                      std::uint32_t* pictures_dropped = nullptr);

// The package path an href of the document at `base` points to: the fragment cut, "%20" read
// as a space, "." and ".." walked inside the package (never above its root).
std::string resolve_epub_href(std::string_view base, std::string_view href);

// The text a text or entity event gives, with the named XHTML characters books use (nbsp,
// mdash, hellip, the curly quotes…) that no outside DTD is read for.
std::optional<std::string> xml_event_text(const archive::XmlEvent& event);

}  // namespace sorvel::importers
