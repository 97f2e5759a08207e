// The book's list of chapter viewpoints read from a parsed array, element after element.
#pragma once

#include <vector>

#include "json/value.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values(const json::Array& elements);
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values_2(json::Array&& elements);

}  // namespace sorvel::model
