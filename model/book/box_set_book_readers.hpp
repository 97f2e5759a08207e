// The value of a book's `boxSetBooks` handed over: null is none, an array the listed books, each
// taken by the book's own entry.
#pragma once

#include <optional>
#include <vector>

#include "json/value.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

Result<std::optional<std::vector<BoxSetBook>>> read_box_set_books_from_value(json::Value&& value);

}  // namespace sorvel::model
