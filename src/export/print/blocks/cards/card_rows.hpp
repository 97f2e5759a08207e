// The rows of a styled story block and how they fall on pages: pictures shrunk together so that
// a block that nearly fits stays on its page, runs of rows kept together (a conversation's
// message group, a whole social post, a picture with its caption), and the cut of the rows into
// one card per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/domain/layout/spans/styled_span.hpp"
#include "src/export/print/pictures/picture_source.hpp"

namespace sorvel::print {

// A pair row holds two pictures side by side (a gallery); a divider is a space with a thin rule
// at its foot.
enum class StyledRowKind : std::uint8_t { header, text, picture, pair, divider, space };

// A picture as a row places it, with the asset it came from (for the print-risk records).
struct RowPicture {
  PlacedPicture picture;
  std::string asset_id;
};

struct StyledBlockRow {
  StyledRowKind kind = StyledRowKind::space;
  // What the pagination adds up: the header's and text row's height, a picture's drawn height,
  // a pair's row height, a divider's or space's space. A text row of height 0 sets its line on
  // the baseline of the row after it (the left column beside the right).
  float height = 0;
  // Text rows.
  domain::SpanLine spans;
  std::string role;
  float size_pt = 0;
  float x_offset = 0;
  // Picture rows: the drawn width; pair rows hold two pictures.
  float width = 0;
  std::vector<RowPicture> pictures;
  // Header rows: the avatar (pictures, when loaded) and the three texts.
  std::string name, handle, timestamp;

  static StyledBlockRow of(StyledRowKind kind, float height) {
    StyledBlockRow row;
    row.kind = kind;
    row.height = height;
    return row;
  }
  static StyledBlockRow space_row(float space) { return of(StyledRowKind::space, space); }
  static StyledBlockRow divider_row(float space) { return of(StyledRowKind::divider, space); }
};

// Rows [first, end) kept on one page when they fit on one.
struct KeepTogetherGroup {
  std::size_t first = 0;
  std::size_t end = 0;  // exclusive
};

// The floor below which a picture is never shrunk, in millimetres.
inline constexpr float kCardPictureFloorMm = 22;

// Shrinks every picture and pair row by one common factor (never below the floor, nor a picture
// already lower than it) when the rows do not fit into `room` but would with every picture at its
// floor.
void shrink_card_pictures(std::vector<StyledBlockRow>& rows, float room);

float rows_height(const std::vector<StyledBlockRow>& rows, std::size_t first, std::size_t end);

// The height the chunk starting at `start` needs on its page before it begins: its first row,
// any group that begins there, and for the first chunk its first four rows.
float card_chunk_needed(const std::vector<StyledBlockRow>& rows, const std::vector<KeepTogetherGroup>& groups,
                        std::size_t start, float page_room);

// Where the chunk starting at `start` ends when `room` is free: as many rows as fit, moved back
// before a group that would be split, trailing spaces left to the next chunk, one row at least.
std::size_t card_chunk_end(const std::vector<StyledBlockRow>& rows, const std::vector<KeepTogetherGroup>& groups,
                           std::size_t start, float room, float page_room);

// The rows that open a message of a conversation, ascending: every text row whose role is
// exactly "sender" or "sender-right".
std::vector<std::size_t> conversation_message_starts(const std::vector<StyledBlockRow>& rows);

// A conversation keeps each sender with their message group (or, for a group taller than a
// page, with the first two lines of its message).
void add_conversation_groups(const std::vector<StyledBlockRow>& rows, float page_room,
                             std::vector<KeepTogetherGroup>& groups);

}  // namespace sorvel::print
