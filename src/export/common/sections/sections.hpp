// What every exporter asks of a book's outline: which sections belong to an edition, the title a
// section shows, and the sections in reading order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::exporting {

// Parts and volumes always; other sections when they list no platforms, or list the target
// itself ("epub" covers the four EPUB retailers, "audiobook" covers "audio").
using model::section_included_for_target;

// Appends, in book order, the blocks of every section the target includes; an included volume is
// entered and its sections are taken the same way, a part adds nothing.
void blocks_included_for_target(const std::vector<model::Section>& sections, std::string_view target,
                                std::vector<const model::ContentNode*>& blocks);

// The section's id, whatever its kind.
const std::string& section_id(const model::Section& section);

// The blocks a section holds (none for parts and volumes).
const std::vector<model::ContentNode>* section_nodes(const model::Section& section);

// A section's blocks in order split into the leading blocks that go on the opening page and the
// rest. Those are the leading blocks a chapter's `chapterPageNodeIds` lists; none when the section
// is not a chapter, when the opening has no page of its own, when the list is empty, or when it
// lists the first block not or every block.
struct ChapterPageBlocks {
  std::span<const model::ContentNode> opening_page;
  std::span<const model::ContentNode> rest;
};
ChapterPageBlocks split_chapter_page_blocks(const model::Section& section, bool opening_page,
                                            const std::vector<model::ContentNode>& blocks);
// The same for a chapter held on its own (a derived one is never wrapped in a section).
ChapterPageBlocks split_chapter_page_blocks(const model::Chapter& chapter, bool opening_page,
                                            const std::vector<model::ContentNode>& blocks);

// The display name when set and not blank, else the title; for front and back matter without
// either, the English name of its role ("Dedication", "Contents", ...).
std::string section_display_title(const model::Section& section);

// The English name of a front- or back-matter role; a role without one is made from its key,
// cut at underscores and blanks and put in title case ("list_of_maps" gives "List of Maps").
std::string role_title(std::string_view role);

// Title case word by word: the first character upper-cased, except small words ("of", "the", ...)
// past the label's first position, which stay exactly as written. `first_position` is the index
// of words[0] in the whole label.
std::vector<std::string> title_case_words(const std::vector<std::string>& words, std::size_t first_position);

// Front matter, then chapters, parts and volumes in outline order, then back matter.
std::vector<const model::Section*> sections_in_reading_order(const std::vector<model::Section>& sections);

// The sections that are not back matter and the back-matter sections, each in list order.
struct SplitSections {
  std::vector<const model::Section*> rest;
  std::vector<const model::Section*> back_matter;
};
SplitSections split_back_matter(const std::vector<model::Section>& sections);

// The runs an exporter may trust for a text record (model/story/story_text.hpp).
using model::effective_text_runs;

// Trimmed of ASCII white space at both ends.
std::string trimmed(std::string_view text);

}  // namespace sorvel::exporting
