// The section body block loop: each manuscript block drawn at the cursor in reading order
// (paragraphs, headings, scene breaks, quotations, lists, tables, pictures, notes and the story
// blocks), with the state that carries from one block to the next.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// How a generated list sets its paragraphs (the index, the bibliography); the plain look for
// every other body.
struct GeneratedListLook {
  bool flush_left = false;      // every paragraph flush left, unjustified, without indent (the index)
  float hanging_indent_em = 0;  // lines after the first set in by this much (the bibliography)
  float size_scale = 1;         // paragraphs at this share of the size
};

struct BlockLoopOptions {
  bool drop_cap = false;  // the first long paragraph opens with a drop capital
  bool first_line_indent_disabled = false;
  // Every line centred and no picture wrapped: the title page and the display layouts
  // ("upper", "centered", "book_title", "book_title_upper").
  bool centred = false;
  GeneratedListLook list;  // the look of a generated list's paragraphs
  // The style's look for a first paragraph (capitals, small capitals, no indent); generated
  // lists (the index, the bibliography) set every entry alike.
  bool first_paragraph_look = true;
  // The block (by index, 0 for none) at which the body goes on past a chapter's opening page.
  std::size_t split_index = 0;
};

// How one block is drawn, as the section's walk decides it, in the order they are passed.
struct BlockDrawSwitches {
  bool large_print = false;         // a Large Print edition: lines at 1.7 of their size
  bool drop_cap_candidate = false;  // the paragraph may open with a drop capital
  bool suppress_indent = false;     // no first-line indent unless the paragraph sets its own
  bool first_paragraph = false;     // the style's look for a first paragraph applies
  // Every line centred, no keep-with-next break before a heading, no wrap region kept open and
  // no picture wrapped.
  bool centered = false;
  bool reserve_following = false;  // the paragraph keeps room for the scene break after it
  bool follows_heading = false;    // the section's start or a heading stands just before it
  bool relax_breaks = false;       // a paragraph that would move whole may start with two lines here
};

// The door every block of the body goes through: leaves out the playlists and listening cues
// the print does not show, sets a block the page design placed in its box, sets the block's own
// line spacing, marks it with its id and records the pages it covers, and draws it by its kind
// at the size (the section's body size); a paragraph of a generated list in that list's look.
// The book's assets and the project folder give its pictures.
Result<void> render_manuscript_node(Composition& composition, const model::ContentNode& node, float size_pt,
                                    const BlockDrawSwitches& switches, const model::Book& book,
                                    const std::filesystem::path& project_folder,
                                    const GeneratedListLook& list = {});

Result<void> compose_section_body(Composition& composition, std::span<const model::ContentNode> nodes,
                                  const BlockLoopOptions& options);

// One block drawn at the cursor outside any walk of a body (a section's last block held for the
// foot of its page): in the edition's size and, when `centred`, the display layout, and none of
// the choices a walk makes for its blocks.
Result<void> draw_block_alone(Composition& composition, const model::ContentNode& node, bool centred);

// The words of the runs, each run counted apart (a word whose letters span two runs counts twice).
std::size_t counted_words(const std::vector<model::TextRun>& runs);

// Without a body font, the paragraphs (by block index) that open with a drop capital: the first
// paragraph of the section and after each scene break that prints, when it has four words or
// more. A page break re-arms nothing.
std::vector<std::size_t> drop_cap_paragraphs_without_body_font(std::span<const model::ContentNode> nodes);

// Space in mm for an em value at the base size.
float em_mm(const Composition& composition, float em);

// Space in mm for a multiple of the profile's base size, Large Print or not: the spacing a
// paragraph, quotation, list, verse, picture, written note or scene break keeps around it.
float spacing_b_mm(const Composition& composition, float multiple);

}  // namespace sorvel::print
