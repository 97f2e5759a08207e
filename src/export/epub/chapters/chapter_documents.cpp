/*
 * Writes the pages of the EPUB as XHTML and lists them in package order. assemble_epub_documents
 * gathers where the book-end notes stand, then sends each section through add_section_documents,
 * which makes a title page or a text page and steps into volumes. The shared Assembly collects the
 * pages, the book-end notes and the anchors already given out. The endnotes, also-by and colophon
 * pages follow the sections, since the endnotes page needs what the sections left in the Assembly.
 * Links between sections are resolved last, when each page has its file name.
 */
#include "src/export/epub/chapters/chapter_documents.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "model/story/story_text.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/domain/style/chapter_design.hpp"
#include "src/domain/style/effective_style.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/chapters/chapter_opener.hpp"
#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/page_background.hpp"
#include "src/export/epub/text/paragraph_flags.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

constexpr std::string_view kArcLabel = "ADVANCE READER COPY \u2014 NOT FOR SALE";

// What one run shares between its steps. It only refers to the book and the options, so both must
// outlive it. It is filled by position where it is created, so a field added or moved here must be
// matched there.
struct Assembly {
  const model::Book& book;
  const DocumentOptions& options;
  EndnotePlaces endnote_places;
  std::vector<ChapterDocument> documents;
  std::vector<BookEndnote> book_endnotes;
  // The book-end notes' anchors whose reference carries its id, so that their [back] link has a
  // target.
  std::set<std::string> referenced_book_endnotes;
  // The anchors the endnotes page has given out, and every book-end note's own token, which a
  // repeated note's anchor must not take.
  std::set<std::string> book_end_claimed;
  // Unset until the first text page asks for it; a book without book-end notes leaves it set and
  // empty, so the search is not repeated.
  std::optional<std::set<std::string>> book_end_tokens;

  // Counts the pages already added, so the name stays the same until the page is appended. It must
  // agree with the name make_chapter_document builds from the order.
  std::string next_file_name() const { return "chapter_" + std::to_string(documents.size()) + ".xhtml"; }
};

// Only the notes of sections this edition holds: a note of a section left out is printed nowhere,
// so a reference to it must not link to the endnotes page.
void collect_endnote_places(const std::vector<model::Section>& sections, std::string_view target,
                            EndnotePlaces& places) {
  for (const model::Section& section : sections) {
    // Skipping a volume skips the sections inside it as well.
    if (!section_included_for_target(section, target)) continue;
    if (auto* volume = std::get_if<model::Volume>(&section))
      collect_endnote_places(volume->sections, target, places);
    if (const auto* nodes = section_nodes(section)) {
      for (const model::ContentNode& node : *nodes)
        if (auto* note = std::get_if<model::EndnoteNode>(&node); note && note->placement == "book_end")
          places.book_end.insert(note->id);
    }
  }
}

// Unlike the places above, these come from left-out sections too and are stored as tokens, the
// form in which anchors are compared.
void collect_book_end_tokens(const std::vector<model::Section>& sections, std::set<std::string>& tokens) {
  for (const model::Section& section : sections) {
    if (auto* volume = std::get_if<model::Volume>(&section))
      collect_book_end_tokens(volume->sections, tokens);
    if (const auto* nodes = section_nodes(section)) {
      for (const model::ContentNode& node : *nodes)
        if (auto* note = std::get_if<model::EndnoteNode>(&node); note && note->placement == "book_end")
          tokens.insert(id_token(note->id));
    }
  }
}

// A note's anchor: its id's token the first time that token is given out in its list, and after
// that the token with the first "-2", "-3"... that no note's own token uses, so that a repeated
// note keeps its text and its reference links to it.
std::string claim_endnote_anchor(const std::string& token, std::set<std::string>& claimed,
                                 std::set<std::string>& tokens) {
  // With the tokens "n" and "n-2" in the book, a second note "n" skips "n-2" and becomes "n-3".
  if (claimed.insert(token).second) return token;
  for (std::size_t n = 2;; ++n) {
    std::string candidate = token + "-" + std::to_string(n);
    if (tokens.count(candidate)) continue;
    // Listed as a token as well, so the next repeat of this note moves on to a higher number.
    tokens.insert(candidate);
    claimed.insert(candidate);
    return candidate;
  }
}

// The recipient's name and press label are free text and are escaped; the fixed label goes in as
// it is.
std::string arc_mark(const DocumentOptions& options) {
  std::string label(kArcLabel);
  if (!options.recipient) return "<p class=\"arc-watermark\" role=\"note\">" + label + "</p>\n";
  if (options.recipient->press_label) label += " \u00b7 " + escape_xhtml(*options.recipient->press_label);
  return "<p class=\"arc-watermark\" role=\"note\">" + label + "<br/>Prepared for " +
         escape_xhtml(options.recipient->name) + "</p>\n";
}

// The heading over a front- or back-matter page: its title as written, or its role's name in the
// book's language; none where the page hides it.
std::optional<std::string> section_header_title(const model::Section& section, std::string_view language) {
  if (auto* f = std::get_if<model::FrontMatterBlock>(&section))
    return model::section_kind_shows_title(*f) ? front_matter_title(*f, language) : std::nullopt;
  if (auto* b = std::get_if<model::BackMatterBlock>(&section)) return back_matter_title(*b, language);
  return std::nullopt;
}

// Runs after the chapter's blocks are written: context.note_refs then tells which references were
// printed, and a note without one gets no back link, as its target would not exist.
std::string chapter_end_notes(const std::vector<const model::EndnoteNode*>& notes,
                              const MarkupContext& context) {
  if (notes.empty()) return "";
  std::string out =
      "<section epub:type=\"endnotes\" role=\"doc-endnotes\" class=\"endnotes\">\n<h2>Endnotes</h2>\n"
      "<ol class=\"endnote-list\">\n";
  for (const model::EndnoteNode* note : notes) {
    const std::string anchor = endnote_anchor(*note, context);
    // An id may stand only once in a page, so a note whose id is already taken there is passed
    // over.
    if (context.ids.count("en-" + anchor)) continue;
    std::string back;
    if (context.note_refs.count(anchor))
      back = " <a href=\"#enref-" + anchor + "\" role=\"doc-backlink\">[back]</a>";
    out += "<li id=\"en-" + anchor + "\"><p>" + escape_xhtml(note->content) + back + "</p></li>\n";
  }
  return out + "</ol>\n</section>\n";
}

// A front-matter block with the role "toc" is the contents page, which gets no opening paragraph
// and is treated apart when links are resolved. Whatever is none of the tested types counts as a
// volume.
DocumentKind kind_of(const model::Section& section) {
  if (auto* f = std::get_if<model::FrontMatterBlock>(&section))
    return f->role == "toc" ? DocumentKind::contents_page : DocumentKind::front_matter;
  if (std::holds_alternative<model::Chapter>(section)) return DocumentKind::chapter;
  if (std::holds_alternative<model::BackMatterBlock>(section)) return DocumentKind::back_matter;
  if (std::holds_alternative<model::Part>(section)) return DocumentKind::part;
  return DocumentKind::volume;
}

// Works in three passes: notes and their anchors first, then the blocks, then the lists of notes.
// The anchors come first because a reference may stand ahead of its note, and the lists last
// because they need the references written by the blocks. The section must hold nodes of its own;
// add_section_documents sends parts and volumes elsewhere.
std::string body_text_of(Assembly& assembly, const model::Section& section, const std::string& file_name,
                         const domain::EffectiveChapter* effective) {
  const model::StyleProfile* design = effective ? &effective->style : nullptr;
  const model::Book& book = assembly.book;
  MarkupContext context;
  context.book = &book;
  context.endnotes = &assembly.endnote_places;
  const ChapterPictures& pictures = assembly.options.pictures;
  context.social_images = pictures.social_images;
  context.ornaments = pictures.ornaments;
  // A chapter's scene breaks follow its design.
  context.style = design ? design : pictures.style;
  std::vector<const model::EndnoteNode*> chapter_end;
  const auto& nodes = *section_nodes(section);
  std::set<std::string> chapter_tokens, chapter_claimed;
  // The note ids in the page are known before any block is written, so a reference can tell
  // whether its note is here. A placement other than "book_end" counts as a note at the chapter's
  // end.
  for (const model::ContentNode& node : nodes) {
    if (auto* f = std::get_if<model::FootnoteNode>(&node)) context.footnotes_here.insert(f->id);
    if (auto* e = std::get_if<model::EndnoteNode>(&node); e && e->placement != "book_end") {
      context.endnotes_here.insert(e->id);
      chapter_end.push_back(e);
      chapter_tokens.insert(id_token(e->id));
    }
  }
  // Gathered from the main book and each box-set book at once, because anchors on the shared
  // endnotes page must differ across all of them.
  if (!assembly.book_end_tokens) {
    assembly.book_end_tokens.emplace();
    collect_book_end_tokens(book.sections, *assembly.book_end_tokens);
    if (book.box_set_books)
      for (const model::BoxSetBook& volume : *book.box_set_books)
        collect_book_end_tokens(volume.sections, *assembly.book_end_tokens);
  }
  // Both lists' markers sit in this document: an anchor one list took here is not the other's.
  std::set<std::string> anchors_here;
  for (const model::ContentNode& node : nodes) {
    const auto* e = std::get_if<model::EndnoteNode>(&node);
    if (e == nullptr) continue;
    const std::string token = id_token(e->id);
    const bool book_end = e->placement == "book_end";
    std::string anchor;
    // A chapter note and a book-end note may share the token "a": the first takes "a", the second
    // is given "a" by its own list, finds it used in this page and goes round again for "a-2".
    do {
      anchor = book_end ? claim_endnote_anchor(token, assembly.book_end_claimed, *assembly.book_end_tokens)
                        : claim_endnote_anchor(token, chapter_claimed, chapter_tokens);
    } while (!anchors_here.insert(anchor).second);
    // Only an anchor that differs from the plain token is recorded.
    if (anchor != token) context.repeated_endnotes[e] = anchor;
  }

  std::string body;
  if (assembly.options.arc) body += arc_mark(assembly.options);
  const std::string wrapper = section_layout_class(section);
  if (!wrapper.empty()) body += "<div class=\"" + wrapper + "\">\n";
  context.images = pictures.images;
  context.display_layout = wrapper == "layout-upper" || wrapper == "layout-centered" ||
                           wrapper == "section-centered" || wrapper == "layout-book-title" ||
                           wrapper == "layout-book-title-upper";
  const auto* chapter = std::get_if<model::Chapter>(&section);
  ChapterOpener opener;
  if (chapter) {
    // Built once and left at its defaults, it stands in when there is neither a design nor a book
    // style, as the opener needs some style.
    static const model::StyleProfile no_style;
    const model::StyleProfile& style = design ? *design : pictures.style ? *pictures.style : no_style;
    opener = write_chapter_opener(book, effective ? effective->chapter : *chapter, style, pictures);
    body += opener.markup;
    // With no block on the opener's page the break follows the opener at once; otherwise the loop
    // below places it.
    if (opener.own_page && opener.opener_page_blocks == 0) body += kOpenerBreak;
    body += "<div class=\"chapter-text\">\n";
  } else if (const auto heading = section_header_title(section, book.metadata.language)) {
    // The identity page of a branch names it in one word that may be wider than the page.
    const std::string_view wrap =
        is_branch_identity_section(book, section)
            ? " style=\"overflow-wrap:anywhere;word-wrap:break-word;word-break:break-word\""
            : "";
    body += "<div class=\"section-header\">\n<h1 class=\"section-title\"" + std::string(wrap) + ">" +
            escape_xhtml(*heading) + "</h1>\n</div>\n";
  }
  // The contents page is a list of links: no paragraph of it opens the text.
  const bool contents_page = kind_of(section) == DocumentKind::contents_page;
  const std::vector<bool> first =
      contents_page ? std::vector<bool>(nodes.size(), false) : mark_first_paragraphs(nodes);
  // Left unset when the chapter or the style turns the drop capital off, and also when the chosen
  // paragraph has no initial to enlarge: no other paragraph is tried then.
  std::optional<std::size_t> drop_cap_at;
  if (chapter && !chapter->drop_cap_disabled.value_or(false) && context.style && context.style->drop_cap &&
      context.style->drop_cap->enabled) {
    if (auto chosen = find_drop_cap_paragraph(nodes); chosen && chosen->has_initial)
      drop_cap_at = chosen->index;
  }
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    // With 2 opener blocks, blocks 0 and 1 stay with the opener. Before block 2 the text division
    // is closed, the break written and a new one opened, which leaves the single closing tag after
    // the loop correct. A chapter with no more than 2 blocks gets no break.
    if (opener.own_page && opener.opener_page_blocks > 0 && n == opener.opener_page_blocks)
      body += "</div>\n" + std::string(kOpenerBreak) + "<div class=\"chapter-text\">\n";
    // An unset drop_cap_at equals no index, so no block gets the capital.
    body += content_node_xhtml(nodes[n], context, first[n], drop_cap_at == n) + "\n";
  }
  if (chapter) body += "</div>\n";
  if (!wrapper.empty()) body += "</div>\n";
  body += chapter_end_notes(chapter_end, context);

  // Uses the anchors settled above, so the list and the references name the same ids.
  collect_book_end_notes(section, file_name, context, assembly.book_endnotes);
  for (const model::ContentNode& node : nodes)
    if (auto* e = std::get_if<model::EndnoteNode>(&node); e && e->placement == "book_end") {
      // The back link will point into this file, so a note counts only when its reference was
      // printed in this same page.
      if (const std::string anchor = endnote_anchor(*e, context); context.note_refs.count(anchor))
        assembly.referenced_book_endnotes.insert(anchor);
    }
  return body;
}

// The order is the number of pages before this one, read before the append, so the record gets the
// file name that next_file_name gave while the page was being written.
void add_record(Assembly& assembly, const model::Section& section, std::string content, std::string title) {
  assembly.documents.push_back(make_chapter_document(
      section, static_cast<std::uint32_t>(assembly.documents.size()), std::move(content), std::move(title)));
}

std::string title_page_xhtml(const Assembly& assembly, std::string_view css, std::string_view heading,
                             const std::string& title, const std::optional<std::string>& subtitle,
                             const std::optional<std::string>& number_line,
                             const std::optional<std::string>& author, const std::string& page_title) {
  // The short frame of a title page: the head on one line, no EPUB namespace.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
      "xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" +
      escape_xhtml(assembly.book.metadata.language) + "\">\n<head><meta charset=\"UTF-8\"/><title>" +
      escape_xhtml(page_title) + "</title>" +
      std::string(kLinkedStyleSheet.substr(0, kLinkedStyleSheet.size() - 1)) + "</head>\n<body>\n";
  out += "<div class=\"" + std::string(css) + "\">\n";
  // Already markup from the caller, so it is not escaped; the title, subtitle and author below are
  // plain text.
  if (number_line) out += *number_line;
  out += "<h1 class=\"" + std::string(heading) + "\">" + escape_xhtml(title) + "</h1>\n";
  if (subtitle) out += "<p class=\"subtitle\">" + escape_xhtml(*subtitle) + "</p>\n";
  if (author) out += "<p class=\"volume-author\">" + escape_xhtml(*author) + "</p>\n";
  out += "</div>\n</body>\n</html>";
  return out;
}

// The page shows the part's or volume's own title; the contents name it by its display title.
// Without one, the page's title and its contents entry name it all the same: an empty title
// element and an empty contents link are both refused by EPUB checkers and the stores.
void add_title_page(Assembly& assembly, const model::Section& section, std::string_view css,
                    std::string_view heading, const std::string& title,
                    const std::optional<std::string>& subtitle, std::optional<std::string> number_line,
                    const std::optional<std::string>& author) {
  std::string shown = section_display_title(section);
  // Blank counts as missing: a part with number 3 whose display title is only spaces is listed as
  // "Part 3". The heading on the page still prints the title as given.
  if (trimmed(shown).empty()) {
    const auto* part = std::get_if<model::Part>(&section);
    shown = !part               ? "Untitled Volume"
            : part->part_number ? "Part " + std::to_string(*part->part_number)
                                : "Untitled Part";
  }
  add_record(assembly, section,
             title_page_xhtml(assembly, css, heading, title, subtitle, number_line, author,
                              trimmed(title).empty() ? shown : title),
             shown);
}

// A box-set book opens with its title page, named after the project it came from.
void add_box_set_title_page(Assembly& assembly, const model::BoxSetBook& volume) {
  // A box-set book is no Section, so the record is filled by hand and must keep the same numbering
  // of names and order as add_record.
  ChapterDocument document;
  document.file_name = assembly.next_file_name();
  document.title = volume.title;
  document.content = title_page_xhtml(assembly, "volume-title-page", "volume-title", volume.title,
                                      std::nullopt, std::nullopt, volume.author_name, volume.title);
  document.section_id = volume.source_project_path.value_or("");
  document.order = static_cast<std::uint32_t>(assembly.documents.size());
  document.kind = DocumentKind::volume;
  assembly.documents.push_back(std::move(document));
}

// The design's whole style sheet (its fonts come later, at the marker) in place of the link.
std::string chapter_design_head(const model::StyleProfile& design, bool arc) {
  // Escaped, as it becomes text inside an XML page. The marker stays unescaped, so the later step
  // that adds the fonts can find it.
  return "<style type=\"text/css\">\n" + escape_xhtml(build_epub_style_sheet(design, {}, arc, false)) +
         "\n</style>\n" + std::string(kChapterDesignFontsMarker) + "\n";
}

// The title a section's page carries: its display title; a chapter without one is named by its
// number, else "Untitled Chapter".
std::string document_title(const Assembly& assembly, const model::Section& section) {
  const std::string& language = assembly.book.metadata.language;
  std::string title = section_display_title(section, language);
  const auto* chapter = std::get_if<model::Chapter>(&section);
  if (chapter && trimmed(title).empty())
    title = chapter->chapter_number
                ? domain::numbered_division_label(language, domain::chapter_label(assembly.book),
                                                  std::to_string(*chapter->chapter_number))
                : "Untitled Chapter";
  return title;
}

std::string write_section_document(Assembly& assembly, const model::Section& stored,
                                   const std::string& file_name) {
  const std::string title = document_title(assembly, stored);
  // A chapter with a design of its own carries that design's style sheet inline, and the chapter
  // as the design gives it (indents, drop capital) stands for the stored one from here on.
  std::optional<domain::EffectiveChapter> effective;
  // Without a style for the book there is nothing to work a design out from, so the stored chapter
  // is used.
  if (const auto* own = std::get_if<model::Chapter>(&stored); own && assembly.options.pictures.style)
    effective = domain::effective_chapter_style(assembly.book, *own, *assembly.options.pictures.style);
  // Keeps the designed chapter alive as a section of its own, since section below may refer to it
  // until the page is done.
  const std::optional<model::Section> designed =
      effective ? std::optional<model::Section>(effective->chapter) : std::nullopt;
  const model::Section& section = designed ? *designed : stored;
  const auto* chapter = std::get_if<model::Chapter>(&section);
  std::string body = body_text_of(assembly, section, file_name, effective ? &*effective : nullptr);

  std::string attributes;
  std::vector<std::string> classes;
  const DocumentKind kind = kind_of(section);
  if (kind == DocumentKind::contents_page) classes.push_back("contents-page");
  // A page colour kept to chapters is set on their bodies by class.
  if (const model::StyleProfile* style = effective ? &effective->style : assembly.options.pictures.style;
      chapter && style) {
    if (auto background = section_page_background(*style);
        background && background->scope == PageBackgroundScope::chapter)
      classes.push_back("page-bg");
  }
  std::optional<bool> indent_disabled;
  if (chapter) indent_disabled = chapter->first_line_indent_disabled;
  if (auto* f = std::get_if<model::FrontMatterBlock>(&section))
    indent_disabled = f->first_line_indent_disabled;
  if (auto* b = std::get_if<model::BackMatterBlock>(&section))
    indent_disabled = b->first_line_indent_disabled;
  // An unset flag adds the class on the contents page and leaves it off elsewhere; a flag that is
  // set, true or false, decides for any page.
  if (indent_disabled.value_or(kind == DocumentKind::contents_page)) classes.push_back("indent-off");
  // Whatever is neither a chapter nor back matter is marked as front matter. A chapter has its
  // type on a section element around the body instead.
  if (!chapter) {
    attributes +=
        kind == DocumentKind::back_matter ? " epub:type=\"backmatter\"" : " epub:type=\"frontmatter\"";
  } else {
    body = "<section epub:type=\"chapter\" role=\"doc-chapter\" aria-label=\"" + escape_xhtml(title) +
           "\">\n" + body + "</section>\n";
  }
  if (!classes.empty()) {
    attributes += " class=\"";
    for (std::size_t i = 0; i < classes.size(); ++i) attributes += (i ? " " : "") + classes[i];
    attributes += "\"";
  }
  const auto& direction = assembly.book.metadata.writing_direction;
  // Any other value, or none, writes no direction at all.
  if (direction == "rtl" || direction == "ltr") attributes += " dir=\"" + *direction + "\"";

  // The title is escaped here because xhtml_document_start inserts it as given, while it escapes
  // the language itself.
  return xhtml_document_start(
             assembly.book.metadata.language, escape_xhtml(title), attributes, true,
             effective ? chapter_design_head(effective->style, assembly.options.arc) : kLinkedStyleSheet) +
         body + "</body>\n</html>";
}

// A section's document and its record.
void add_section_document(Assembly& assembly, const model::Section& section) {
  // Taken before the page is written, because the book-end notes store it for their back links.
  const std::string file_name = assembly.next_file_name();
  std::string content = write_section_document(assembly, section, file_name);
  // The contents name a chapter without a title as its page does: a blank entry is no link. The
  // branch's identity page is listed under the identity's heading in the book's language; the
  // page itself keeps its display title.
  std::string title = is_branch_identity_section(assembly.book, section)
                          ? std::string(branch_identity_for(assembly.book.metadata.language).label)
                          : document_title(assembly, section);
  add_record(assembly, section, std::move(content), std::move(title));
}

void add_section_documents(Assembly& assembly, const model::Section& section) {
  // A volume left out takes its inner sections with it, since the walk goes no deeper.
  if (!section_included_for_target(section, assembly.options.target)) return;
  if (auto* part = std::get_if<model::Part>(&section)) {
    std::optional<std::string> number;
    if (part->part_number)
      number = "<p class=\"part-number\">Part " + std::to_string(*part->part_number) + "</p>\n";
    add_title_page(assembly, section, "part-title-page", "part-title", part->title, part->subtitle, number,
                   std::nullopt);
    return;
  }
  if (auto* volume = std::get_if<model::Volume>(&section)) {
    add_title_page(assembly, section, "volume-title-page", "volume-title", volume->title, volume->subtitle,
                   std::nullopt, volume->author_name);
    // The inner sections follow their volume's title page, each tested against the target on its
    // own.
    for (const model::Section& inner : volume->sections) add_section_documents(assembly, inner);
    return;
  }
  add_section_document(assembly, section);
}

// The frame of a page the export makes itself (notes, also by, colophon): both namespaces, the
// language once as xml:lang, and the head on one line.
std::string generated_page(const model::Book& book, std::string_view title, std::string_view body) {
  // The title is escaped here, while the body must arrive as finished markup.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
         "xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"\n      "
         "xml:lang=\"" +
         escape_xhtml(book.metadata.language) + "\">\n<head><meta charset=\"UTF-8\"/><title>" +
         escape_xhtml(title) + "</title>" +
         std::string(kLinkedStyleSheet.substr(0, kLinkedStyleSheet.size() - 1)) +
         "</head>\n<body epub:type=\"backmatter\">\n" + std::string(body) + "</body>\n</html>";
}

// For pages without a section behind them: they have fixed file names outside the chapter
// numbering, yet still take the next order number.
void add_generated(Assembly& assembly, std::string file_name, std::string title, std::string section_id,
                   std::string content) {
  ChapterDocument document;
  document.file_name = std::move(file_name);
  document.title = std::move(title);
  document.section_id = std::move(section_id);
  document.content = std::move(content);
  document.order = static_cast<std::uint32_t>(assembly.documents.size());
  document.kind = DocumentKind::back_matter;
  assembly.documents.push_back(std::move(document));
}

void add_endnotes_page(Assembly& assembly) {
  if (assembly.book_endnotes.empty()) return;
  std::string body =
      "<section epub:type=\"endnotes\" role=\"doc-endnotes\" class=\"endnotes\">\n"
      "<h1 class=\"section-title\">Notes</h1>\n<ol class=\"endnote-list\">\n";
  std::set<std::string> written;
  for (const auto& note : assembly.book_endnotes) {
    const std::string& anchor = note.anchor;
    // A second note with the same anchor would repeat an id in the page.
    if (!written.insert(anchor).second) continue;
    std::string back;
    // The reference stands in another file, so the link carries the file name, as in
    // "chapter_4.xhtml#enref-n".
    if (assembly.referenced_book_endnotes.count(anchor))
      back = " <a href=\"" + note.file_name + "#enref-" + anchor + "\" role=\"doc-backlink\">[back]</a>";
    body += "<li id=\"en-" + anchor + "\"><p>" + escape_xhtml(note.content) + back + "</p></li>\n";
  }
  body += "</ol>\n</section>\n";
  add_generated(assembly, "endnotes.xhtml", "Notes", "__book_endnotes__",
                generated_page(assembly.book, "Notes", body));
}

std::string store_label(const std::string& platform) {
  if (platform == "kobo") return "Kobo";
  if (platform == "apple") return "Apple Books";
  if (platform == "amazon") return "Amazon";
  return "Store";
}

void add_also_by_page(Assembly& assembly) {
  const auto& also_by = assembly.book.also_by;
  if (!also_by) return;
  const std::string& target = assembly.options.target;
  // A target that is none of the three named stores is handled as the generic edition.
  const model::EpubTarget store_target = target == "kindle"  ? model::EpubTarget::kindle
                                         : target == "apple" ? model::EpubTarget::apple
                                         : target == "kobo"  ? model::EpubTarget::kobo
                                                             : model::EpubTarget::generic;
  std::string body;
  for (const model::AlsoByEntry& entry : *also_by) {
    if (trimmed(entry.title).empty()) continue;
    std::string title = escape_xhtml(entry.title);
    // The store's first link names the page; one that is not a web or mail address stays text.
    if (const auto link = domain::also_by_link(entry.store_links, store_target);
        link && is_outside_link(trimmed(*link)))
      title = "<a href=\"" + escape_xhtml(*link) + "\">" + title + "</a>";
    body += "<div class=\"also-by-entry\">\n<p class=\"also-by-title\">" + title + "</p>\n";
    if (entry.series && !trimmed(*entry.series).empty())
      body += "<p class=\"also-by-series\">" + escape_xhtml(*entry.series) + "</p>\n";
    // Only the generic edition lists the links to the separate stores; a store's own edition has
    // just the link on the title.
    if (target == "generic" && entry.store_links) {
      std::string links;
      std::size_t at = 0;
      // store_link_anchor moves the position on with each link found, which is what ends this
      // loop.
      while (const auto anchor = store_link_anchor(*entry.store_links, at))
        links += (links.empty() ? "" : " \u00b7 ") + *anchor;
      if (!links.empty()) body += "<p class=\"also-by-links\">" + links + "</p>\n";
    }
    body += "</div>\n";
  }
  // Entries with blank titles are skipped above, so a list of nothing else gives no page.
  if (body.empty()) return;
  const std::string title = "Also by " + assembly.book.metadata.author_name;
  add_generated(assembly, "also-by.xhtml", title, "__also_by__",
                generated_page(assembly.book, title,
                               "<section class=\"also-by-page\">\n<h1 class=\"section-title\">" +
                                   escape_xhtml(title) + "</h1>\n" + body + "</section>\n"));
}

void add_colophon(Assembly& assembly) {
  if (!assembly.options.colophon) return;
  add_generated(
      assembly, "colophon.xhtml", "About this book", "__colophon__",
      generated_page(
          assembly.book, "About this book",
          "<section class=\"colophon-page\">\n<p class=\"colophon-line\">Formatted with Sorvel</p>\n"
          "<p class=\"colophon-url\">https://sorvel.app</p>\n</section>\n"));
}

// Links to sections written as "section_<id>.xhtml" turned to the document that holds the section.
// Each page is read once: at every link the section named is looked up among the documents (the
// first that holds it wins, as an id may be written so that a shorter one is its beginning).
void link_sections_to_documents(std::vector<ChapterDocument>& documents) {
  constexpr std::string_view kLink = "href=\"section_";
  constexpr std::string_view kSuffix = ".xhtml";
  std::vector<std::string> ids;
  ids.reserve(documents.size());
  std::unordered_map<std::string_view, std::size_t> first_holding;
  std::size_t longest = 0;
  // The links are searched in finished markup, so the ids are compared in their escaped form.
  for (const ChapterDocument& document : documents) ids.push_back(escape_xhtml(document.section_id));
  // A separate loop, as the map's keys point into the strings of ids: these must all be in place
  // before the first key is taken.
  for (std::size_t n = 0; n < ids.size(); ++n) {
    // An id already present keeps its first document.
    first_holding.emplace(ids[n], n);
    longest = std::max(longest, ids[n].size());
  }
  for (ChapterDocument& document : documents) {
    const std::string& content = document.content;
    std::size_t at = content.find(kLink);
    if (at == std::string::npos) continue;
    std::string out;
    out.reserve(content.size());
    std::size_t copied = 0;
    for (; at != std::string::npos; at = content.find(kLink, at)) {
      // Looks no further than the longest id and the suffix reach, so the search does not run on
      // through the page at each link.
      const std::string_view named =
          std::string_view(content).substr(at + kLink.size(), longest + kSuffix.size());
      std::optional<std::size_t> holder;
      std::size_t id_size = 0;
      // An id may itself contain ".xhtml": "section_a.xhtml.xhtml" can name "a" or "a.xhtml". Each
      // ending is tried, and the one held by the earliest document wins.
      for (auto end = named.find(kSuffix); end != std::string_view::npos;
           end = named.find(kSuffix, end + 1)) {
        const auto found = first_holding.find(named.substr(0, end));
        if (found != first_holding.end() && (!holder || found->second < *holder))
          holder = found->second, id_size = end;
      }
      if (!holder) {
        // Left in place for resolve_section_links, which deals with links to absent sections.
        at += kLink.size();
        continue;
      }
      // What follows the suffix is kept: "section_c7.xhtml#p2" becomes "chapter_3.xhtml#p2" when
      // that page holds c7.
      out.append(content, copied, at - copied).append("href=\"").append(documents[*holder].file_name);
      at += kLink.size() + id_size + kSuffix.size();
      copied = at;
    }
    // No link here was replaced, so the page stays as it is.
    if (copied == 0) continue;
    out.append(content, copied, std::string::npos);
    document.content = std::move(out);
  }
}

// Links to sections written as "section_<id>.xhtml" point at the document that holds the section;
// a link to a section left out of this edition points at its own document (in the contents page
// it becomes plain text).
void resolve_section_links(std::vector<ChapterDocument>& documents) {
  // Must come first: the loop below takes each link still in this form as one without a document.
  link_sections_to_documents(documents);
  for (ChapterDocument& document : documents) {
    for (auto at = document.content.find("href=\"section_"); at != std::string::npos;
         at = document.content.find("href=\"section_", at)) {
      // The 3 characters before the attribute are taken as the start of the anchor tag, which has
      // to go along with it.
      if (document.kind == DocumentKind::contents_page && at >= 3) {
        const auto tag_end = document.content.find('>', at);
        const auto close = tag_end == std::string::npos ? tag_end : document.content.find("</a>", tag_end);
        if (close != std::string::npos) {
          // The closing tag goes first, because removing the opening tag would shift its position.
          document.content.erase(close, 4);
          document.content.erase(at - 3, tag_end + 1 - (at - 3));
          continue;
        }
      }
      const auto quote = document.content.find('"', at + 6);
      if (quote == std::string::npos) break;
      // Here the whole address up to the closing quote is replaced, a fragment included.
      document.content.replace(at + 6, quote - (at + 6), document.file_name);
      at += 6 + document.file_name.size();
    }
  }
}

}  // namespace

// A layout that is set comes before the role; an unknown layout falls through to it. The role is
// read for front matter only, so a chapter without a known layout gets an empty class and no
// wrapper.
std::string section_layout_class(const model::Section& section) {
  std::optional<std::string> layout;
  std::string role;
  if (auto* c = std::get_if<model::Chapter>(&section)) layout = c->layout;
  if (auto* f = std::get_if<model::FrontMatterBlock>(&section)) layout = f->layout, role = f->role;
  if (auto* b = std::get_if<model::BackMatterBlock>(&section)) {
    // The generated bibliography and index, styled with hanging indents.
    if (b->id == domain::apparatus::kIndexSectionId) return "apparatus-index";
    if (b->id == domain::apparatus::kBibliographySectionId) return "apparatus-bibliography";
    layout = b->layout;
  }
  if (layout) {
    if (*layout == "upper") return "layout-upper";
    if (*layout == "centered") return "layout-centered";
    if (*layout == "page_foot") return "layout-page-foot";
    if (*layout == "title_page") return "layout-title-page";
    if (*layout == "book_title") return "layout-book-title";
    if (*layout == "book_title_upper") return "layout-book-title-upper";
  }
  if (role == "epigraph" || role == "dedication") return "section-centered";
  if (role == "title_page" || role == "half_title") return "layout-centered";
  return "";
}

// The context must already hold the anchors of repeated notes, so that the endnotes page uses the
// ids the references link to.
void collect_book_end_notes(const model::Section& section, const std::string& file_name,
                            const MarkupContext& context, std::vector<BookEndnote>& notes) {
  if (const auto* nodes = section_nodes(section))
    for (const model::ContentNode& node : *nodes)
      if (auto* e = std::get_if<model::EndnoteNode>(&node); e && e->placement == "book_end")
        notes.push_back({e->id, endnote_anchor(*e, context), e->content, file_name});
}

// The file name is built from the order, so the caller must pass the page's place in the list.
ChapterDocument make_chapter_document(const model::Section& section, std::uint32_t order, std::string content,
                                      std::string title) {
  ChapterDocument document;
  document.file_name = "chapter_" + std::to_string(order) + ".xhtml";
  document.title = std::move(title);
  document.content = std::move(content);
  document.section_id = section_id(section);
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
    document.subtitle = chapter->subtitle;
    document.chapter_number = chapter->chapter_number;
  } else if (const auto* part = std::get_if<model::Part>(&section)) {
    document.subtitle = part->subtitle;
  } else if (const auto* volume = std::get_if<model::Volume>(&section)) {
    document.subtitle = volume->subtitle;
  }
  document.order = order;
  document.kind = kind_of(section);
  if (const auto* nodes = section_nodes(section)) {
    // Headings of level 1 are left out of the list of subheadings.
    for (const model::ContentNode& node : *nodes)
      if (auto* h = std::get_if<model::Heading>(&node); h && h->level > 1)
        document.subheadings.emplace_back(h->text, h->level);
  }
  return document;
}

// Writes one section by itself as page "chapter_0.xhtml". The note places still come from the
// whole book and its box-set books, so references to book-end notes in other sections are
// recognised. Links between sections keep their "section_" form, as there are no other pages to
// resolve them against.
std::string write_section_document(const model::Section& section, const model::Book& book,
                                   const DocumentOptions& options) {
  Assembly assembly{book, options, {}, {}, {}, {}, {}, {}};
  collect_endnote_places(book.sections, options.target, assembly.endnote_places);
  if (book.box_set_books)
    for (const model::BoxSetBook& volume : *book.box_set_books)
      collect_endnote_places(volume.sections, options.target, assembly.endnote_places);
  return write_section_document(assembly, section, assembly.next_file_name());
}

// The position belongs to the caller: it starts at 0, is left just past the link returned, and a
// result of nothing means the list is used up.
std::optional<std::string> store_link_anchor(const std::vector<model::StoreLink>& links, std::size_t& at) {
  for (; at < links.size(); ++at) {
    const model::StoreLink& link = links[at];
    // A blank address, or one that is not a web or mail address, gives no link.
    if (!is_outside_link(trimmed(link.url))) continue;
    ++at;
    return "<a href=\"" + escape_xhtml(link.url) + "\">" + escape_xhtml(store_label(link.platform)) + "</a>";
  }
  return std::nullopt;
}

// Title, attributes and head part go in as given, so the caller must escape them; the attributes
// need their leading space. Only the language is escaped here.
std::string xhtml_document_start(std::string_view language, std::string_view title,
                                 std::string_view body_attributes, bool epub_namespace,
                                 std::string_view head_part) {
  const std::string lang = escape_xhtml(language);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html "
      "xmlns=\"http://www.w3.org/1999/xhtml\"";
  if (epub_namespace)
    out += " xmlns:epub=\"http://www.idpf.org/2007/ops\"\n      xml:lang=\"" + lang + "\" lang=\"" + lang +
           "\">\n";
  else
    out += " xml:lang=\"" + lang + "\">\n";
  out += "<head>\n<meta charset=\"UTF-8\"/>\n<title>" + std::string(title) + "</title>\n" +
         std::string(head_part) + "</head>\n<body" + std::string(body_attributes) + ">\n";
  return out;
}

std::vector<ChapterDocument> assemble_epub_documents(const model::Book& book,
                                                     const DocumentOptions& options) {
  Assembly assembly{book, options, {}, {}, {}, {}, {}, {}};
  collect_endnote_places(book.sections, options.target, assembly.endnote_places);
  // A box-set list that is present but empty is handled as a single book.
  if (book.box_set_books && !book.box_set_books->empty()) {
    // The box set's own front matter and chapters, then each book whole, then the box set's back.
    const SplitSections split = split_back_matter(book.sections);
    for (const model::Section* section : split.rest) add_section_documents(assembly, *section);
    for (const model::BoxSetBook& volume : *book.box_set_books) {
      // Added before this book's pages are written, so that its references already know its
      // book-end notes.
      collect_endnote_places(volume.sections, options.target, assembly.endnote_places);
      add_box_set_title_page(assembly, volume);
      for (const model::Section& section : volume.sections) add_section_documents(assembly, section);
    }
    for (const model::Section* section : split.back_matter) add_section_documents(assembly, *section);
  } else {
    for (const model::Section* section : sections_in_reading_order(book.sections))
      add_section_documents(assembly, *section);
  }
  // Comes after the section pages, because the last of them may still add notes.
  add_endnotes_page(assembly);
  add_also_by_page(assembly);
  add_colophon(assembly);
  // Waits for all pages, since a link may point ahead to one written later.
  resolve_section_links(assembly.documents);
  // The explicit move avoids a copy of all pages: a member is not moved by itself on return.
  return std::move(assembly.documents);
}

}  // namespace sorvel::exporting
