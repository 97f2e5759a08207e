// The package document ("OEBPS/content.opf") and the navigation document ("OEBPS/toc.xhtml").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"
#include "src/export/fonts/ebook_fonts.hpp"

namespace sorvel::exporting {

struct PackageContents {
  const std::vector<ChapterDocument>* documents = nullptr;
  model::EpubTarget target = model::EpubTarget::generic;
  bool arc = false;
  const ReviewCopyRecipient* recipient = nullptr;
  std::vector<EbookFont> fonts;
  const model::ImageAsset* cover = nullptr;
  std::vector<model::ImageAsset> images;  // the exported pictures, the cover among them
  std::vector<std::string> generated_images;
  std::string modified;  // "%Y-%m-%dT%H:%M:%SZ"
};

// What the package names in place of a title or a language the book does not give; a book
// without an author's name has no dc:creator at all. The EPUB preflight tells the author so.
inline constexpr std::string_view kUntitledBook = "Untitled";
inline constexpr std::string_view kUndeterminedLanguage = "und";

// The book's title, or "Untitled" when it is blank.
std::string package_title(const model::Book& book);
// The book's language as written, or "und" (undetermined) when it is blank.
std::string package_language(const model::Book& book);

std::string write_package_document(const model::Book& book, const PackageContents& contents);

// A document's entry in the navigation document, not yet escaped: its title (a chapter without one
// by its number, else "Untitled Chapter"), a division's or chapter's subtitle after a colon when
// the settings show it.
std::string navigation_entry_label(const ChapterDocument& document, bool part_subtitles,
                                   bool chapter_subtitles, std::string_view chapter_label,
                                   std::string_view language);

std::string write_navigation_document(const model::Book& book, const std::vector<ChapterDocument>& documents);

// The cover document that shows the cover picture on its own page.
std::string write_cover_document(const model::Book& book, const model::ImageAsset& cover);

// "urn:uuid:" before an identifier that is a UUID in one of its usual spellings.
std::string package_identifier(std::string_view id);

}  // namespace sorvel::exporting
