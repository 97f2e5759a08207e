// A Map block printed as a plate: a page, or a two-page spread starting on a left-hand page, of
// its own, with an optional background colour and a caption at the foot. The page carries no
// folio or running head, and whatever follows starts on a new page.
#pragma once

#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/pictures/picture_source.hpp"

namespace sorvel::print {

// The plate of the book's Map block, its caption at 0.85 × `size_pt`; the picture is read
// through `pictures`. It cannot fail: a picture that cannot be read, or whose name the picture
// source refuses, leaves the plate with its background and caption.
void draw_map_plate(PdfWriterContext& context, const model::Book& book, const model::MapNode& map,
                    float size_pt, PictureSource& pictures);

}  // namespace sorvel::print
