/*
 * Reads the body and the notes of a DOCX document from a stream of XML events into paragraphs,
 * runs and tables. The body goes through a BodyReader, which opens an item at its start tag, fills
 * it from the tags and text that follow and hands it to its parent at the end tag. Notes use a
 * smaller loop of their own, sharing the run marks and the counting of tracked changes. Element
 * and attribute names are compared without their prefix, except for the move tags. State that
 * reaches beyond one element, such as an open field or a waiting page break, is kept in members
 * between events.
 */
#include "src/import/docx_importer/docx_body_reader.hpp"

#include <charconv>

#include "src/archive/xml_events.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;

// An element without the attribute counts as on, so a bare bold tag means bold.
bool on_off(const XmlEvent& e) { return on_off_value(archive::attribute_by_local_name(e, "val")); }

// Accepts the whole text or nothing: "+12" gives 12, while "12pt", "-3", an empty text and a
// number too large for 32 bits give no value. The plus is removed by hand because from_chars
// rejects it.
std::optional<std::uint32_t> parse_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Also needs the whole text to be a number. A minus is accepted, a leading plus is not.
std::optional<std::int64_t> parse_signed(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Blank after trimming Unicode white space, as a table cell judges its runs.
bool is_blank(std::string_view text) { return trimmed(text).empty(); }

std::optional<std::string> six_hex_color(const XmlEvent& e) {
  const auto value = archive::attribute_by_local_name(e, "val");
  // The length test also turns away the word "auto", which then leaves the run without a color.
  if (!value || value->size() != 6) return std::nullopt;
  for (char c : *value)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return hex_color(*value);
}

// The run marks both the body and the notes read.
bool apply_run_mark(std::string_view name, const XmlEvent& e, ImportedRun& run) {
  if (name == "b")
    run.bold = on_off(e);
  else if (name == "i")
    run.italic = on_off(e);
  else if (name == "strike" || name == "dstrike")
    run.strikethrough = on_off(e);
  else if (name == "smallCaps")
    run.small_caps = on_off(e);
  else if (name == "u") {
    // A missing value means no underline here, unlike the on/off marks, where it means on.
    const auto value = archive::attribute_by_local_name(e, "val");
    run.underline = value && *value != "none";
  } else if (name == "vertAlign") {
    const auto value = archive::attribute_by_local_name(e, "val");
    // Other values, such as "baseline", leave both flags as they are.
    if (value == "superscript") run.superscript = true;
    if (value == "subscript") run.subscript = true;
  } else if (name == "color")
    run.color = six_hex_color(e);
  else if (name == "rStyle")
    run.code = archive::attribute_by_local_name(e, "val") == "SorvelCode";
  else
    return false;
  return true;
}

// State machine behind read_docx_body. Optional members are set while their element is open, and
// the handlers test them to learn where they are. Finished paragraphs and outermost tables land in
// `blocks` in document order.
struct BodyReader {
  explicit BodyReader(TrackedChangeCounts& tracked) : counts(tracked) {}
  // Refers to the caller's tally, which must outlive the reader.
  TrackedChangeCounts& counts;
  std::vector<ImportedBlock> blocks;
  std::optional<ImportedParagraph> paragraph;
  std::optional<ListReference> list;
  std::optional<ImportedRun> run;
  bool in_paragraph_properties = false, in_run_properties = false;
  // Two sources of a link: the relationship id of a hyperlink element, and the target written out
  // in a field instruction.
  std::optional<std::string> hyperlink, field_link;
  std::string instruction;
  bool collecting_instruction = false;
  // Set by a page break that follows text, and held until the next paragraph outside a table takes
  // it over.
  bool pending_page_break = false;
  // Rows and cells are tracked at depth 1 only. The paragraphs of a nested table therefore go into
  // the outer table's open cell.
  int table_depth = 0;
  std::optional<ImportedTable> table;
  std::optional<ImportedTableRow> row;
  std::optional<ImportedCell> cell;

  void start(const XmlEvent& e) {
    count_tracked_change(counts, e.name);
    const std::string_view name = archive::local_name(e.name);
    auto attribute = [&](std::string_view key) { return archive::attribute_by_local_name(e, key); };
    if (name == "p") {
      // end() ignores self-closing tags, so an empty paragraph must be finished right here. Inside
      // a table it is left out.
      if (e.self_closing) {
        if (table_depth == 0) {
          ImportedParagraph empty;
          empty.page_break_before = pending_page_break;
          pending_page_break = false;
          blocks.emplace_back(std::move(empty));
        }
        return;
      }
      paragraph.emplace();
      // Inside a table the break is neither used nor cleared, so it waits for the first paragraph
      // after the table.
      paragraph->page_break_before = table_depth == 0 && pending_page_break;
      list.reset();
      if (table_depth == 0) pending_page_break = false;
    } else if (name == "r" && !e.self_closing) {
      run.emplace();
      // The link is fixed when the run opens, and a hyperlink element wins over a surrounding
      // field.
      if (hyperlink)
        run->link_relationship = hyperlink;
      else if (field_link)
        run->link_target = field_link;
    } else if (name == "pPr" && !e.self_closing) {
      in_paragraph_properties = true;
    } else if (name == "rPr" && !e.self_closing) {
      in_run_properties = true;
    } else if (in_paragraph_properties && paragraph && name == "pStyle") {
      paragraph->style_id = attribute("val");
    } else if (in_paragraph_properties && paragraph && name == "jc") {
      paragraph->alignment = attribute("val");
    } else if (in_paragraph_properties && name == "numId") {
      if (auto value = attribute("val")) {
        // Number and level may come in either order, so whichever is first creates the reference.
        // Level 1 followed by number 5 gives list 5 at level 1.
        if (!list) list = ListReference{};
        list->numbering_id = *value;
      }
    } else if (in_paragraph_properties && name == "ilvl") {
      if (auto value = attribute("val"); value && parse_number(*value)) {
        if (!list) list = ListReference{};
        list->level = *parse_number(*value);
      }
    } else if (in_paragraph_properties && paragraph && name == "framePr") {
      // Only ever set: a later frame without a drop cap does not take it away.
      const auto drop = attribute("dropCap");
      if (drop == "drop" || drop == "margin") paragraph->drop_cap = true;
    } else if (in_paragraph_properties && paragraph && name == "ind") {
      // The indent can be stored under either name, and "left" is preferred when both are there.
      auto left = attribute("left");
      if (!left) left = attribute("start");
      if (left) paragraph->indent_left = parse_signed(*left);
      const auto hanging = attribute("hanging");
      // Only the presence of a hanging indent is kept: "360" gives true, while "0", a negative or
      // an unreadable value gives false.
      paragraph->hanging_indent = hanging && parse_signed(*hanging).value_or(0) > 0;
    } else if (in_paragraph_properties && paragraph && name == "pageBreakBefore") {
      if (on_off(e)) paragraph->page_break_before = true;
    } else if (in_run_properties && run && name == "sz") {
      if (auto value = attribute("val")) run->size = parse_number(*value);
    } else if (in_run_properties && run && name == "szCs") {
      // Kept apart from `size`, since this element gives the size for complex scripts.
      if (auto value = attribute("val")) run->style_size = parse_number(*value);
    } else if (in_run_properties && run && apply_run_mark(name, e, *run)) {
    } else if (name == "tab" && !in_paragraph_properties && run && !collecting_instruction) {
      // Within paragraph properties the same tag defines a tab stop and isn't text, and within a
      // field instruction it must not leak into the run.
      run->text += ' ';
    } else if (name == "br" && paragraph && attribute("type") == "page") {
      // The break sits inside a run that isn't in the paragraph's list yet, so the open run is
      // checked together with the finished ones. With text before it, the break goes to the next
      // paragraph. Otherwise it belongs before this one.
      bool has_text = run && !is_blank(run->text);
      for (const auto& r : paragraph->runs) has_text = has_text || !is_blank(r.text);
      if (has_text) {
        if (table_depth == 0) pending_page_break = true;
      } else {
        paragraph->page_break_before = true;
      }
    } else if (name == "footnoteReference" && run) {
      run->footnote_id = attribute("id");
    } else if (name == "endnoteReference" && run) {
      run->endnote_id = attribute("id");
    } else if (name == "hyperlink" && !e.self_closing) {
      // A hyperlink to a place inside the document has no relationship id. The member then stays
      // empty and the runs get no relationship.
      hyperlink = attribute("id");
    } else if (name == "fldSimple" && !e.self_closing) {
      const auto instr = attribute("instr");
      field_link = instr ? hyperlink_field_target(*instr) : std::nullopt;
    } else if (name == "fldChar") {
      apply_field_char(e);
    } else if (name == "instrText" && !e.self_closing) {
      // From here to the end tag, text goes to the field instruction and not to the run.
      collecting_instruction = true;
    } else if (name == "blip" && paragraph) {
      // Drawings name their picture by "embed", the older VML form below by "id". Both are
      // relationship ids and share one list.
      if (auto id = attribute("embed")) paragraph->image_refs.push_back(*id);
    } else if (name == "imagedata" && paragraph) {
      if (auto id = attribute("id")) paragraph->image_refs.push_back(*id);
    } else if (name == "docPr" && paragraph) {
      // A missing description is stored as an empty string so that the later ones keep their
      // positions.
      paragraph->image_descriptions.push_back(attribute("descr").value_or(""));
    } else if (name == "tbl" && !e.self_closing) {
      // A nested table adds depth only and leaves the outer table in place.
      if (table_depth == 0) table.emplace();
      ++table_depth;
    } else if (name == "tr" && !e.self_closing && table_depth == 1) {
      row.emplace();
    } else if (name == "tc" && !e.self_closing && table_depth == 1) {
      cell.emplace();
    } else if (name == "tblHeader" && table_depth == 1 && row) {
      if (on_off(e)) row->header_row = true;  // a later "off" does not clear it
    }
  }

  // A complex field comes as begin, instruction, separate, result, end. For the instruction
  // HYPERLINK "a.html" the link is set at "separate", so runs opened after it carry "a.html" until
  // "end" clears it.
  void apply_field_char(const XmlEvent& e) {
    const auto type = archive::attribute_by_local_name(e, "fldCharType");
    if (type == "begin" || type == "end") {
      instruction.clear();
      field_link.reset();
    } else if (type == "separate") {
      field_link = hyperlink_field_target(instruction);
      instruction.clear();
    }
  }

  void end(const XmlEvent& e) {
    if (e.self_closing) return;  // an empty-element tag acted as its start tag only
    const std::string_view name = archive::local_name(e.name);
    if (name == "p") {
      if (!paragraph) return;
      // A level without a list number doesn't make a list item.
      if (list && !list->numbering_id.empty()) paragraph->list_ref = list;
      if (table_depth == 0) {
        blocks.emplace_back(std::move(*paragraph));
      } else if (cell) {
        add_paragraph_to_cell(*paragraph, *cell);
      }
      paragraph.reset();
    } else if (name == "r") {
      // Runs without text are dropped unless they carry a note reference, which would be lost with
      // them.
      if (run && paragraph && (!run->text.empty() || run->footnote_id || run->endnote_id))
        paragraph->runs.push_back(std::move(*run));
      run.reset();
    } else if (name == "pPr") {
      in_paragraph_properties = false;
    } else if (name == "rPr") {
      in_run_properties = false;
    } else if (name == "hyperlink") {
      hyperlink.reset();
    } else if (name == "fldSimple") {
      field_link.reset();
    } else if (name == "instrText") {
      collecting_instruction = false;
    } else if (name == "tbl") {
      // At depth 1 the outermost table is complete. A stray end tag at depth 0 also lands here,
      // which keeps the depth from going negative.
      if (table_depth <= 1) {
        if (table) blocks.emplace_back(std::move(*table));
        table.reset();
        table_depth = 0;
      } else {
        --table_depth;
      }
    } else if (name == "tr" && table_depth == 1) {
      // At this depth the row is the outer table's own, as an inner table has raised the depth
      // above 1.
      if (row && table) table->rows.push_back(std::move(*row));
      row.reset();
    } else if (name == "tc" && table_depth == 1) {
      if (cell && row) row->cells.push_back(std::move(*cell));
      cell.reset();
    }
  }

  void text(const XmlEvent& e) {
    auto piece = archive::xml_text_to_string(e);
    if (!piece) return;
    // The instruction is appended to because it may be split over several text events or runs.
    if (collecting_instruction)
      instruction += *piece;
    else if (run && !in_paragraph_properties)
      run->text += *piece;
  }
};

}  // namespace

// Separator marks count wherever they appear, while formatting needs an open run and its
// properties. Names that match neither are ignored.
void apply_note_run_property(std::string_view name, const archive::XmlEvent& element, bool in_run_properties,
                             std::optional<ImportedRun>& run, bool& separator_seen) {
  if (name == "separator" || name == "continuationSeparator" || name == "continuationNotice") {
    separator_seen = true;
  } else if (in_run_properties && run) {
    apply_run_mark(name, element, *run);
  }
}

void count_tracked_change(TrackedChangeCounts& counts, std::string_view qualified_name) {
  const std::string_view name = archive::local_name(qualified_name);
  // The prefix is all before the local name: "w:x:moveTo" has the prefix "w:x", not "w".
  const bool plain_or_w = name.size() == qualified_name.size() ||
                          (qualified_name.size() == name.size() + 2 && qualified_name.substr(0, 2) == "w:");
  // Insertions and deletions count under any prefix, moves only without one or with "w:".
  // DrawingML uses "a:moveTo" for drawing a path, which is no tracked change. A moved passage
  // raises both counters, one at each end.
  if (name == "ins" || (name == "moveTo" && plain_or_w)) ++counts.insertions;
  if (name == "del" || (name == "moveFrom" && plain_or_w)) ++counts.deletions;
}

// Takes the target out of a field instruction, either quoted or as a bare word. No value means
// that the field isn't a link or has no usable target.
std::optional<std::string> hyperlink_field_target(std::string_view instruction) {
  const auto at = instruction.find("HYPERLINK");
  if (at == std::string_view::npos) return std::nullopt;
  // 9 is the length of "HYPERLINK".
  std::string_view rest = instruction.substr(at + 9);
  // White space here is Unicode's: a no-break or em space before the target is no part of it.
  while (const std::size_t space = persistence::unicode_space_length(rest, 0)) rest.remove_prefix(space);
  if (rest.empty()) return std::nullopt;
  if (rest.front() == '"') {
    // An unclosed quote has no target, nor has an empty pair, where the closing quote is at
    // position 1.
    const auto close = rest.find('"', 1);
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
  }
  std::size_t end = 0;
  while (end < rest.size() && persistence::unicode_space_length(rest, end) == 0) ++end;
  const std::string_view word = rest.substr(0, end);
  // A backslash begins a switch, so an instruction like HYPERLINK \l "top" gives no target.
  if (word.empty() || word.front() == '\\') return std::nullopt;
  return std::string(word);
}

bool on_off_value(const std::optional<std::string>& value) {
  return !value || (*value != "false" && *value != "0");
}

// Adds the hash sign without checking the digits. Within this file six_hex_color does so before
// calling it.
std::string hex_color(std::string_view value) { return "#" + std::string(value); }

Result<std::vector<ImportedBlock>> read_docx_body(std::string_view xml, TrackedChangeCounts& counts) {
  BodyReader reader(counts);
  bool refused = false;
  const auto options = archive::lenient_part_options(&refused);
  auto read = archive::read_xml_events(
      xml,
      [&](const XmlEvent& e) {
        switch (e.kind) {
          case XmlEventKind::StartElement:
            reader.start(e);
            break;
          case XmlEventKind::EndElement:
            reader.end(e);
            break;
          default:
            reader.text(e);
        }
        return XmlNext::Continue;
      },
      options);
  // An error is passed on only when the options' flag was raised. In other cases the blocks
  // finished up to the point where reading stopped are returned, even if that was before the end.
  if (refused) return std::move(read).take_error();
  return std::move(reader.blocks);
}

// Gives the notes by id, with `note_element` choosing footnotes or endnotes. The outcome of the
// XML read is discarded, so empty or broken input yields the notes completed until then.
NoteMap read_docx_notes(std::string_view xml, std::string_view note_element, TrackedChangeCounts& counts) {
  NoteMap notes;
  std::optional<std::string> id;
  // A separator note is recognized in two ways: `skip` by the type attribute on the note itself,
  // `separator` by a separator element found inside it.
  bool skip = false, separator = false, in_run_properties = false, collecting = false;
  std::vector<ImportedParagraph> paragraphs;
  std::optional<ImportedParagraph> paragraph;
  std::optional<ImportedRun> run;
  const auto options = archive::lenient_part_options();
  (void)archive::read_xml_events(xml, [&](const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    if (e.kind == XmlEventKind::StartElement) {
      count_tracked_change(counts, e.name);
      if (name == note_element && !e.self_closing) {
        const auto type = archive::attribute_by_local_name(e, "type");
        skip = type == "separator" || type == "continuationSeparator" || type == "continuationNotice";
        separator = false;
        id = archive::attribute_by_local_name(e, "id");
        // Starts each note with an empty list, whatever stood before it.
        paragraphs.clear();
      } else if (skip) {
      } else if (name == "p" && !e.self_closing) {
        paragraph.emplace();
      } else if (name == "r" && !e.self_closing) {
        run.emplace();
      } else if (name == "rPr" && !e.self_closing) {
        in_run_properties = true;
      } else if ((name == "instrText" || name == "delInstrText") && !e.self_closing) {
        // Field instructions, deleted ones included, aren't part of what the reader of the note
        // sees.
        collecting = true;
      } else {
        apply_note_run_property(name, e, in_run_properties, run, separator);
      }
    } else if (e.kind == XmlEventKind::EndElement) {
      if (e.self_closing) {
      } else if (name == note_element) {
        // A note without an id isn't stored, and a repeated id keeps the last note.
        if (id && !skip && !separator) notes[*id] = std::move(paragraphs);
        id.reset();
        skip = separator = false;
        // Brings the list back to a known empty state after it may have been moved from.
        paragraphs.clear();
      } else if (skip) {
      } else if (name == "r") {
        // Runs without text are dropped, but a paragraph left without runs is still kept as an
        // empty one.
        if (run && paragraph && !run->text.empty()) paragraph->runs.push_back(std::move(*run));
        run.reset();
      } else if (name == "p") {
        if (paragraph) paragraphs.push_back(std::move(*paragraph));
        paragraph.reset();
      } else if (name == "rPr") {
        in_run_properties = false;
      } else if (name == "instrText" || name == "delInstrText") {
        collecting = false;
      }
    } else if (!collecting && !skip && run) {
      // White space between elements lies outside any run, so it is ignored.
      if (auto piece = archive::xml_text_to_string(e)) run->text += *piece;
    }
    return XmlNext::Continue;
  }, options);
  return notes;
}

}  // namespace sorvel::importers
