// The heading part of a chapter's first page: header image, chapter number, point-of-view line,
// title, subtitle and ornament, in the style profile's design; or the designed heading area
// when the profile has one. The body follows from where the cursor is left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// The opening of a chapter at the body size: its whole heading in the ordinary design, or the
// designed heading area when the profile has one. `apply_space_before` is set for an opening in
// the ordinary flow and cleared for one placed by a layout word. An error only for a designed
// heading that does not fit (nothing is drawn then).
Result<void> draw_section_opening(PdfWriterContext& context, const model::Chapter& chapter,
                                  float body_size_pt, const model::Book& book,
                                  const std::filesystem::path& project, bool apply_space_before = true);

// The heading of any section as its opening draws it: a chapter's whole opening (as above), a
// front- or back-matter section's title (`title_page`: in the form of a section laid out as a
// title page); nothing for a part or a volume.
Result<void> draw_section_opening(PdfWriterContext& context, const model::Section& section,
                                  float body_size_pt, const model::Book& book,
                                  const std::filesystem::path& project, bool title_page,
                                  bool apply_space_before);

// The chapter's ornament below its title, sized by the profile's ornament scale at the body size;
// nothing when the print settings turn ornaments off, there is none, or its picture cannot be had
// (one the book may not print included).
void draw_chapter_ornament(PdfWriterContext& context, const model::Book& book,
                           const std::filesystem::path& project, const model::Chapter& chapter,
                           float body_size_pt);

// The inputs the heading prepares for its number line; `drawn` is set when a line was drawn.
struct ChapterNumberLine {
  std::string format = "numeric";
  bool number_format = false;  // exactly "number": the number is the level-1 element
  std::string alignment = "center";
  fonts::FontSlot slot{};
  float body_size_pt = 0;
  bool drawn = false;
  // Where the drawn line's letters end below, on which page: the title keeps clear of them.
  float bottom_mm = 0;
  std::uint64_t page = 0;
};

// The ordinary heading's number line at the cursor: nothing for a chapter without a number, or,
// outside the "number" format, one whose title already names the chapter.
void draw_chapter_number_label(ChapterNumberLine& line, const model::Chapter& chapter,
                               const model::Book& book, PdfWriterContext& context);

// How much lower than the ordinary advances and the opener gap place it the heading line after the
// number (the point-of-view line when `pov_first`, else the title) must start for its letters to
// stay a quarter of the base size below the number's, in an opening without the flow's space above
// its title (one placed on its page): 0 when they already do. The placed opening's measure counts
// it, as the drawing keeps it.
float number_clearance_mm(const PdfWriterContext& context, const model::StyleProfile& style,
                          float body_size_pt, bool pov_first);

// The same for the title after the point-of-view line: how much lower it must start than the
// opener gap places it for its letters to stay a quarter of the base size below that line's.
float pov_clearance_mm(const PdfWriterContext& context, const model::StyleProfile& style);

// The ordinary heading's title line: a level-1 heading, or, when the number is the level-1
// element, a level-2 heading aligned and set as the level-1 rule and the chapter-title font say.
void draw_chapter_title_line(bool number_format, const model::Chapter& chapter, PdfWriterContext& context);

// Whether the number line is left out because the title already names the chapter: formats
// other than "number" only; an empty label is always contained.
bool title_names_chapter(const std::string& title, const std::string& label);

}  // namespace sorvel::print
