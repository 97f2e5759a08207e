// Raising a book's inside and outside margins to the printer's minimums for its page count, in
// the active style profile and in the print export settings. Never lowers a margin.
#pragma once

#include <cstdint>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::domain {

bool print_bleed_on(const model::Book& book);

// True when a margin was raised; fails when no profile has the active id.
Result<bool> raise_margins_for_print(model::Book& book, std::uint32_t page_count);

}  // namespace sorvel::domain
