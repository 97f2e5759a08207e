// The designed chapter heading: a band at the top of the chapter's first page in which the
// header image, number, point-of-view line, title, subtitle and ornament sit in the boxes the
// author placed in the heading designer. Everything is measured before anything is drawn: an
// element that does not fit its box, or a band that does not fit the page, draws nothing and
// gives the author a sentence saying what to change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// The height of the designed heading's band at the body size: its height in em, at most the
// page's text height.
float chapter_heading_block_height(const PdfWriterContext& context, const model::ChapterHeadingLayout& layout,
                            float body_size_pt);

// The designed heading of the chapter at the body size, its pictures read from the project's
// assets; a picture that cannot be had is left out of its box.
Result<void> draw_pro_chapter_heading(PdfWriterContext& context, const model::Chapter& chapter,
                                      const model::Book& book, const std::filesystem::path& project,
                                      float body_size_pt, const model::ChapterHeadingLayout& layout);

}  // namespace sorvel::print
