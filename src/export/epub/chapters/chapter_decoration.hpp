// The pictures of a chapter's opening in the EPUB: the composed opener picture above the number
// and title, and the chapter ornament below them. The pictures themselves are made once per
// package; the markup refers to them by their names under "images/".
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/epub/pictures/epub_pictures.hpp"

namespace sorvel::exporting {

struct ChapterPictures {
  const model::StyleProfile* style = nullptr;
  const std::vector<domain::OpenerImage>* openers = nullptr;
  std::vector<domain::EpubPictureFile>* ornaments = nullptr;  // grows by the ornaments referred to
  const std::vector<model::ImageAsset>* social_images = nullptr;  // social-post pictures cut to their frames
  const std::vector<model::ImageAsset>* images = nullptr;  // the book's pictures with their pixel sizes read
};

// `<div class="chapter-decoration">` with the opener picture that matches the chapter's
// background, art and opacity; empty when no composed picture matches.
std::string opener_decoration_markup(const model::Chapter& chapter, const model::StyleProfile& style,
                                     const std::vector<domain::OpenerImage>& openers);

// `<div class="chapter-ornament">` with the chapter's ornament; empty when the book turns chapter
// ornaments off, the chapter has none, or its picture cannot be had.
std::string chapter_ornament_markup(const model::Book& book, const model::Chapter& chapter,
                                    const model::StyleProfile& style, std::vector<domain::EpubPictureFile>& ornaments);

}  // namespace sorvel::exporting
