/*
 * Reads an EPUB in two steps: the package document gives metadata, a manifest and a spine, then
 * the spine's pages are streamed as XML events into one state object that builds the book's
 * sections. Within a page, tags open and close blocks, text gathers as runs, and closed blocks
 * become nodes of a pending chapter. A splitting heading or the page's end closes that chapter,
 * which is then sorted into cover, front matter, back matter, part or chapter. Sections, counters,
 * pictures and the cover carry over from page to page, so pages go in reading order, the declared
 * cover is offered after them, and finishing comes last because it moves the gathered content out.
 */
#include "src/import/formats/epub_importer.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "json/utf8/ascii_case.hpp"
#include "src/archive/xml_events.hpp"
#include "src/domain/layout/helpers/small_lists.hpp"
#include "src/domain/layout/pictures/svg_sanitiser.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/import/assembly/title_from_filename.hpp"
#include "src/import/formats/markdown_images.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;

// What has gathered since the last splitting heading. A page's role is given to its first pending
// chapter only; the ones opened by later headings on the same page start without a role.
struct PendingEpubChapter {
  std::vector<model::ContentNode> nodes;
  std::optional<std::string> title;
  std::optional<std::string> role;
};

// Items wait here until the list's end tag, so a list in which no item had text leaves no node.
struct OpenList {
  std::string type;
  std::vector<model::ListItem> items;
};

// Matches whole words in a list parted by white space: "backmatter" is found in "backmatter
// colophon" but not in "backmatters".
bool has_token(std::string_view list, std::string_view token) {
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t' || list[at] == '\n' || list[at] == '\r'))
      ++at;
    std::size_t end = at;
    while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != '\n' &&
           list[end] != '\r')
      ++end;
    // After trailing blanks both scans stop at the end of the list, leaving an empty word; the
    // length test keeps that from matching an empty token.
    if (end > at && list.substr(at, end - at) == token) return true;
    at = end;
  }
  return false;
}

// Runs of any Unicode white space (a no-break space too) become one space, ends trimmed.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  for (std::string_view word : persistence::split_on_unicode_space(text)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// The role a page marks itself with before its first paragraph.
std::optional<std::string> document_role(std::string_view xhtml) {
  // When there is no "<p", find gives npos and substr keeps the whole page.
  const std::string_view head = xhtml.substr(0, xhtml.find("<p"));
  static constexpr std::pair<std::string_view, std::string_view> kRoles[] = {{"cover", "cover"},
                                                                             {"titlepage", "title_page"},
                                                                             {"copyright-page", "copyright"},
                                                                             {"dedication", "dedication"}};
  // The attribute value must be the word alone or the word after "frontmatter ", so
  // epub:type="frontmatter titlepage" gives "title_page". When a head carries several of these
  // words, the table's order decides, not their order in the page.
  for (const auto& [word, role] : kRoles) {
    const std::string plain = "epub:type=\"" + std::string(word) + "\"";
    const std::string front = "epub:type=\"frontmatter " + std::string(word) + "\"";
    if (head.find(plain) != std::string_view::npos || head.find(front) != std::string_view::npos)
      return std::string(role);
  }
  return std::nullopt;
}

// Whether the page's head marks it as back matter (`epub:type="backmatter"` on its body or a
// section before its first paragraph).
bool in_back_matter(std::string_view xhtml) {
  const std::string_view head = xhtml.substr(0, xhtml.find("<p"));
  // Goes through each epub:type in the head, since the body may carry one value and a section
  // inside it another.
  for (std::size_t at = head.find("epub:type=\""); at != std::string_view::npos;
       at = head.find("epub:type=\"", at + 1)) {
    // The name, the equals sign and the opening quote are 11 characters, so start is the first
    // character of the value. A value with no closing quote ends the search.
    const std::size_t start = at + 11, end = head.find('"', start);
    if (end == std::string_view::npos) break;
    if (has_token(head.substr(start, end - start), "backmatter")) return true;
  }
  return false;
}

// An empty title is treated like a missing one and leaves the block's title unset.
model::FrontMatterBlock make_front_matter_section(std::string role, const std::optional<std::string>& title,
                                                  std::vector<model::ContentNode> nodes) {
  model::FrontMatterBlock block;
  block.id = persistence::new_uuid_v4();
  block.role = std::move(role);
  if (title && !title->empty()) block.title = *title;
  block.nodes = std::move(nodes);
  return block;
}

// Owns the open package and everything built from it. The event handlers are private, so a caller
// sees three steps that must keep their order: read_document for each page, take_declared_cover,
// then finish.
class EpubImportState {
 public:
  EpubImportState(archive::ZipArchive package, std::filesystem::path assets)
      : package_(std::move(package)), assets_(std::move(assets)) {}

  // A page that cannot be read is passed over and the others still go in. The per-page state is
  // set afresh here, so a tag left open on one page cannot make the next one bold, quoted or
  // skipped.
  void read_document(const std::string& path) {
    auto bytes = read_zip_entry(package_, path);
    if (!std::holds_alternative<std::string>(bytes)) return;
    const std::string xhtml = json::replace_invalid_utf8(std::get<std::string>(bytes));
    document_path_ = path;
    // Picks the heading that splits this page into chapters. On a page with an h1 and three h2s,
    // the h1 gives the chapter and the h2s become headings inside it; on a page with only h2s,
    // each h2 starts a chapter.
    heading_element_ = xhtml.find("<h1") != std::string::npos ? "h1" : "h2";
    pending_ = PendingEpubChapter{{}, std::nullopt, document_role(xhtml)};
    back_matter_document_ = in_back_matter(xhtml);
    bold_ = italic_ = quote_ = skip_ = 0;
    block_.reset();
    runs_.clear();
    list_.reset();
    // A named character no DTD declares (EPUB 3 pages name none) arrives as a reference and
    // the page reads on.
    (void)archive::read_xml_events(
        xhtml,
        [&](const XmlEvent& event) {
          on_event(event);
          return XmlNext::Continue;
        },
        archive::lenient_part_options());
    // The page's last chapter has no later heading to close it, and a page without headings has
    // nothing else to close it.
    close_epub_chapter();
  }

  // A book whose pages show no cover takes the picture its package document declares as cover.
  // An SVG cover is drawn to PNG (scripts and outside references removed on the way), so the
  // print and every export can use it.
  void take_declared_cover(const std::optional<std::string>& path) {
    // A cover found in the pages wins, which is why this must run after they are read.
    if (cover_ || !path) return;
    if (!json::ascii_lower(*path).ends_with(".svg")) {
      cover_ = import_epub_image(*path);
      if (!cover_) ++dropped_;
      return;
    }
    // A cover drawing refused (too costly to draw, or reaching outside itself) is told as a
    // picture not brought in, not left out unsaid.
    ++dropped_;
    auto bytes = read_zip_entry(package_, *path);
    if (!std::holds_alternative<std::string>(bytes)) return;
    auto drawn = domain::sanitize_svg_image(std::get<std::string>(bytes));
    auto* picture = std::get_if<domain::ReencodedPicture>(&drawn);
    if (!picture) return;
    auto staged = stage_picture(assets_, "cover.png", picture->png, "image/png");
    auto* asset = std::get_if<model::ImageAsset>(&staged);
    if (!asset) return;
    // The picture was counted as dropped before the first step that can fail, so the three returns
    // since then leave it counted and only success takes it off again.
    --dropped_;
    images_.push_back(std::move(*asset));
    // The id is read from the stored asset, because the local one has just been moved from.
    cover_ = images_.back().id;
  }

  std::uint32_t dropped() const { return dropped_; }

  // To be called once, after everything else: it moves the sections and pictures into the book and
  // leaves this object without them.
  model::Book finish(std::string title, const std::string& creator,
                     const std::optional<std::string>& language, const std::string& description) {
    // Must come before the sections are moved out, since it finds its pages by their index in
    // them.
    keep_pages_between_chapters_in_front_matter();
    model::Book book = new_imported_book(std::move(title), std::move(sections_));
    book.assets = std::move(images_);
    book.metadata.author_name = trimmed(creator);
    if (cover_) book.metadata.cover_image_asset_id = *cover_;
    // Without a declared language, the one the new book starts with stands.
    if (language && !language->empty()) book.metadata.language = *language;
    if (!description.empty()) book.metadata.description = description;
    return book;
  }

 private:
  // skip_ is the depth inside an element whose content is left out. For a nav holding one ol it
  // goes 1, 2, 1, 0, and reading resumes after the nav's own end tag.
  void on_event(const XmlEvent& event) {
    if (event.kind == XmlEventKind::StartElement) {
      const std::string_view name = archive::local_name(event.name);
      if (skip_ > 0) {
        if (!event.self_closing) ++skip_;
        return;
      }
      // A self-closing script or style has no content to skip. Starting a skip for it would
      // swallow the rest of the page, as its end event is ignored below and would not bring the
      // depth back to zero.
      if (!event.self_closing && (name == "nav" || name == "head" || name == "style" || name == "script")) {
        skip_ = 1;
        return;
      }
      start_element(name, event);
    } else if (event.kind == XmlEventKind::EndElement) {
      // The start of a self-closing element did not raise skip_, so its end must not lower it, or
      // the skip would end too early.
      if (event.self_closing) return;
      if (skip_ > 0) {
        --skip_;
        return;
      }
      // Text counts only inside an open block, which leaves out the white space between tags.
      end_element(archive::local_name(event.name));
    } else if (block_ && skip_ == 0) {
      auto text = xml_event_text(event);
      if (!text) return;
      // Line ends and tabs in the source are mere spacing. They must become spaces here because a
      // run of "\n" stands for a br in the gathered runs.
      for (char& c : *text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      append_text(std::move(*text));
    }
  }

  static bool is_heading(std::string_view name) {
    // Two characters with a digit from 1 to 6, so "hr" and "head" do not pass.
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
  }

  // The order of the branches matters: br, hr and pictures are normally written self-closing, so
  // they are handled before self-closing elements are turned away.
  void start_element(std::string_view name, const XmlEvent& event) {
    if (name == "br") {
      // A break outside a block goes no further, as the runs are cleared when the next block
      // opens.
      runs_.push_back(plain_run("\n"));
    } else if (name == "hr") {
      pending_.nodes.push_back(scene_break_node());
    } else if (name == "img" || name == "image") {
      // The picture becomes a node at once, while its paragraph becomes one only at the end tag. A
      // picture in the middle of a paragraph therefore stands before that paragraph in the
      // chapter.
      picture(event);
    } else if (event.self_closing) {
      // An empty b or blockquote must not raise its counter, because its end event is ignored and
      // would not lower it again.
      return;
    } else if (name == "b" || name == "strong") {
      ++bold_;
    } else if (name == "i" || name == "em" || name == "cite") {
      ++italic_;
    } else if (name == "p" || name == "li" || is_heading(name) || (name == "div" && !block_)) {
      // A div counts as a block only when none is open. In a div holding a p with "A", the p takes
      // over from the div and closes with "A"; the div's end tag then finds no open block and does
      // nothing.
      block_ = std::string(name);
      runs_.clear();
    } else if (name == "ol" || name == "ul") {
      list_ = OpenList{name == "ol" ? "numbered" : "bullet", {}};
    } else if (name == "blockquote") {
      ++quote_;
    }
  }

  // Holds at zero for an end tag without a counted start. The depth is unsigned, so going below
  // zero would wrap to 4294967295 and mark all later text on the page.
  static void decrement(std::uint32_t& depth) {
    if (depth > 0) --depth;
  }

  void end_element(std::string_view name) {
    if (name == "i" || name == "em" || name == "cite") {
      decrement(italic_);
    } else if (name == "b" || name == "strong") {
      decrement(bold_);
    } else if (name == "blockquote") {
      decrement(quote_);
    } else if (name == "ol" || name == "ul") {
      if (list_ && !list_->items.empty()) {
        model::ListBlock list;
        list.id = persistence::new_uuid_v4();
        list.list_type = list_->type;
        list.items = std::move(list_->items);
        pending_.nodes.emplace_back(std::move(list));
      }
      // Once the list is closed, a later li outside a list is not added to it.
      list_.reset();
    } else if (block_ && name == *block_) {
      // Reached only for the end tag named like the open block; the end of a span or a link inside
      // a paragraph leaves the paragraph open.
      close_block(name);
    }
  }

  // Turns the gathered runs into one node, or into a chapter title when the block is the page's
  // splitting heading. A block with nothing but white space leaves nothing behind.
  void close_block(std::string_view name) {
    block_.reset();
    std::vector<model::TextRun> runs = std::move(runs_);
    // A moved-from vector has no promised content, so it is emptied outright before the next block
    // uses it.
    runs_.clear();
    std::string joined;
    for (const auto& run : runs) joined += run.text;
    if (trimmed(joined).empty()) return;
    if (name == heading_element_) {
      std::string title = collapse_white_space(joined);
      // A heading closes the pending chapter only if that already has a title or nodes. For h2
      // "One", a paragraph, h2 "Two", the first heading just names the pending chapter, which
      // keeps the page's role, and the second closes "One" and opens "Two" without a role.
      if ((pending_.title && !pending_.title->empty()) || !pending_.nodes.empty()) {
        close_epub_chapter();
        pending_ = PendingEpubChapter{{}, std::move(title), std::nullopt};
      } else {
        pending_.title = std::move(title);
      }
    } else if (is_heading(name)) {
      // Headings inside a chapter have two levels: h3 to h6 all become level 3. An h2 gets here
      // only on a page that also has an h1, as it would otherwise have split the chapter.
      pending_.nodes.push_back(heading_node(trimmed(joined), name == "h1" || name == "h2" ? 2 : 3));
    } else if (name == "li" && list_) {
      // Tested before the quote, so a list inside a blockquote stays a list. An li with no open
      // list falls through and is kept as a quote or a paragraph.
      list_->items.push_back(model::ListItem{std::move(runs), 0});
    } else if (quote_ > 0) {
      model::BlockQuote quote;
      quote.id = persistence::new_uuid_v4();
      quote.runs = std::move(runs);
      pending_.nodes.emplace_back(std::move(quote));
    } else {
      pending_.nodes.push_back(make_paragraph_node(std::move(runs)));
    }
  }

  // Joins text to the last run when the formatting is the same, because one sentence can arrive in
  // several events: "a", the reference mdash and "b" end up as a single run. A "\n" run is never
  // added to, so a line break stays a run of its own.
  void append_text(std::string text) {
    // Text that is not bold leaves the flag unset instead of storing false.
    const std::optional<bool> bold = bold_ > 0 ? std::optional<bool>(true) : std::nullopt;
    const std::optional<bool> italic = italic_ > 0 ? std::optional<bool>(true) : std::nullopt;
    if (!runs_.empty() && runs_.back().bold == bold && runs_.back().italic == italic &&
        runs_.back().text != "\n") {
      runs_.back().text += text;
      return;
    }
    model::TextRun run = plain_run(std::move(text));
    run.bold = bold;
    run.italic = italic;
    runs_.push_back(std::move(run));
  }

  // An img names its file in src and an SVG image in href; matching by local name accepts
  // xlink:href as well. An element with neither is ignored and not counted as dropped.
  void picture(const XmlEvent& event) {
    auto source = archive::attribute_by_local_name(event, "src");
    if (!source) source = archive::attribute_by_local_name(event, "href");
    if (!source) return;
    // The address is relative to the page, not to the package document, so it is resolved against
    // the page being read.
    auto asset = import_epub_image(resolve_epub_href(document_path_, *source));
    if (!asset) {
      ++dropped_;
      return;
    }
    const auto alt = archive::attribute_by_local_name(event, "alt");
    model::ImageNode image = make_image_node(alt ? std::string_view(*alt) : std::string_view());
    image.asset_id = *asset;
    pending_.nodes.emplace_back(std::move(image));
  }

  // One asset per package entry, however often the book shows it.
  std::optional<std::string> import_epub_image(const std::string& path) {
    // Keyed by the resolved package path, so two pages that reach one file by different relative
    // addresses share its asset. Failures are not remembered: a broken picture shown twice is
    // tried twice and counted twice.
    if (auto known = image_ids_.find(path); known != image_ids_.end()) return known->second;
    auto media_type = image_media_type(path);
    if (!media_type) return std::nullopt;
    auto bytes = read_zip_entry(package_, path);
    if (!std::holds_alternative<std::string>(bytes)) return std::nullopt;
    auto staged = stage_picture(assets_, path, std::get<std::string>(bytes), std::move(*media_type));
    auto* asset = std::get_if<model::ImageAsset>(&staged);
    if (!asset) return std::nullopt;
    image_ids_[path] = asset->id;
    images_.push_back(std::move(*asset));
    return images_.back().id;
  }

  // Sorts the pending chapter by the first rule that fits: cover, back matter by mark or position,
  // the page's own role, then the words of the heading, and at last an ordinary chapter.
  void close_epub_chapter() {
    PendingEpubChapter chapter = std::move(pending_);
    // Moving from an optional leaves it holding a value, so the pending chapter is replaced
    // outright; otherwise a stale title or role could pass to the next one.
    pending_ = {};
    const bool titled = chapter.title && !chapter.title->empty();
    if (!titled && chapter.nodes.empty()) return;
    const auto is_image = [](const model::ContentNode& node) {
      return std::holds_alternative<model::ImageNode>(node);
    };
    const bool image_first = !chapter.nodes.empty() && is_image(chapter.nodes.front());
    // A marked cover page gives its first picture as the cover, replacing any found before, and
    // the rest of that page is not kept. A cover page that does not begin with a picture goes on
    // to the heading rules below.
    if (chapter.role == "cover" && image_first) {
      cover_ = std::get<model::ImageNode>(chapter.nodes.front()).asset_id;
      return;
    }
    // Only while no section exists, so a page of plates later in the book stays content. An
    // untitled chapter without nodes has already returned above, which makes front() valid here.
    if (chapter.role != "cover" && !titled && !cover_ && sections_.empty() &&
        std::all_of(chapter.nodes.begin(), chapter.nodes.end(), is_image)) {
      cover_ = std::get<model::ImageNode>(chapter.nodes.front()).asset_id;
      return;
    }
    const std::string title = chapter.title.value_or("");
    // A page the book marks as back matter (a colophon, an imprint at the end) stays at the back,
    // as does a copyright page or colophon after the chapters, whatever the page says it is.
    if ((back_matter_document_ || chapters_ > 0) && chapter.role != "cover" &&
        (chapter.role || front_matter_role_from_heading(title))) {
      // Remembers where the page will stand, as its final place depends on what follows. The index
      // is taken before the block is added: with 4 sections so far it is 4, the slot the block
      // then fills. A page the book itself marks as back matter is not remembered and so stays
      // back matter.
      if (!back_matter_document_)
        pages_after_a_chapter_.push_back(
            {sections_.size(), chapter.role ? *chapter.role : *front_matter_role_from_heading(title),
             chapter.title});
      model::BackMatterBlock back;
      back.id = persistence::new_uuid_v4();
      // The heading's words choose the role; the page's own role stands in only when there is no
      // title. In that case a role is present, because an empty title gives none to go by.
      back.role = back_matter_role_from_heading(title.empty() ? *chapter.role : title);
      if (!title.empty()) back.title = title;
      back.nodes = std::move(chapter.nodes);
      sections_.emplace_back(std::move(back));
      return;
    }
    if (chapter.role && chapter.role != "cover") {
      sections_.emplace_back(
          make_front_matter_section(*chapter.role, chapter.title, std::move(chapter.nodes)));
      return;
    }
    // A part holds no text of its own here, so any text on its page follows it as an untitled,
    // unnumbered chapter.
    if (is_part_heading(title)) {
      model::Part part;
      part.id = persistence::new_uuid_v4();
      part.title = title;
      part.part_number = ++parts_;
      sections_.emplace_back(std::move(part));
      if (!chapter.nodes.empty()) {
        model::Chapter body;
        body.id = persistence::new_uuid_v4();
        body.numbered = false;
        body.nodes = std::move(chapter.nodes);
        sections_.emplace_back(std::move(body));
      }
    } else if (is_back_matter_heading(title)) {
      model::BackMatterBlock back;
      back.id = persistence::new_uuid_v4();
      back.role = back_matter_role_from_heading(title);
      back.title = title;
      back.nodes = std::move(chapter.nodes);
      sections_.emplace_back(std::move(back));
    } else if (auto role = front_matter_role_from_heading(title)) {
      sections_.emplace_back(make_front_matter_section(*role, chapter.title, std::move(chapter.nodes)));
    } else {
      model::Chapter body;
      body.id = persistence::new_uuid_v4();
      body.title = title;
      // An unnumbered title does not advance the counter, so an unnumbered opening followed by
      // "One" and "Two" gives no number, 1 and 2. The same counter decides what comes after the
      // chapters, so unnumbered openings alone do not send a later page to the back.
      if (is_unnumbered_chapter_title(title))
        body.numbered = false;
      else
        body.chapter_number = ++chapters_;
      body.nodes = std::move(chapter.nodes);
      sections_.emplace_back(std::move(body));
    }
  }

  // A page with a front-matter role after a chapter is back matter only when no chapter or part
  // follows it; one between chapters (a second part's epigraph) is front matter where it stands.
  void keep_pages_between_chapters_in_front_matter() {
    for (auto& page : pages_after_a_chapter_) {
      const bool chapter_follows = std::any_of(
          sections_.begin() + static_cast<std::ptrdiff_t>(page.at) + 1, sections_.end(), [](const auto& s) {
            return std::holds_alternative<model::Chapter>(s) || std::holds_alternative<model::Part>(s);
          });
      if (!chapter_follows) continue;
      auto& back = std::get<model::BackMatterBlock>(sections_[page.at]);
      // The new block is built from the old one's nodes before the assignment replaces the old
      // block, so the reference is not used after that.
      sections_[page.at] = make_front_matter_section(page.role, page.title, std::move(back.nodes));
    }
    pages_after_a_chapter_.clear();
  }

  // What is needed to remake the page as front matter. The role is kept here because the
  // back-matter block holds only a role from the back-matter set.
  struct PageAfterAChapter {
    std::size_t at = 0;  // in `sections_`
    std::string role;
    std::optional<std::string> title;
  };

  archive::ZipArchive package_;
  std::filesystem::path assets_;
  // Only added to at the end while pages are read, which keeps the indexes in
  // pages_after_a_chapter_ valid.
  std::vector<model::Section> sections_;
  std::vector<PageAfterAChapter> pages_after_a_chapter_;
  std::vector<model::ImageAsset> images_;
  std::map<std::string, std::string> image_ids_;
  // The id of an asset in images_, not a path.
  std::optional<std::string> cover_;
  std::uint32_t dropped_ = 0;  // pictures the book shows that could not be brought in
  // chapters_ counts numbered chapters only and runs on across parts.
  std::uint32_t chapters_ = 0, parts_ = 0;

  // From here down the state belongs to the page being read and is reset by read_document.
  std::string document_path_;
  std::string heading_element_;
  bool back_matter_document_ = false;
  PendingEpubChapter pending_;
  std::uint32_t bold_ = 0, italic_ = 0, quote_ = 0, skip_ = 0;
  // The element name of the open block, needed to recognise its end tag; unset between blocks.
  std::optional<std::string> block_;
  std::vector<model::TextRun> runs_;
  std::optional<OpenList> list_;
};

// The manifest maps item ids to resolved package paths, while the spine holds ids in reading
// order. The two are joined only once the whole document has been read.
struct Package {
  std::string title, creator, description;
  std::optional<std::string> language;
  std::map<std::string, domain::EpubManifestItem> manifest;
  std::vector<std::string> spine;
  // The cover the package names: an item with the "cover-image" property (EPUB 3), else the
  // item a `<meta name="cover">` points at (EPUB 2).
  std::optional<std::string> cover_item_path, cover_meta_id;

  // The id is looked up after reading, not when the meta is met, because the metadata comes before
  // the manifest it points into. An id the manifest lacks gives no cover.
  std::optional<std::string> declared_cover() const {
    if (cover_item_path) return cover_item_path;
    if (!cover_meta_id) return std::nullopt;
    const auto item = manifest.find(*cover_meta_id);
    if (item == manifest.end()) return std::nullopt;
    return item->second.path;
  }
};

// Metadata is matched by local name, so dc:title is read as title. The first title, creator and
// description with text win, and later ones are passed over; a second creator is not joined to the
// first.
Package read_package_document(std::string_view opf, const std::string& opf_path) {
  Package package;
  // Says which field the text events now belong to. It is set by a start tag and cleared by the
  // next end tag.
  enum class Gathering { None, Title, Creator, Language, Description } gathering = Gathering::None;
  (void)archive::read_xml_events(
      opf,
      [&](const XmlEvent& event) {
        const std::string_view name = archive::local_name(event.name);
        if (event.kind == XmlEventKind::StartElement) {
          // A cover's `<meta>` means the same written with an end tag (`…></meta>`).
          const bool cover_meta =
              name == "meta" && archive::attribute_by_local_name(event, "name") == "cover";
          if (event.self_closing || cover_meta) {
            if (name == "itemref") {
              auto idref = archive::attribute_by_local_name(event, "idref");
              // Items marked linear="no" lie outside the main reading order and are left out. A
              // missing attribute counts as linear.
              if (idref && archive::attribute_by_local_name(event, "linear") != "no")
                package.spine.push_back(*idref);
            } else if (name == "item") {
              auto id = archive::attribute_by_local_name(event, "id");
              auto href = archive::attribute_by_local_name(event, "href");
              if (id && href) {
                const auto properties = archive::attribute_by_local_name(event, "properties").value_or("");
                package.manifest[*id] = domain::EpubManifestItem{resolve_epub_href(opf_path, *href),
                                                                 has_token(properties, "nav")};
                // The first item with the property wins; a later one does not replace it.
                if (!package.cover_item_path && has_token(properties, "cover-image"))
                  package.cover_item_path = package.manifest[*id].path;
              }
            } else if (name == "meta" && !package.cover_meta_id &&
                       archive::attribute_by_local_name(event, "name") == "cover") {
              package.cover_meta_id = archive::attribute_by_local_name(event, "content");
            }
          } else if (name == "title" && package.title.empty()) {
            gathering = Gathering::Title;
          } else if (name == "creator" && package.creator.empty()) {
            gathering = Gathering::Creator;
          } else if (name == "language" && !package.language) {
            gathering = Gathering::Language;
          } else if (name == "description" && package.description.empty()) {
            gathering = Gathering::Description;
          }
        } else if (event.kind == XmlEventKind::EndElement) {
          if (!event.self_closing) gathering = Gathering::None;
        } else if (gathering != Gathering::None) {
          // Text is added piece by piece, since a title with a named dash in it arrives as text, a
          // reference and more text. White space is trimmed only after the whole document is read,
          // so the spaces between pieces survive.
          auto text = xml_event_text(event);
          if (!text) return XmlNext::Continue;
          if (gathering == Gathering::Title)
            package.title += *text;
          else if (gathering == Gathering::Creator)
            package.creator += *text;
          else if (gathering == Gathering::Description)
            package.description += *text;
          else
            package.language = trimmed(*text);
        }
        return XmlNext::Continue;
      },
      archive::lenient_part_options());
  package.title = trimmed(package.title);
  package.creator = trimmed(package.creator);
  package.description = collapse_white_space(package.description);
  return package;
}

}  // namespace

// The archive's own conversion comes first, and the table is asked only for references it gives no
// text for. A name outside the table gives nothing, and the callers here then leave it out and
// read on.
std::optional<std::string> xml_event_text(const XmlEvent& event) {
  if (auto text = archive::xml_text_to_string(event)) return text;
  if (event.kind != XmlEventKind::EntityReference) return std::nullopt;
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"shy", "\u00AD"},   {"nbsp", "\u00A0"},  {"copy", "\u00A9"},  {"mdash", "\u2014"},
      {"ndash", "\u2013"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"}, {"ldquo", "\u201C"},
      {"rdquo", "\u201D"}, {"hellip", "\u2026"}};
  for (const auto& [name, text] : kNamed)
    if (event.name == name) return std::string(text);
  return std::nullopt;
}

// For base "OEBPS/text/ch1.xhtml" and href "../images/a%20b.png#x", the target is "../images/a
// b.png"; the base's folder gives OEBPS and text, ".." removes text, and the result is
// "OEBPS/images/a b.png".
std::string resolve_epub_href(std::string_view base, std::string_view href) {
  std::string target(href.substr(0, href.find('#')));
  for (std::size_t at = target.find("%20"); at != std::string::npos; at = target.find("%20", at + 1))
    target.replace(at, 3, " ");
  std::vector<std::string> segments;
  const auto split = [](std::string_view text, const auto& each) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('/', start);
      each(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) return;
      start = end + 1;
    }
  };
  // The base's last segment is its file name and is cut off. A base without a slash lies at the
  // package root and adds no segments.
  if (const auto slash = base.rfind('/'); slash != std::string_view::npos)
    split(base.substr(0, slash), [&](std::string_view segment) { segments.emplace_back(segment); });
  split(target, [&](std::string_view segment) {
    if (segment.empty() || segment == ".") return;
    if (segment == "..") {
      // At the root there is nothing left to remove, so a surplus ".." is ignored: "../../a.png"
      // from "x/y.xhtml" gives "a.png".
      if (!segments.empty()) segments.pop_back();
    } else {
      segments.emplace_back(segment);
    }
  });
  std::string out;
  for (const auto& segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

ImportResult<model::Book> import_epub(const std::filesystem::path& source,
                                      const std::filesystem::path& staging, const ImportProgress& progress,
                                      std::uint32_t* pictures_dropped) {
  report(progress, "reading", 0);
  // A file that cannot be opened is a reading failure; only one that holds no package is not this format.
  auto opened = open_package(source);
  if (auto* failure = std::get_if<ImportError>(&opened)) return *failure;
  archive::ZipArchive package = std::move(std::get<archive::ZipArchive>(opened));

  auto container = read_zip_entry(package, "META-INF/container.xml");
  if (auto* failure = std::get_if<ImportError>(&container)) return *failure;
  std::optional<std::string> package_path;
  (void)archive::read_xml_events(
      json::replace_invalid_utf8(std::get<std::string>(container)), [&](const XmlEvent& event) {
        if (event.kind != XmlEventKind::StartElement || archive::local_name(event.name) != "rootfile")
          return XmlNext::Continue;
        // The first rootfile decides, and reading stops there; a package listing several
        // renditions is imported from that one.
        package_path = archive::attribute_by_local_name(event, "full-path");
        return XmlNext::Stop;
      });
  if (!package_path) return ImportError{ImportError::Kind::Failed, "content.xml: no package document"};
  auto opf = read_zip_entry(package, *package_path);
  if (auto* failure = std::get_if<ImportError>(&opf)) return *failure;
  Package metadata =
      read_package_document(json::replace_invalid_utf8(std::get<std::string>(opf)), *package_path);

  const std::vector<std::string> reading_order =
      domain::spine_document_paths(metadata.spine, metadata.manifest);
  report(progress, "parsing", 1);
  const std::filesystem::path assets = staging / "assets";
  std::error_code error;
  // An existing folder is not an error here, so a staging folder that already has its assets
  // folder is accepted.
  std::filesystem::create_directories(assets, error);
  if (error) return ImportError{ImportError::Kind::Io, error.message()};

  // The package is moved into the import, so the container and the package document must have been
  // read from it before this point.
  EpubImportState import(std::move(package), assets);
  for (const auto& path : reading_order) import.read_document(path);
  import.take_declared_cover(metadata.declared_cover());
  // Read after the declared cover was tried, because that step can add to the count.
  if (pictures_dropped) *pictures_dropped = import.dropped();

  report(progress, "building", 4);
  std::string title = metadata.title;
  // The title falls back from the package's own to the file name, then to a fixed one, so the book
  // is not left untitled.
  if (title.empty()) title = title_from_filename(source_file_stem(source));
  if (title.empty()) title = "Imported Book";
  return import.finish(std::move(title), metadata.creator, metadata.language, metadata.description);
}

}  // namespace sorvel::importers
