// How a section's opening layout places it on its first page: left blank, as map plates only,
// with the heading on a title page of its own, or with heading and body set at a height of the
// page ("upper" a third of the free space down, "centered" halfway, "page_foot" as low as it
// fits), the book-title layouts keeping their last block for the foot of the page.
//
// A section's placed opening is measured before it is drawn; the book's own title page is
// measured by setting it: drawn from the cursor, then moved down to its place as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/book/book.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The page layout a section is set in: "map_plate" for a section whose every block is a map,
// else its own layout when it names one; a dedication, epigraph, title page or half title
// without one is "centered"; parts and volumes, and everything else, "default".
std::string section_layout_name(const model::Section& section);
std::string section_layout_name(const model::FrontMatterBlock& front);
std::string section_layout_name(const model::Chapter& chapter);
std::string section_layout_name(const model::BackMatterBlock& back);

// Whether a layout places its content at a height of the page, and the share of the free height
// of the text block that stands above it (1 for a layout that does not place it).
struct VerticalPlacement {
  bool placed = false;
  float fraction = 1;
  bool operator==(const VerticalPlacement&) const = default;
};
VerticalPlacement layout_vertical_placement(std::string_view layout);

// The share of the free space that stands above a placed opening; none for layouts that open
// below what stands above them.
std::optional<float> opening_vertical_fraction(std::string_view layout);

// Layouts that keep their last block for the foot of the page, when they have two or more.
bool holds_back_last_block(std::string_view layout);

// A display layout sets its body centred, its pictures never wrapped: "upper", "centered",
// "book_title" and "book_title_upper".
bool is_display_layout(std::string_view layout);

// What has been drawn on the current page from a point on.
struct DrawnMark {
  std::uint32_t page = 0;
  std::size_t operations = 0;
  std::size_t logged_lines = 0;
  float cursor_mm = 0;
};
DrawnMark mark_drawn(PdfWriterContext& context);

// Moves what was drawn since the mark down so that its top stands at `fraction` of the free space
// between the top of the page and the bottom limit (1: it ends on the bottom limit). Nothing
// moves when it did not stay on the mark's page or when it is already lower.
void lower_drawn_to(PdfWriterContext& context, const DrawnMark& mark, float fraction);

}  // namespace sorvel::print
