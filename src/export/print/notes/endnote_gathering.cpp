#include "src/export/print/notes/endnote_gathering.hpp"

#include <algorithm>
#include <set>
#include <variant>

#include "src/domain/apparatus/node_runs.hpp"
#include "src/export/common/sections/sections.hpp"

namespace sorvel::print {

namespace {

// The section's blocks, changeable: the shared reader's answer, on a section we own.
std::vector<model::ContentNode>* nodes_of(model::Section& section) {
  return const_cast<std::vector<model::ContentNode>*>(exporting::section_nodes(section));
}

// "[marker] content" at 0.85 of the text's size; the note's own runs are not used.
model::ContentNode note_paragraph(const model::EndnoteNode& note) {
  model::TextRun run;
  run.text = "[" + note.marker + "] " + note.content;
  run.size_em = 0.85f;
  model::Paragraph paragraph;
  paragraph.id = "engathered-" + note.id;
  paragraph.runs = {run};
  return model::ContentNode{paragraph};
}

// The endnotes the section's text refers to, their marks raised as note calls are. Such a note
// leaves nothing where its block stands: the mark in the sentence is its call, and a second one
// set on a line of its own would be read as another note.
std::set<std::string> raise_endnote_calls(std::vector<model::ContentNode>& nodes) {
  std::set<std::string> called;
  for (model::ContentNode& node : nodes)
    for (model::TextRun* run : domain::apparatus::node_text_runs(node))
      if (run->endnote_ref) {
        called.insert(*run->endnote_ref);
        run->superscript = true;
      }
  return called;
}

// Each section's notes after its last block; the "book_end" ones into `kept_for_book`, in order.
void gather(std::vector<model::Section>& sections, std::vector<model::EndnoteNode>& kept_for_book) {
  for (model::Section& section : sections) {
    if (auto* volume = std::get_if<model::Volume>(&section)) {
      gather(volume->sections, kept_for_book);
      continue;
    }
    std::vector<model::ContentNode>* nodes = nodes_of(section);
    if (!nodes) continue;
    const std::set<std::string> called = raise_endnote_calls(*nodes);
    std::vector<model::EndnoteNode> here;
    for (const model::ContentNode& node : *nodes) {
      const auto* note = std::get_if<model::EndnoteNode>(&node);
      if (!note) continue;
      if (note->placement && *note->placement == "book_end")
        kept_for_book.push_back(*note);
      else
        here.push_back(*note);
    }
    std::erase_if(*nodes, [&](const model::ContentNode& node) {
      const auto* note = std::get_if<model::EndnoteNode>(&node);
      return note && called.count(note->id);
    });
    if (here.empty()) continue;
    model::Heading heading;
    heading.id = "engathered-heading-" + exporting::section_id(section);
    heading.text = "Endnotes";
    nodes->push_back(model::ContentNode{heading});
    for (const model::EndnoteNode& note : here) nodes->push_back(note_paragraph(note));
  }
}

}  // namespace

bool section_has_endnotes(const model::Section& section) {
  if (const auto* volume = std::get_if<model::Volume>(&section))
    return std::any_of(volume->sections.begin(), volume->sections.end(), section_has_endnotes);
  const auto* nodes = exporting::section_nodes(section);
  return nodes && std::any_of(nodes->begin(), nodes->end(), [](const model::ContentNode& node) {
           return std::holds_alternative<model::EndnoteNode>(node);
         });
}

std::optional<model::Book> gather_endnotes_for_print(const model::Book& book) {
  if (std::none_of(book.sections.begin(), book.sections.end(), section_has_endnotes)) return std::nullopt;
  model::Book copy = book;
  std::vector<model::EndnoteNode> book_end;
  gather(copy.sections, book_end);
  if (!book_end.empty()) {
    model::BackMatterBlock notes;
    notes.id = kBookEndnotesSectionId;
    notes.role = "other";
    notes.display_name = "Notes";
    notes.title = "Notes";  // the heading its page opens with, whichever of the two a reader takes
    for (const model::EndnoteNode& note : book_end) notes.nodes.push_back(note_paragraph(note));
    copy.sections.push_back(model::Section{notes});
  }
  return copy;
}

}  // namespace sorvel::print
