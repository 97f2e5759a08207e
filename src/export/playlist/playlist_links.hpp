// The step that runs once every XHTML page of an EPUB exists: the markers the playlist and cue
// writers left become links to the page that holds each anchor, the playlist entries get links
// back to the passages whose cues point at them, what cannot be resolved is dropped, and the QR
// pictures the pages show are drawn.
#pragma once

#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/export/epub/provenance_mark.hpp"

namespace sorvel::exporting {

// Rewrites the pages' texts in place and answers the QR pictures some page refers to, in name
// order; fails only when a picture cannot be drawn. A cue whose playlist, track or page is gone
// keeps its words without a link.
Result<std::vector<NamedPng>> resolve_playlist_links(const model::Book& book, DocumentTexts& pages);

}  // namespace sorvel::exporting
