/*
 * Reads the styles first, then walks the body against them, then hands the collected pieces to the
 * assembly shared with the DOCX import. Styles from styles.xml and content.xml go into one
 * OdtStyleSheet, which must be complete before the body is read, because each paragraph and span
 * resolves its style the moment it opens. BodyReader receives the XML events in document order and
 * keeps what is open (paragraph, spans, link, lists, table, note) as state, moving finished
 * paragraphs and tables into an OdtBody. The body only names its pictures; they are copied out of
 * the package afterwards, and import_odt ends by moving blocks, notes, pictures and list formats
 * into DocumentParts.
 */
#include "src/import/formats/odt_importer.hpp"

#include <array>
#include <charconv>
#include <map>
#include <set>

#include "model/story/utf.hpp"
#include "src/archive/xml_events.hpp"
#include "src/import/docx_importer/manuscript_assembly.hpp"
#include "src/persistence/files/folder_walks.hpp"

namespace sorvel::importers {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;

// bold, italic, underline, strikethrough, small capitals, superscript, subscript
using Marks = std::array<std::optional<bool>, 7>;

// One style as the file writes it, before its parents are consulted. An empty optional means the
// style says nothing, so a parent's value can show through; a stored false is a real answer and
// hides the parent's true.
struct OdtStyle {
  std::optional<std::string> parent;
  std::optional<std::string> alignment;
  bool break_before_page = false;
  bool drop_cap = false;
  Marks marks;
};

// Styles are keyed by name alone, and a definition read later replaces an earlier one of the same
// name.
struct OdtStyleSheet {
  std::map<std::string, OdtStyle> styles;
  std::map<std::string, std::map<std::uint32_t, bool>> list_styles;  // level -> numbered
};

// The whole text must be a number: "12" and "+12" give 12, while "", "-1", "12pt" and a value past
// 64 bits give none. The plus is removed by hand because from_chars does not accept one.
std::optional<std::uint64_t> unsigned_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "super …", "sub …" or "-33% …", or a raising percentage first ("33% 58%").
void apply_text_position(std::string_view position, Marks& marks) {
  if (position.rfind("super", 0) == 0) {
    marks[5] = true;
  } else if (position.rfind("sub", 0) == 0 || position.rfind("-", 0) == 0) {
    marks[6] = true;
  } else {
    // Finds the byte length of the first word, stepping by whole characters so that a multi-byte
    // one is not split. For "33% 58%" it stops at 3, and the number tested is 33.
    std::size_t at = 0;
    while (at < position.size()) {
      std::size_t next = at;
      if (model::utf::is_white_space(model::utf::next(position, next))) break;
      at = next;
    }
    std::string_view number_text = position.substr(0, at);
    if (number_text.size() < 2 || number_text.back() != '%') return;
    number_text.remove_suffix(1);
    if (number_text.front() == '+') number_text.remove_prefix(1);
    double number = 0;
    const auto [end, error] =
        std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
    // Only a fully parsed number above zero raises the text; "0% 100%" sets nothing.
    if (error == std::errc() && end == number_text.data() + number_text.size() && number > 0) marks[5] = true;
  }
}

// Adds one part's styles to the sheet, so it can be called once for each part. Property elements
// carry no style name of their own; they belong to whichever style is pending when they arrive.
void read_odt_styles(std::string_view xml, OdtStyleSheet& sheet) {
  std::optional<std::pair<std::string, OdtStyle>> pending;
  std::optional<std::string> list_style;
  // Stores the pending style, if there is one, and clears it, so a repeated call does nothing.
  auto finish = [&] {
    if (pending) sheet.styles[pending->first] = std::move(pending->second);
    pending.reset();
  };
  (void)archive::read_xml_events(xml, [&](const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    auto attribute = [&](std::string_view key) { return archive::attribute_by_local_name(e, key); };
    if (e.kind == XmlEventKind::EndElement) {
      if (name == "list-style") list_style.reset();
      if (name == "style") finish();
      return XmlNext::Continue;
    }
    if (e.kind != XmlEventKind::StartElement) return XmlNext::Continue;
    if (name == "style") {
      finish();
      if (auto style_name = attribute("name")) {
        OdtStyle style;
        style.parent = attribute("parent-style-name");
        pending.emplace(*style_name, std::move(style));
      }
    } else if (name == "drop-cap" && pending) {
      // A drop cap needs at least two lines; a missing or unreadable count is taken as 0 and gives
      // none.
      if (auto lines = attribute("lines"); lines && unsigned_value(*lines).value_or(0) > 1)
        pending->second.drop_cap = true;
    } else if (name == "list-style") {
      list_style = attribute("name");
    } else if (name == "text-properties" && pending) {
      Marks& marks = pending->second.marks;
      // Weights may be words or numbers: "bold" and "700" give true, "400" gives false, and
      // "normal" is no number, counts as 0 and so also gives an explicit false that overrides a
      // bold parent.
      if (auto weight = attribute("font-weight"))
        marks[0] = *weight == "bold" || unsigned_value(*weight).value_or(0) >= 600;
      if (auto style = attribute("font-style")) marks[1] = *style == "italic" || *style == "oblique";
      if (auto underline = attribute("text-underline-style")) marks[2] = *underline != "none";
      if (auto strike = attribute("text-line-through-style")) marks[3] = *strike != "none";
      if (auto variant = attribute("font-variant")) marks[4] = *variant == "small-caps";
      if (auto position = attribute("text-position")) apply_text_position(model::utf::trim(*position), marks);
    } else if (name == "paragraph-properties" && pending) {
      // Alignment is stored in the DOCX vocabulary, where justified text is "both". Any value not
      // named here, such as "start", becomes "left".
      if (auto align = attribute("text-align"))
        pending->second.alignment = *align == "end" || *align == "right" ? "right"
                                    : *align == "center"                 ? "center"
                                    : *align == "justify"                ? "both"
                                                                         : "left";
      if (attribute("break-before") == "page") pending->second.break_before_page = true;
    } else if ((name == "list-level-style-number" || name == "list-level-style-bullet") && list_style) {
      // Levels count from 1 in the file and from 0 in the sheet: "3" is stored as 2, and a missing
      // level counts as 1 and is stored as 0. A written "0" stays 0, since subtracting from it
      // would wrap around to a huge number.
      const std::uint64_t level = unsigned_value(attribute("level").value_or("")).value_or(1);
      sheet.list_styles[*list_style][static_cast<std::uint32_t>(level == 0 ? 0 : level - 1)] =
          name == "list-level-style-number";
    }
    return XmlNext::Continue;
  });
  // Keeps a style that was still open when the events ended. The reader's result is ignored above,
  // so the styles gathered before an error remain in use.
  finish();
}

// The resolved paragraph or span style: the nearest value along the parent chain (8 at most).
OdtStyle odt_style_chain(const OdtStyleSheet& sheet, const std::optional<std::string>& name) {
  OdtStyle resolved;
  std::optional<std::string> at = name;
  // The depth limit also ends the walk when styles name each other as parents in a circle. An
  // unknown name ends it too, leaving what was found so far.
  for (int depth = 0; depth < 8 && at; ++depth) {
    auto found = sheet.styles.find(*at);
    if (found == sheet.styles.end()) break;
    const OdtStyle& style = found->second;
    if (!resolved.alignment) resolved.alignment = style.alignment;
    // These two flags have no "not set" state, so one style in the chain that sets them is enough,
    // and a child cannot switch them off.
    resolved.break_before_page = resolved.break_before_page || style.break_before_page;
    resolved.drop_cap = resolved.drop_cap || style.drop_cap;
    // The walk goes from child to ancestor, so a mark is filled only while still empty. A child
    // with bold false under a parent with bold true resolves to false.
    for (std::size_t i = 0; i < resolved.marks.size(); ++i)
      if (!resolved.marks[i]) resolved.marks[i] = style.marks[i];
    at = style.parent;
  }
  return resolved;
}

struct OdtBody {
  std::vector<ImportedBlock> blocks;
  // Package paths in order of first appearance, each listed once.
  std::vector<std::string> pictures;
  NoteMap footnotes, endnotes;
  std::optional<std::string> refusal;  // the XML reader refused the document as hostile
};

// Turns start tags, end tags and text into blocks. Self-closing elements are dealt with entirely
// in start(), and end() ignores them, so an element that needs finishing must be finished there
// when it has no content. The style sheet is held by reference and must outlive the reader.
struct BodyReader {
  explicit BodyReader(const OdtStyleSheet& styles) : sheet(styles) {}
  const OdtStyleSheet& sheet;
  OdtBody body;
  bool in_text = false;
  // How many elements are open within a skipped one, itself included; 0 means that nothing is
  // being skipped.
  int skip_depth = 0;
  std::optional<ImportedParagraph> paragraph;
  // The marks of the open paragraph's own style. Those of the open spans lie above it in `spans`,
  // outermost first.
  Marks base;
  std::vector<Marks> spans;
  std::optional<std::string> link;
  // Text gathered under one set of marks and one link. It is created by the first append() and
  // must be closed before the spans or the link change.
  std::optional<ImportedRun> run;
  // The style name of each open list, outermost first, so the size gives the nesting level. An
  // empty name means that no style is known.
  std::vector<std::string> lists;
  std::uint64_t space_budget = 16 * 1024 * 1024;
  // Notes: what the note interrupted, and where its paragraphs go.
  struct Aside {
    std::optional<ImportedParagraph> paragraph;
    Marks base;
    std::vector<Marks> spans;
    std::optional<std::string> link;
    std::string id;
    bool endnote = false;
    std::vector<ImportedParagraph> paragraphs;
  };
  std::optional<Aside> note;
  // Counts nested tables, but only the outermost one builds rows and cells. Paragraphs of an inner
  // table go into the outer cell that holds it.
  int table_depth = 0;
  bool header_rows = false;
  std::optional<ImportedTable> table;
  std::optional<ImportedTableRow> row;
  std::optional<ImportedCell> cell;

  // Drops a run without text unless it refers to a note, since a reference run is empty by nature.
  void close_run() {
    if (run && paragraph && (!run->text.empty() || run->footnote_id || run->endnote_id))
      paragraph->runs.push_back(std::move(*run));
    run.reset();
  }

  // Text outside a paragraph is dropped. Marks and link are fixed when the run is created, and
  // later text only extends it.
  void append(std::string_view text) {
    if (!paragraph) return;
    if (!run) {
      run.emplace();
      run->link_target = link;
      // Lays the spans over the paragraph's marks from the outside in, each overriding only what
      // it states: in an italic paragraph, a span with italic false gives upright text, and a bold
      // span inside that stays upright.
      Marks marks = base;
      for (const auto& span : spans)
        for (std::size_t i = 0; i < marks.size(); ++i)
          if (span[i]) marks[i] = span[i];
      run->bold = marks[0].value_or(false);
      run->italic = marks[1].value_or(false);
      run->underline = marks[2].value_or(false);
      run->strikethrough = marks[3].value_or(false);
      run->small_caps = marks[4].value_or(false);
      run->superscript = marks[5].value_or(false);
      run->subscript = marks[6].value_or(false);
    }
    run->text += text;
  }

  // A paragraph that starts inside an open one (a caption in a frame) replaces it; the run still
  // open is not closed, so its text carries on into the new paragraph.
  void open_paragraph(const XmlEvent& e, bool heading) {
    const auto style = odt_style_chain(sheet, archive::attribute_by_local_name(e, "style-name"));
    paragraph.emplace();
    paragraph->alignment = style.alignment;
    paragraph->drop_cap = style.drop_cap;
    paragraph->page_break_before = style.break_before_page;
    if (heading) {
      // An outline level of 2 gives "Heading2"; a missing or unreadable level gives "Heading1".
      const auto level = unsigned_value(archive::attribute_by_local_name(e, "outline-level").value_or(""));
      paragraph->style_id = "Heading" + std::to_string(level.value_or(1));
    }
    base = style.marks;
    spans.clear();
  }

  // Sends the paragraph to the innermost place that can take it. The note is tested before the
  // table, so a footnote set inside a cell collects its own paragraphs instead of adding them to
  // the cell. A paragraph within a table but outside its cells is dropped.
  void finish_paragraph() {
    close_run();
    if (!paragraph) return;
    if (note) {
      note->paragraphs.push_back(std::move(*paragraph));
    } else if (table_depth > 0) {
      if (cell) add_paragraph_to_cell(*paragraph, *cell);
    } else {
      // The level is the number of enclosing lists, so a paragraph in two nested lists gets level
      // 1. Without a known list style it stays an ordinary paragraph.
      if (!lists.empty() && !lists.back().empty())
        paragraph->list_ref = ListReference{lists.back(), static_cast<std::uint32_t>(lists.size() - 1)};
      body.blocks.emplace_back(std::move(*paragraph));
    }
    paragraph.reset();
    base = Marks{};
    spans.clear();
  }

  void start(const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    // Everything ahead of the body's `text` element is passed over, so only the body yields
    // blocks.
    if (!in_text) {
      if (name == "text" && !e.self_closing) in_text = true;
      return;
    }
    static const std::set<std::string_view> kSkipped = {
        "annotation",       "bibliography",       "note-citation",     "tracked-changes",
        "table-of-content", "illustration-index", "alphabetical-index"};
    // Self-closing children are not counted, because end() does not count them down either.
    if (skip_depth > 0) {
      if (!e.self_closing) ++skip_depth;
      return;
    }
    if (kSkipped.count(name)) {
      if (!e.self_closing) skip_depth = 1;
      return;
    }
    auto attribute = [&](std::string_view key) { return archive::attribute_by_local_name(e, key); };
    if (name == "p" || name == "h") {
      open_paragraph(e, name == "h");
      // An empty paragraph written as a single tag gets no further handling in end(), so it is
      // finished here and kept as a blank one.
      if (e.self_closing) finish_paragraph();
    } else if (name == "span" && !e.self_closing) {
      // The text so far keeps the old marks; the next append() starts a run with the new ones.
      close_run();
      spans.push_back(odt_style_chain(sheet, attribute("style-name")).marks);
    } else if (name == "a" && !e.self_closing) {
      close_run();
      link = attribute("href");
    } else if (name == "s" && paragraph) {
      // Runs of spaces are real text, but a few bytes of XML must not become gigabytes of it:
      // the document's space budget bounds them all.
      const auto count = unsigned_value(attribute("c").value_or("")).value_or(1);
      // With 10 spaces of budget left, a count of 50 adds 10, and later space elements add none.
      const auto allowed = std::min<std::uint64_t>(count, space_budget);
      space_budget -= allowed;
      if (allowed > 0) append(std::string(allowed, ' '));
    } else if ((name == "tab" || name == "line-break") && paragraph) {
      // A tab or line break becomes one space, which keeps the words on either side apart.
      append(" ");
    } else if (name == "image") {
      auto given = attribute("href");
      if (!given) return;
      // An empty reference is still the paragraph's picture (so the paragraph is not blank);
      // having no media type, it is never extracted.
      std::string href = std::move(*given);
      while (href.rfind("./", 0) == 0) href.erase(0, 2);
      // A reference with a scheme points outside the package, so there is no entry to extract.
      if (href.find("://") != std::string::npos) return;
      // The paragraph records each use of a picture, while the body lists the path once, so a
      // repeated picture is written once.
      if (paragraph) paragraph->image_refs.push_back(href);
      if (std::find(body.pictures.begin(), body.pictures.end(), href) == body.pictures.end())
        body.pictures.push_back(href);
    } else if (name == "list" && !e.self_closing) {
      auto style = attribute("style-name");
      // A list without a style name takes that of the list around it; an outermost one gets the
      // empty name.
      lists.push_back(style ? *style : lists.empty() ? "" : lists.back());
    } else if (name == "note" && !e.self_closing && !note) {
      Aside aside;
      // A note without an id is numbered by the notes finished so far: after two footnotes and one
      // endnote it becomes "odt-note-3".
      aside.id = attribute("id").value_or("odt-note-" +
                                          std::to_string(body.footnotes.size() + body.endnotes.size()));
      aside.endnote = attribute("note-class") == "endnote";
      // The text before the note must be stored first, or the reference would come ahead of it.
      close_run();
      if (paragraph) {
        ImportedRun reference;
        (aside.endnote ? reference.endnote_id : reference.footnote_id) = aside.id;
        paragraph->runs.push_back(std::move(reference));
      }
      // Sets the interrupted paragraph aside with its formatting, so that the note's own
      // paragraphs do not replace it. The explicit resets below are needed because an optional
      // that was moved from still counts as holding a value.
      aside.paragraph = std::move(paragraph);
      aside.base = base;
      aside.spans = std::move(spans);
      aside.link = std::move(link);
      paragraph.reset();
      base = Marks{};
      spans.clear();
      link.reset();
      note = std::move(aside);
    } else if (name == "table" && !e.self_closing) {
      if (table_depth++ == 0) table.emplace();
    } else if (table_depth == 1 && name == "table-header-rows" && !e.self_closing) {
      header_rows = true;
    } else if (table_depth == 1 && name == "table-row" && !e.self_closing) {
      row.emplace();
      row->header_row = header_rows;
    } else if (table_depth == 1 && name == "table-cell") {
      // An empty cell is still added, so that the cells after it keep their column.
      if (e.self_closing) {
        if (row) row->cells.emplace_back();
      } else {
        cell.emplace();
      }
    }
  }

  // Returns false only at the end of the body's text, which tells the caller to stop reading.
  bool end(const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    if (!in_text || e.self_closing) return true;
    if (skip_depth > 0) {
      --skip_depth;
      return true;
    }
    if (name == "text") return false;
    if (name == "p" || name == "h") {
      finish_paragraph();
    } else if (name == "span") {
      close_run();
      if (!spans.empty()) spans.pop_back();
    } else if (name == "a") {
      close_run();
      link.reset();
    } else if (name == "list") {
      if (!lists.empty()) lists.pop_back();
    } else if (name == "note" && note) {
      // Must run while `note` is still set, so that a paragraph left open lands in the note and
      // not in the body.
      finish_paragraph();
      auto& map = note->endnote ? body.endnotes : body.footnotes;
      map[note->id] = std::move(note->paragraphs);
      // Takes up the interrupted paragraph where it stopped; the text after the note begins a new
      // run with the restored marks and link.
      paragraph = std::move(note->paragraph);
      base = note->base;
      spans = std::move(note->spans);
      link = std::move(note->link);
      note.reset();
    } else if (name == "table") {
      if (--table_depth == 0) {
        if (table) body.blocks.emplace_back(std::move(*table));
        table.reset();
      }
      if (table_depth < 0) table_depth = 0;
    } else if (table_depth == 1 && name == "table-header-rows") {
      header_rows = false;
    } else if (table_depth == 1 && name == "table-row") {
      if (row && table) table->rows.push_back(std::move(*row));
      row.reset();
    } else if (table_depth == 1 && name == "table-cell") {
      if (cell && row) row->cells.push_back(std::move(*cell));
      cell.reset();
    }
    return true;
  }
};

OdtBody read_odt_body(std::string_view xml, const OdtStyleSheet& sheet) {
  BodyReader reader(sheet);
  bool refused = false;
  const auto options = archive::lenient_part_options(&refused);
  auto read = archive::read_xml_events(
      xml,
      [&](const XmlEvent& e) {
        if (e.kind == XmlEventKind::StartElement) {
          reader.start(e);
        } else if (e.kind == XmlEventKind::EndElement) {
          if (!reader.end(e)) return XmlNext::Stop;
        } else if (reader.in_text && reader.skip_depth == 0 && reader.paragraph) {
          if (auto text = archive::xml_text_to_string(e); text && !text->empty()) reader.append(*text);
        }
        return XmlNext::Continue;
      },
      options);
  // Only a refusal is reported to the caller. After any other reading error the import goes on
  // with the blocks finished before it.
  if (refused) reader.body.refusal = read.error();
  return std::move(reader.body);
}

// The numbering tables of the assembly: a list style serves as both numbering ids, and each
// level it defines is "decimal" or "bullet".
DocxNumbering odt_list_formats(const OdtStyleSheet& sheet) {
  DocxNumbering numbering;
  for (const auto& [name, levels] : sheet.list_styles) {
    numbering.instances[name] = name;
    // Levels here count from 0, as they do in the list references that finish_paragraph() sets, so
    // the two can be matched by name and level.
    for (const auto& [level, numbered] : levels)
      numbering.level_formats[{name, level}] = numbered ? "decimal" : "bullet";
  }
  return numbering;
}

// Every picture the body refers to, written into the assets folder once, keyed by its path.
ImportResult<PictureMap> extract_odt_pictures(archive::ZipArchive& package,
                                              const std::vector<std::string>& paths,
                                              const std::filesystem::path& assets) {
  PictureMap pictures;
  for (const auto& path : paths) {
    auto staged = stage_package_picture(package, path, assets);
    // One picture that cannot be read or written fails the whole import. A path whose name is no
    // picture's is simply left out of the map.
    if (auto* failure = std::get_if<ImportError>(&staged)) return std::move(*failure);
    if (auto& picture = std::get<std::optional<model::ImageAsset>>(staged))
      pictures[path] = std::move(*picture);
  }
  return pictures;
}

}  // namespace

ImportResult<model::Book> import_odt(const std::filesystem::path& source,
                                     const std::filesystem::path& staging, ChapterSplit split,
                                     const ImportProgress& progress) {
  report(progress, "reading", 0);
  auto opened = open_package(source);
  if (auto* failed = std::get_if<ImportError>(&opened)) return std::move(*failed);
  // Points into `opened`, which must therefore stay alive and unmoved while parts are read through
  // it.
  auto* package = &std::get<archive::ZipArchive>(opened);
  OdtStyleSheet sheet;
  // styles.xml is optional, and a failure to read it is passed over; without content.xml the
  // import ends with the error.
  if (auto styles = read_zip_entry(*package, "styles.xml"); std::holds_alternative<std::string>(styles))
    read_odt_styles(std::get<std::string>(styles), sheet);
  auto content = read_zip_entry(*package, "content.xml");
  if (auto* failure = std::get_if<ImportError>(&content)) return *failure;
  const std::string& xml = std::get<std::string>(content);
  // Read second, so a style defined in content.xml wins over one of the same name in styles.xml,
  // and its styles can name parents defined there.
  read_odt_styles(xml, sheet);

  report(progress, "parsing", 1);
  OdtBody body = read_odt_body(xml, sheet);
  if (body.refusal) return ImportError{ImportError::Kind::Xml, *body.refusal};

  report(progress, "notes", 2);
  const auto assets = staging / "assets";
  // The folder must exist before extract_odt_pictures() writes into it.
  if (auto made = persistence::make_folders(assets); !made)
    return ImportError{ImportError::Kind::Io, made.error()};

  // The pictures are read from the file opened again, as the text was read from the first opening.
  auto reopened = open_package(source);
  if (auto* failed = std::get_if<ImportError>(&reopened)) return std::move(*failed);
  report(progress, "images", 3);
  DocumentParts parts;
  auto pictures = extract_odt_pictures(std::get<archive::ZipArchive>(reopened), body.pictures, assets);
  if (auto* failure = std::get_if<ImportError>(&pictures)) return *failure;
  parts.pictures = std::move(std::get<PictureMap>(pictures));

  report(progress, "building", 4);
  parts.blocks = std::move(body.blocks);
  parts.footnotes = std::move(body.footnotes);
  parts.endnotes = std::move(body.endnotes);
  parts.numbering = odt_list_formats(sheet);
  // The metadata is optional as well; if it cannot be read, the properties keep their defaults.
  if (auto meta = read_zip_entry(std::get<archive::ZipArchive>(reopened), "meta.xml");
      std::holds_alternative<std::string>(meta))
    parts.properties = read_document_properties(std::get<std::string>(meta));
  return assemble_imported_document(std::move(parts), source, split);
}

}  // namespace sorvel::importers
