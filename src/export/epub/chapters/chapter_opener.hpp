// The opener block at the top of an EPUB chapter: decoration picture, number, point of view,
// title, subtitle, header picture, ornament, inside `<div class="chapter-opener">`; and which
// of the chapter's paragraphs open a stretch of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "src/export/epub/chapters/chapter_decoration.hpp"

namespace sorvel::exporting {

inline constexpr std::string_view kOpenerBreak =
    "<div class=\"chapter-opener-break\" style=\"page-break-after:always;break-after:page;\"></div>\n";

struct ChapterOpener {
  std::string markup;     // empty when the opener shows nothing
  bool own_page = false;  // the opener stands on a page of its own
  // How many blocks from the start stay on the opener's page (the break follows them); 0 puts
  // the break right after the opener.
  std::size_t opener_page_blocks = 0;
};

// `chapter` and `style` are the chapter as its design gives it and the effective profile.
ChapterOpener write_chapter_opener(const model::Book& book, const model::Chapter& chapter,
                                   const model::StyleProfile& style, const ChapterPictures& pictures);

// The text of the number paragraph for `chapterNumberFormat`; none for "none" and for an empty
// text (roman 0).
std::optional<std::string> chapter_number_text(std::uint32_t number, std::string_view format,
                                               std::string_view language, std::string_view label);

// An empty tag, "english", or one whose first part (before "-" or "_") is "en" or "eng", trimmed
// and in any case.
bool is_english_language(std::string_view language);

// English words up to 99 ("Twenty-One"), digits from 100; none for a language other than English.
std::optional<std::string> number_in_words(std::uint32_t number, std::string_view language);

// The blocks from the start that the chapter keeps on its opener page: a leading run of blocks
// listed in chapterPageNodeIds, and none when the run is empty or takes every block.
std::size_t split_opener_page_nodes(const model::Chapter& chapter, bool own_page);

}  // namespace sorvel::exporting
