// The page body of the landing page or of one entry, from the World's Wiki page layouts: blocks
// beyond the horizon dropped, each other block rendered by its kind inside a section; with the
// timeline of World events on the World's calendar and the lineage of an entry.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

// `entry` is the entry whose page is written, or none for the landing page.
std::string render_reader_page_blocks(ReaderRenderContext& context, const model::WorldEntity* entry);

struct ReaderLineage {
  std::vector<std::pair<std::string, std::string>> parents;  // (parent, child)
  std::vector<std::pair<std::string, std::string>> spouses;  // smaller id first
  std::set<std::string> people;
  bool circular = false;
};

ReaderLineage compute_reader_lineage(const std::string& subject, const std::set<std::string>& included,
                                     const std::vector<model::WorldRelation>& relations);

// `<li>{}</li>` around the entry link of each id, in list order, repeats included.
std::string featured_entry_items(const std::vector<std::string>& ids, ReaderRenderContext& context);

// The `<p class="unavailable">` paragraph of a block that cannot be shown.
std::string unavailable_paragraph(const ReaderRenderContext& context);

}  // namespace sorvel::exporting::world_reader
