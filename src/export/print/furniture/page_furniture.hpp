// What a page carries outside its text block, drawn when the page is finished: the notes queued
// for its foot, the running head and the folio, through the layout's page finishing. The page
// record takes the printed label and whether a folio prints; a draft's pages take only those.
#pragma once

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

void draw_running_heads(PdfWriterContext& context);

}  // namespace sorvel::print
