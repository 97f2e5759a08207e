// The XHTML content documents of an EPUB: one per section in reading order (a title page for a
// part, a title page and the sections of a volume), then the generated pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/epub/chapters/chapter_decoration.hpp"
#include "src/export/epub/node_markup.hpp"

namespace sorvel::exporting {

enum class DocumentKind : std::uint8_t { front_matter, contents_page, chapter, back_matter, part, volume };

struct ChapterDocument {
  std::string file_name;
  std::string title;
  std::string content;
  std::string section_id;
  std::vector<std::pair<std::string, std::uint8_t>> subheadings;  // text and level
  std::optional<std::string> subtitle;
  std::optional<std::uint32_t> chapter_number;
  std::uint32_t order = 0;
  DocumentKind kind = DocumentKind::front_matter;
};

// An endnote printed on the book's endnotes page: the note's id, its anchor (its reference and
// its list item are named by it), its text and the document that refers to it.
struct BookEndnote {
  std::string id;
  std::string anchor;
  std::string content;
  std::string file_name;
};

// The recipient of a stamped review copy.
struct ReviewCopyRecipient {
  std::string name;
  std::string tag;
  std::optional<std::string> press_label;
};

struct DocumentOptions {
  std::string target;  // "kindle", "apple", "kobo" or "generic"
  bool arc = false;
  const ReviewCopyRecipient* recipient = nullptr;
  bool colophon = false;
  ChapterPictures pictures;  // the opener pictures and ornaments the chapters show, when made
};

// The class of the section's layout wrapper, or the empty text when it has none.
std::string section_layout_class(const model::Section& section);

// Appends one note for each endnote block of the section placed at the end of the book, named
// by the anchors of `context`.
void collect_book_end_notes(const model::Section& section, const std::string& file_name,
                            const MarkupContext& context, std::vector<BookEndnote>& notes);

// The record of one document: its file name from `order`, its kind, section id, subheadings,
// subtitle and chapter number from the section.
ChapterDocument make_chapter_document(const model::Section& section, std::uint32_t order, std::string content,
                                      std::string title);

// The complete XHTML of a section's own document (not a part's or volume's title page), as the
// first document of the package would carry it.
std::string write_section_document(const model::Section& section, const model::Book& book,
                                   const DocumentOptions& options);

// Every content document of the package, in order, with links between sections resolved.
std::vector<ChapterDocument> assemble_epub_documents(const model::Book& book, const DocumentOptions& options);

// One step over a book's store links from `at` (moved past the link used): the anchor of the next
// link with a web or mail address, labelled by its store; none at the end of the list.
std::optional<std::string> store_link_anchor(const std::vector<model::StoreLink>& links, std::size_t& at);

inline constexpr std::string_view kLinkedStyleSheet =
    "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\"/>\n";
inline constexpr std::string_view kChapterDesignFontsMarker = "<!--sorvel-chapter-design-fonts-->";

// The opening lines shared by every content document, up to and including "<body...>"; the
// head holds the shared style sheet's link unless given another head part.
std::string xhtml_document_start(std::string_view language, std::string_view title,
                                 std::string_view body_attributes, bool epub_namespace,
                                 std::string_view head_part = kLinkedStyleSheet);

}  // namespace sorvel::exporting
