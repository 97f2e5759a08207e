// The XHTML of one block of a section, for the EPUB chapter documents.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/epub/pictures/epub_pictures.hpp"

namespace sorvel::exporting {

// Where each endnote of the book is printed: at the end of its chapter, or on the notes page.
struct EndnotePlaces {
  std::set<std::string> book_end;  // ids of the notes printed on "endnotes.xhtml"
};

// The image assets an EPUB carries, looked up by exact id.
using EpubImageList = std::vector<model::ImageAsset>;

// What the blocks of one document share while they are written: the notes they can link to and
// the ids already given out (an id is given once per document).
struct MarkupContext {
  const model::Book* book = nullptr;
  const EndnotePlaces* endnotes = nullptr;
  std::set<std::string> footnotes_here;   // ids of the footnote blocks in this document
  std::set<std::string> endnotes_here;    // ids of the endnotes printed at this chapter's end
  std::set<std::string> ids;              // ids written into this document
  std::set<std::string> note_refs;        // endnote anchors whose reference carries its id
  std::set<std::string> endnotes_called;  // endnote ids a run of the text has called
  // The anchors of endnote blocks whose id an earlier note already took (a repeated id); every
  // other note's anchor is its id's token.
  std::map<const model::EndnoteNode*, std::string> repeated_endnotes;
  // The style in force (scene-break glyph and ornament), the social posts' framed pictures, and
  // the package's ornament files, which grow by the built-in ornaments a scene break refers to.
  const model::StyleProfile* style = nullptr;
  const EpubImageList* social_images = nullptr;
  std::vector<domain::EpubPictureFile>* ornaments = nullptr;
  // The pictures the package carries, their pixel sizes read (the book's assets when unset), and
  // whether the section has a centred or title layout, where pictures do not float.
  const EpubImageList* images = nullptr;
  bool display_layout = false;
};

// The token that names an endnote's list item ("en-…") and its reference ("enref-…").
std::string endnote_anchor(const model::EndnoteNode& note, const MarkupContext& context);

// The inline markup of runs: marks, links, note references.
std::string concat_rendered_items(const std::vector<model::TextRun>& runs, MarkupContext& context);
std::string note_refs_to_xhtml(const model::TextRun& run, MarkupContext& context);
// The raised separator written before `next` when it is a note call side by side with the call
// `before` ("2,3"), else nothing.
std::string note_call_separator_xhtml(const model::TextRun& before, const model::TextRun& next);

// "padding-top:{q}em;" and "padding-bottom:{q}em;" for the spacing that is set, in quarter ems.
std::string spacing_css(const std::optional<float>& before, const std::optional<float>& after);

// `<ol>` for a list of type "numbered", `<ul>` for any other, one `<li>` per item.
std::string list_xhtml(const model::ListBlock& list, MarkupContext& context);

// One block; an endnote block gives only its reference, its body being printed elsewhere. `first`
// marks a paragraph that opens the section or follows a break (set flush); `drop_cap` the
// paragraph chosen for the chapter's drop capital.
std::string content_node_xhtml(const model::ContentNode& node, MarkupContext& context, bool first,
                               bool drop_cap = false);

// The asset with that id, or null.
const model::ImageAsset* find_asset(const model::Book& book, const std::string& id);

}  // namespace sorvel::exporting
