// The plain print form of a social post: the post as a card in its variant's colours at the
// cursor, segment by segment, each segment in its own rounded box and a new page between them.
#pragma once

#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Draws the card at the writer's cursor and leaves the cursor below it. Never fails: what
// cannot be read is left out. With a composition, the picture cut for print is kept among its
// reworked pictures, so that later passes over the book do not cut it again.
void draw_social_post_card(PdfWriterContext& context, const model::SocialPostBlock& post,
                           const model::Book& book, PictureSource& pictures, float size_pt,
                           Composition* composition = nullptr);

// The block loop's entry for a social post the style does not draw styled.
void draw_social_post_block(Composition& composition, const model::SocialPostBlock& post, float size_pt);

}  // namespace sorvel::print
