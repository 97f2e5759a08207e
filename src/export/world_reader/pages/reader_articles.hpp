// The articles of a reader: the cover, the landing page, the contents list and one article per
// included entry with its header, page body, media, model and related entries; and the facts of
// one entry as a definition list.
#pragma once

#include <string>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

std::string render_reader_articles(ReaderRenderContext& context);

// The shown facts of an entry, or empty when none is shown. Records "unclassifiedFact" and the
// facts left out.
std::string render_entry_facts(ReaderRenderContext& context, const model::WorldEntity& entry);

}  // namespace sorvel::exporting::world_reader
