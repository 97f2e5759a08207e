// The rows of a story card and how they fall on pages: pictures shrunk together so that a block
// that nearly fits stays on its page, runs of rows kept together (a conversation's message
// group, a whole social post, a picture with its caption), and the cut of the rows into one
// framed card per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvel::print {

// A pair row holds two pictures side by side (a gallery); a divider is a space with a thin rule
// at its foot.
enum class CardRowKind : std::uint8_t { header, text, picture, pair, divider, space };

struct CardRow {
  CardRowKind kind = CardRowKind::space;
  float height = 0;
  float width = 0;            // a picture's drawn width
  std::size_t part = 0;       // the card part a text or picture row comes from
  std::uint32_t line = 0;     // a text row's first line within its part
  std::uint32_t lines = 1;    // the lines it holds (a message in its bubble holds them all)
};

struct KeepTogether {
  std::size_t first = 0;
  std::size_t end = 0;  // exclusive
};

// The floor below which a picture is never shrunk, in millimetres.
inline constexpr float kCardPictureFloorMm = 22;

// Shrinks every picture and pair row by one common factor (never below the floor, nor a picture already
// lower than it) when the rows do not fit into `room` but would with every picture at its floor.
void shrink_card_pictures(std::vector<CardRow>& rows, float room);

float rows_height(const std::vector<CardRow>& rows, std::size_t first, std::size_t end);

// The height the chunk starting at `start` needs on its page before it begins: its first row,
// any group that begins there, and for the first chunk its first four rows.
float card_chunk_needed(const std::vector<CardRow>& rows, const std::vector<KeepTogether>& groups,
                        std::size_t start, float page_room);

// Where the chunk starting at `start` ends when `room` is free: as many rows as fit, moved back
// before a group that would be split, trailing spaces left to the next chunk, one row at least.
std::size_t card_chunk_end(const std::vector<CardRow>& rows, const std::vector<KeepTogether>& groups,
                           std::size_t start, float room, float page_room);

}  // namespace sorvel::print
