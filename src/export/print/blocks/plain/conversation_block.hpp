// A text conversation in the plain manuscript flow: each message a speech bubble with the
// sender's name above it, the protagonist's on the right and everybody else's on the left.
#pragma once

#include "model/story/story.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// Draws at the cursor, starting pages as needed; body_size_pt is the book's body size.
void draw_conversation_block(PdfWriterContext& context, const model::TextConversation& conversation,
                             float body_size_pt);

}  // namespace sorvel::print
