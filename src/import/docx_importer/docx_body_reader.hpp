// The main document part of a DOCX package (after its style formatting has been copied onto
// the runs) read into the paragraph stream, in one pass over the XML events. It never fails:
// malformed XML ends the pass with what was read. Tracked changes are counted so that the
// importer can refuse the document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/archive/xml_events.hpp"
#include "src/import/assembly/paragraph_stream.hpp"

namespace sorvel::importers {

// Damaged XML ends the pass quietly; a document the XML reader refuses as hostile (one that
// declares entities of its own) fails with the reader's sentence.
Result<std::vector<ImportedBlock>> read_docx_body(std::string_view xml, TrackedChangeCounts& counts);

// The footnotes ("footnote") or endnotes ("endnote") part: note id to its paragraphs, without
// separators and continuation notices.
NoteMap read_docx_notes(std::string_view xml, std::string_view note_element, TrackedChangeCounts& counts);

// "true" unless the value is "false" or "0"; an absent value is true.
bool on_off_value(const std::optional<std::string>& value);
std::string hex_color(std::string_view value);

// One element of a note met outside the note's structure: a separator mark flags the note as
// one to drop; inside run properties it sets the open run's marks.
void apply_note_run_property(std::string_view name, const archive::XmlEvent& element, bool in_run_properties,
                             std::optional<ImportedRun>& run, bool& separator_seen);

void count_tracked_change(TrackedChangeCounts& counts, std::string_view qualified_name);
std::optional<std::string> hyperlink_field_target(std::string_view instruction);

}  // namespace sorvel::importers
