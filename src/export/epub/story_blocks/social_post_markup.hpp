// The XHTML of a social-post block in the EPUB: header, picture, caption, counts and comments.
// The picture is the copy cut to the post's frame that the package makes beforehand; the post
// finds it by the name derived from its picture and variant.
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// "post", or the post's variant when it is exactly "postcard", "story" or "quote".
std::string social_post_variant(const model::SocialPostBlock& post);

// `social_images` are the framed copies made for the package (ids derived from the source
// picture and the variant); `style` is the block's spacing as a style attribute value, or empty.
std::string social_post_xhtml(const model::SocialPostBlock& post, const model::Book& book,
                              const std::vector<model::ImageAsset>& social_images, const std::string& style,
                              std::string caption_markup);

// The style-sheet rules of the four post variants, for books that hold a social post.
std::string social_post_style_rules();

}  // namespace sorvel::exporting
