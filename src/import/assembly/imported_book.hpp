// The shape of a new book read from a manuscript: its fixed design defaults, and builders for
// the chapters and blocks the importers produce.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/story/utf.hpp"

namespace sorvel::importers {

// The "Classic Fiction" profile every imported book starts with (the caller gives the id).
model::StyleProfile default_import_style_profile(std::string id);
model::ExportSettings default_import_export_settings();

// A new book: fresh ids, the title, language "en-GB", the default design and the sections, with
// no pictures yet, created and updated now.
model::Book new_imported_book(std::string title, std::vector<model::Section> sections);

// The text trimmed at both ends, or nothing when that leaves it empty; the bibliography readers
// use it too.
using model::utf::non_empty_trimmed;

model::Chapter new_chapter(std::string title, std::uint32_t number);
model::TextRun plain_run(std::string text);
model::ContentNode make_paragraph_node(std::vector<model::TextRun> runs);
model::ContentNode text_paragraph_node(std::string text);
model::ContentNode heading_node(std::string text, std::uint8_t level);
model::ContentNode scene_break_node();

// The nodes of any section kind that holds them (parts and volumes hold none).
std::vector<model::ContentNode>* section_nodes(model::Section& section);
const std::vector<model::ContentNode>* section_nodes(const model::Section& section);

}  // namespace sorvel::importers
