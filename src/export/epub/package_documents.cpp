/*
 * Builds three XML documents of an EPUB as strings: the package document, the navigation document
 * and the cover page. The package and navigation writers walk the same ordered list of chapter
 * documents, one to list files and reading order, the other to nest links under parts and volumes.
 * Nothing here touches the disk, so the hrefs written must match the names under which the caller
 * stores the files. Text from the book is escaped as it enters the markup, while document file
 * names, font details and the modified time go in as given and must already be fit for XML.
 */
#include "src/export/epub/package_documents.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "model/hash/sha256.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/checks/book_accessibility.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/navigation/heading_anchors.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

// Goes into each package whether or not the audit passes, so the wording has to hold for both
// outcomes.
constexpr std::string_view kAccessibilitySummary =
    "This publication includes structural navigation and reading order metadata. Automated checks are "
    "limited; "
    "WCAG and EPUB Accessibility conformance have not been verified.";

// The cast matters because std::isxdigit is undefined for negative values, which a plain char
// holding a non-ASCII byte can have. An empty text passes, so the caller checks the length first.
bool is_hex_run(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Checks the 8-4-4-4-12 grouping: after 8 digits comes a hyphen at index 8, after 4 more one at
// 13, then 18 and 23. The length test comes first so that indexing stays in range. Version and
// variant digits are not looked at.
bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Lengths tell the spellings apart: 32 is bare hex, 38 is 36 characters plus two braces, and the
// nine characters of "urn:uuid:" are cut off before the rest is tested. The prefix is matched in
// lower case only.
bool is_uuid(std::string_view id) {
  if (id.size() == 32) return is_hex_run(id);
  if (id.size() == 38 && id.front() == '{' && id.back() == '}') return is_hyphenated_uuid(id.substr(1, 36));
  if (id.starts_with("urn:uuid:")) return is_hyphenated_uuid(id.substr(9));
  return is_hyphenated_uuid(id);
}

}  // namespace

// An id that already carries the prefix is only escaped, so the prefix is never doubled. An id
// that is no UUID also passes through escaped but otherwise unchanged.
std::string package_identifier(std::string_view id) {
  return is_uuid(id) && !id.starts_with("urn:uuid:") ? "urn:uuid:" + escape_xhtml(id) : escape_xhtml(id);
}

// A book without an id of its own (a hand-made or damaged book file) is named by its title and
// author instead: a reading system files a book by this identifier, and epubcheck refuses an
// empty one.
static std::string book_package_identifier(const model::Book& book) {
  // An id made only of whitespace counts as missing. The hash that replaces it depends on title
  // and author alone, so repeated exports keep the same identifier until one of them is edited.
  // The newline between them keeps "ab" with "c" apart from "a" with "bc".
  if (book.id.find_first_not_of(" \t\r\n") != std::string::npos) return package_identifier(book.id);
  return "urn:sorvel:book:" +
         model::sha256_hex(book.metadata.title + "\n" + book.metadata.author_name).substr(0, 32);
}

// Trimming serves the test only; a title that is not blank comes back with its outer spaces
// intact.
std::string package_title(const model::Book& book) {
  return trimmed(book.metadata.title).empty() ? std::string(kUntitledBook) : book.metadata.title;
}

std::string package_language(const model::Book& book) {
  return trimmed(book.metadata.language).empty() ? std::string(kUndeterminedLanguage)
                                                 : book.metadata.language;
}

// Needs contents.documents to be set, since it is dereferenced unchecked; a null cover or
// recipient just leaves out the matching elements. The metadata, manifest and spine are collected
// in separate strings and joined at the end.
std::string write_package_document(const model::Book& book, const PackageContents& contents) {
  const auto& meta = book.metadata;
  // No Dublin Core element is ever empty: reading systems and stores refuse such a package.
  const std::string language = escape_xhtml(package_language(book));
  const std::string creator = trimmed(meta.author_name).empty()
                                  ? ""
                                  : "    <dc:creator>" + escape_xhtml(meta.author_name) + "</dc:creator>\n";
  // The prefix is an attribute of the package element and target_lines are metadata, so they land
  // in different places of the result. Both stay empty for the generic target.
  std::string prefix, target_lines;
  switch (contents.target) {
    case model::EpubTarget::kindle:
      // The "rendition" prefix is reserved by EPUB 3 and needs no declaration, unlike the prefixes
      // of the next two targets, whose properties would be undeclared without the attribute.
      target_lines =
          "    <meta property=\"rendition:layout\">reflowable</meta>\n"
          "    <meta property=\"rendition:spread\">auto</meta>\n";
      break;
    case model::EpubTarget::apple:
      prefix =
          "\n         prefix=\"ibooks: "
          "http://vocabulary.itunes.apple.com/rdf/ibooks/vocabulary-extensions-1.0/\"";
      target_lines = "    <meta property=\"ibooks:specified-fonts\">true</meta>\n";
      break;
    case model::EpubTarget::kobo:
      prefix = "\n         prefix=\"kobo: http://kobobooks.com/ns/epub/\"";
      target_lines = "    <meta property=\"kobo:version\">1.0</meta>\n";
      break;
    case model::EpubTarget::generic:
      break;
  }

  std::string metadata;
  // The content must equal the manifest id of the cover picture, "cover-image", which is written
  // below under the same condition.
  if (contents.cover) metadata += "    <meta name=\"cover\" content=\"cover-image\"/>\n";
  // A description, publisher or series left blank is no element at all, as an empty title is:
  // the package schema refuses these elements empty.
  const auto given = [](const std::optional<std::string>& text) { return text && !trimmed(*text).empty(); };
  std::string description = given(meta.description) ? escape_xhtml(*meta.description) : "";
  if (contents.recipient) {
    // Both halves are escaped before they are joined, so the sum must not be escaped again. A
    // description "A tale" and a recipient "Kim" give "A tale (ARC copy for Kim)"; without a
    // description the note stands alone.
    const std::string note = "(ARC copy for " + escape_xhtml(contents.recipient->name) + ")";
    description = description.empty() ? note : description + " " + note;
  }
  if (!description.empty()) metadata += "    <dc:description>" + description + "</dc:description>\n";
  if (contents.recipient)
    metadata += "    <meta name=\"sorvel-arc-recipient\" content=\"" + escape_xhtml(contents.recipient->tag) +
                "\"/>\n";
  // The ebook's own ISBN when it has one, else the book's; an empty one is still a valid identifier.
  std::optional<std::string> isbn = meta.isbn;
  if (meta.edition_isbns && meta.edition_isbns->ebook) isbn = meta.edition_isbns->ebook;
  // This is an additional identifier. It carries no id attribute, so the package's unique
  // identifier remains the element marked "uid".
  if (isbn) metadata += "    <dc:identifier>urn:isbn:" + escape_xhtml(*isbn) + "</dc:identifier>\n";
  if (!contents.arc && given(meta.publisher))
    metadata += "    <dc:publisher>" + escape_xhtml(*meta.publisher) + "</dc:publisher>\n";
  // The series is stated twice, as calibre's name/content pairs and as an EPUB 3 collection. The
  // two refining entries point at the id "c01", so the three have to change together.
  if (meta.series && !trimmed(meta.series->name).empty()) {
    const std::string name = escape_xhtml(meta.series->name);
    const std::string position = std::to_string(meta.series->position);
    metadata += "    <meta name=\"calibre:series\" content=\"" + name + "\"/>\n";
    metadata += "    <meta name=\"calibre:series_index\" content=\"" + position + "\"/>\n";
    metadata += "    <meta property=\"belongs-to-collection\" id=\"c01\">" + name + "</meta>\n";
    metadata += "    <meta refines=\"#c01\" property=\"collection-type\">series</meta>\n";
    metadata += "    <meta refines=\"#c01\" property=\"group-position\">" + position + "</meta>\n";
  }
  // Visual access is claimed only for a book whose audit finds nothing blocking.
  const bool visual =
      (contents.cover || !contents.images.empty()) && audit_book_accessibility(book).conformant;
  // Textual access is stated for every book. With visual set, two sufficient modes follow: text
  // with pictures, and text alone.
  metadata += "    <meta property=\"schema:accessMode\">textual</meta>\n";
  if (visual) {
    metadata += "    <meta property=\"schema:accessMode\">visual</meta>\n";
    metadata += "    <meta property=\"schema:accessModeSufficient\">textual,visual</meta>\n";
    metadata += "    <meta property=\"schema:accessModeSufficient\">textual</meta>\n";
  }
  metadata += "    <meta property=\"schema:accessibilityFeature\">readingOrder</meta>\n";
  metadata += "    <meta property=\"schema:accessibilityFeature\">structuralNavigation</meta>\n";
  if (visual) metadata += "    <meta property=\"schema:accessibilityFeature\">alternativeText</meta>\n";
  metadata += "    <meta property=\"schema:accessibilityHazard\">unknown</meta>\n";
  metadata += "    <meta property=\"schema:accessibilitySummary\">" + std::string(kAccessibilitySummary) +
              "</meta>\n";

  std::string manifest =
      "    <item id=\"toc\" href=\"toc.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "    <item id=\"css\" href=\"styles.css\" media-type=\"text/css\"/>\n";
  // The cover takes two entries, the picture and the page that shows it. The picture's path is
  // built just as write_cover_document builds its src, so both must change together.
  if (contents.cover) {
    manifest += "    <item id=\"cover-image\" href=\"images/" +
                percent_encode_path(asset_file_name(contents.cover->filename)) + "\" media-type=\"" +
                escape_xhtml(contents.cover->mime_type) + "\" properties=\"cover-image\"/>\n";
    manifest += "    <item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
  }
  // The order number makes the id, and the spine refers to the same "ch" ids, so order has to be
  // unique among the documents.
  for (const ChapterDocument& document : *contents.documents)
    manifest += "    <item id=\"ch" + std::to_string(document.order) + "\" href=\"" + document.file_name +
                "\" media-type=\"application/xhtml+xml\"/>\n";
  for (std::size_t n = 0; n < contents.images.size(); ++n) {
    const model::ImageAsset& image = contents.images[n];
    // The cover already has its own entry, and a second one would list the same file twice. The
    // number is the position in the list, so skipping leaves a gap: with the cover in the middle
    // of three pictures the ids are img0 and img2.
    if (contents.cover && image.id == contents.cover->id) continue;
    manifest += "    <item id=\"img" + std::to_string(n) + "\" href=\"images/" +
                percent_encode_path(asset_file_name(image.filename)) + "\" media-type=\"" +
                escape_xhtml(image.mime_type) + "\"/>\n";
  }
  for (std::size_t n = 0; n < contents.generated_images.size(); ++n)
    manifest += "    <item id=\"orn" + std::to_string(n) + "\" href=\"images/" +
                percent_encode_path(contents.generated_images[n]) + "\" media-type=\"image/png\"/>\n";
  // Font files are named by their position in the list, so the order of contents.fonts decides
  // which file each href means.
  for (std::size_t n = 0; n < contents.fonts.size(); ++n)
    manifest += "    <item id=\"font" + std::to_string(n) + "\" href=\"fonts/font" + std::to_string(n) + "." +
                contents.fonts[n].extension + "\" media-type=\"" + contents.fonts[n].media_type + "\"/>\n";
  // Listed whatever contents.fonts holds, so the package has to carry this file every time.
  manifest += "    <item id=\"font-caveat\" href=\"fonts/Caveat-Regular.ttf\" media-type=\"font/ttf\"/>\n";

  std::string spine;
  if (contents.cover) spine += "    <itemref idref=\"cover\"/>\n";
  // When the documents include a contents page, that page holds the place in the reading order and
  // toc.xhtml stays out of the spine. It is in the manifest either way, as the navigation
  // document.
  const bool has_contents_page =
      std::any_of(contents.documents->begin(), contents.documents->end(),
                  [](const ChapterDocument& d) { return d.kind == DocumentKind::contents_page; });
  if (book.export_settings.epub.include_table_of_contents && !has_contents_page)
    spine += "    <itemref idref=\"toc\"/>\n";
  for (const ChapterDocument& document : *contents.documents)
    spine += "    <itemref idref=\"ch" + std::to_string(document.order) + "\"/>\n";

  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<package version=\"3.0\" xmlns=\"http://www.idpf.org/2007/opf\"\n"
         "         unique-identifier=\"uid\" xml:lang=\"" +
         language + "\"" + prefix +
         ">\n"
         "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "    <dc:identifier id=\"uid\">" +
         book_package_identifier(book) + "</dc:identifier>\n    <dc:title>" +
         escape_xhtml(package_title(book)) + "</dc:title>\n" + creator + "    <dc:language>" + language +
         "</dc:language>\n    <meta property=\"dcterms:modified\">" + contents.modified + "</meta>\n" +
         metadata + target_lines + "  </metadata>\n  <manifest>\n" + manifest + "  </manifest>\n  <spine>\n" +
         spine + "  </spine>\n</package>";
}

// A title wins over the number, so the numbered label appears only for a chapter with an empty
// title. The subtitle is then added to whichever label was chosen, as in "Part One: The Sea". The
// result is plain text, and the navigation writer escapes it once as a whole.
std::string navigation_entry_label(const ChapterDocument& document, bool part_subtitles,
                                   bool chapter_subtitles, std::string_view chapter_label,
                                   std::string_view language) {
  std::string label = document.title;
  if (label.empty() && document.kind == DocumentKind::chapter)
    label = document.chapter_number ? domain::numbered_division_label(
                                          language, chapter_label, std::to_string(*document.chapter_number))
                                    : "Untitled Chapter";
  const bool is_division = document.kind == DocumentKind::part || document.kind == DocumentKind::volume;
  const bool wants =
      is_division ? part_subtitles : document.kind == DocumentKind::chapter && chapter_subtitles;
  if (wants && document.subtitle && !document.subtitle->empty()) label += ": " + *document.subtitle;
  return label;
}

std::string write_navigation_document(const model::Book& book,
                                      const std::vector<ChapterDocument>& documents) {
  // A book without settings lists parts with their subtitles and numbers its front matter.
  model::TocSettings defaults{};
  defaults.subheading_levels = 2;
  defaults.show_part_subtitles = true;
  defaults.roman_numerals_front_matter = true;
  // Binds to the book's settings or to the local defaults without a copy; the lambdas below read
  // through this reference.
  const model::TocSettings& toc = book.toc_settings ? *book.toc_settings : defaults;
  const bool subheadings = toc.include_subheadings;
  const unsigned levels = toc.subheading_levels;
  const bool part_subtitles = toc.show_part_subtitles;
  const bool chapter_subtitles = toc.show_chapter_subtitles;
  const bool roman = toc.roman_numerals_front_matter;
  // Contents pages and the section "__colophon__" stay out whatever the settings say.
  auto excluded = [&](const ChapterDocument& d) {
    return std::find(toc.excluded_section_ids.begin(), toc.excluded_section_ids.end(), d.section_id) !=
               toc.excluded_section_ids.end() ||
           d.kind == DocumentKind::contents_page || d.section_id == "__colophon__";
  };
  const std::string chapter_label = domain::chapter_label(book);
  const std::string& language = book.metadata.language;
  auto label_of = [&](const ChapterDocument& d) {
    return escape_xhtml(
        navigation_entry_label(d, part_subtitles, chapter_subtitles, chapter_label, language));
  };
  // Shared by all calls of entry, so numbering follows the order of the calls. Excluded documents
  // never reach entry and use up no number: if the second of three front matter documents is
  // excluded, the others get "i." and "ii.".
  std::uint32_t front_count = 0;
  auto entry = [&](const ChapterDocument& d, const std::string& indent) {
    std::string prefix;
    if (d.kind == DocumentKind::front_matter) {
      ++front_count;
      if (roman) prefix = domain::to_roman_lower(front_count) + ". ";
    }
    std::string out = indent + "<li><a href=\"" + d.file_name + "\">" + prefix + label_of(d) + "</a>";
    // Returning early avoids an empty nested list, which the navigation document does not allow.
    // Otherwise the list item stays open until the subheadings are written inside it.
    if (!subheadings || d.subheadings.empty()) return out + "</li>\n";
    out += "\n";
    write_subheading_list(out, d.subheadings, levels, indent + "  ", d.file_name);
    return out + indent + "</li>\n";
  };

  std::string entries;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const ChapterDocument& d = documents[i];
    // Leaving out a part or volume does not leave out what follows it. The loop moves on by one
    // document, so its chapters become entries of the top level.
    if (excluded(d)) continue;
    if (d.kind != DocumentKind::part && d.kind != DocumentKind::volume) {
      entries += entry(d, "      ");
      continue;
    }
    // The division's own entry does not go through entry, so it gets no front matter number and no
    // subheading list.
    std::string head = "      <li><a href=\"" + d.file_name + "\">" + label_of(d) + "</a>\n";
    std::string children;
    std::size_t j = i + 1;
    for (; j < documents.size(); ++j) {
      const ChapterDocument& child = documents[j];
      // Parts and volumes are on one level: either one ends the division before it, so a part
      // after a volume is a sibling, not a child.
      if (child.kind == DocumentKind::part || child.kind == DocumentKind::volume) break;
      // Back matter with an id starting with "__" closes the division too. It and what comes after
      // are listed at the top level, until the next part or volume.
      if (child.kind == DocumentKind::back_matter && child.section_id.starts_with("__")) break;
      if (excluded(child)) continue;
      children += entry(child, "          ");
    }
    entries += head;
    if (!children.empty()) entries += "        <ol>\n" + children + "        </ol>\n";
    entries += "      </li>\n";
    // The loop's own increment then lands on j, the first document not taken in. With a part at 2
    // and chapters at 3 and 4, j stops at 5, i becomes 4 and the loop goes on at 5. Without
    // children j is i + 1 and i is unchanged.
    i = j - 1;
  }
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
      "xmlns=\"http://www.w3.org/1999/xhtml\"\n"
      "      xmlns:epub=\"http://www.idpf.org/2007/ops\"\n      xml:lang=\"" +
      escape_xhtml(language) + "\">\n<head><meta charset=\"UTF-8\"/><title>" +
      escape_xhtml(package_title(book)) +
      "</title><link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\"/></head>\n<body>\n"
      "  <nav epub:type=\"toc\" role=\"doc-toc\" id=\"toc\">\n    <h1>" +
      escape_xhtml(navigation_heading(book)) + "</h1>\n    <ol>\n";
  // A navigation list needs at least one item, so when everything is excluded the document links
  // to itself under the book's title.
  if (entries.empty())
    entries = "      <li><a href=\"toc.xhtml\">" + escape_xhtml(package_title(book)) + "</a></li>\n";
  return out + entries + "    </ol>\n  </nav>\n</body>\n</html>";
}

std::string write_cover_document(const model::Book& book, const model::ImageAsset& cover) {
  // The author's own description of the cover, when there is one, is what a screen reader says.
  const bool described = cover.alt_text && !model::utf::is_blank(*cover.alt_text);
  // Kept unescaped here, because the whole text is escaped once where it enters the alt attribute.
  const std::string alt = described ? *cover.alt_text : "Cover of " + book.metadata.title;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
         "xmlns=\"http://www.w3.org/1999/xhtml\""
         " xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         escape_xhtml(book.metadata.language) + "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" +
         escape_xhtml(book.metadata.title) +
         "</title>\n<style>body { margin: 0; padding: 0; text-align: center; } "
         "img { max-width: 100%; max-height: 100%; }</style>\n</head>\n"
         "<body epub:type=\"cover\">\n<img src=\"images/" +
         percent_encode_path(asset_file_name(cover.filename)) + "\" alt=\"" + escape_xhtml(alt) +
         "\"/>\n</body>\n</html>";
}

}  // namespace sorvel::exporting
