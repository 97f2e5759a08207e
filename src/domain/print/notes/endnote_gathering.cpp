/*
 * Turns endnote nodes into ordinary headings and paragraphs in a copy of the book. gather walks
 * the sections, going down into volumes, and appends each section's notes to that section. Notes
 * meant for the end of the book are collected in one shared list, which becomes a last back-matter
 * section.
 */
#include "src/domain/print/notes/endnote_gathering.hpp"

#include <algorithm>
#include <variant>

namespace sorvel::print {

namespace {

// Returns null for a section kind that holds no nodes of its own here, such as a volume; callers
// test for it.
std::vector<model::ContentNode>* nodes_of(model::Section& section) {
  if (auto* chapter = std::get_if<model::Chapter>(&section)) return &chapter->nodes;
  if (auto* front = std::get_if<model::FrontMatterBlock>(&section)) return &front->nodes;
  if (auto* back = std::get_if<model::BackMatterBlock>(&section)) return &back->nodes;
  return nullptr;
}

const std::vector<model::ContentNode>* nodes_of(const model::Section& section) {
  // Casting away const lets both overloads share one lookup; nothing is written, and the result is
  // const again on return.
  return nodes_of(const_cast<model::Section&>(section));
}

const std::string& section_id_of(const model::Section& section) {
  // The cast to the variant base lets std::visit work on Section. The reference returned points
  // into the section and lives only as long as it does.
  return std::visit([](const auto& s) -> const std::string& { return s.id; },
                    static_cast<const model::Section::variant&>(section));
}

// "[marker] content" at 0.85 of the text's size; the note's own runs are not used.
model::ContentNode note_paragraph(const model::EndnoteNode& note) {
  model::TextRun run;
  run.text = "[" + note.marker + "] " + note.content;
  run.size_em = 0.85f;
  model::Paragraph paragraph;
  // Built from the note's own id, so a note "n1" gives the paragraph "engathered-n1" and ids stay
  // distinct as long as the notes' ids are.
  paragraph.id = "engathered-" + note.id;
  paragraph.runs = {run};
  return model::ContentNode{paragraph};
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
    // Holds copies, because appending to *nodes below may reallocate it and would leave pointers
    // to the notes dangling.
    std::vector<model::EndnoteNode> here;
    for (const model::ContentNode& node : *nodes) {
      const auto* note = std::get_if<model::EndnoteNode>(&node);
      if (!note) continue;
      // A note with no placement, or any other one, stays with its section. For notes 1, 2 and 3
      // with only 2 marked "book_end", the section gets 1 and 3. The original note nodes are left
      // where they are.
      if (note->placement && *note->placement == "book_end")
        kept_for_book.push_back(*note);
      else
        here.push_back(*note);
    }
    // A section whose notes all go to the end of the book gets no heading.
    if (here.empty()) continue;
    model::Heading heading;
    heading.id = "engathered-heading-" + section_id_of(section);
    heading.text = "Endnotes";
    nodes->push_back(model::ContentNode{heading});
    for (const model::EndnoteNode& note : here) nodes->push_back(note_paragraph(note));
  }
}

}  // namespace

bool section_has_endnotes(const model::Section& section) {
  if (const auto* volume = std::get_if<model::Volume>(&section))
    return std::any_of(volume->sections.begin(), volume->sections.end(), section_has_endnotes);
  const auto* nodes = nodes_of(section);
  return nodes && std::any_of(nodes->begin(), nodes->end(), [](const model::ContentNode& node) {
           return std::holds_alternative<model::EndnoteNode>(node);
         });
}

std::optional<model::Book> gather_endnotes_for_print(const model::Book& book) {
  // With no endnotes at any depth the book is not copied, and nullopt tells the caller that there
  // is nothing to replace.
  if (std::none_of(book.sections.begin(), book.sections.end(), section_has_endnotes)) return std::nullopt;
  model::Book copy = book;
  std::vector<model::EndnoteNode> book_end;
  gather(copy.sections, book_end);
  // Added after gather has finished, so the notes from all sections and volumes stand here in
  // reading order.
  if (!book_end.empty()) {
    model::BackMatterBlock notes;
    notes.id = "__book_endnotes__";
    notes.role = "other";
    notes.display_name = "Notes";
    for (const model::EndnoteNode& note : book_end) notes.nodes.push_back(note_paragraph(note));
    copy.sections.push_back(model::Section{notes});
  }
  return copy;
}

}  // namespace sorvel::print
