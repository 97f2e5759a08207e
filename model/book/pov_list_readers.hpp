// The book's list of chapter viewpoints read from a parsed array, element after element, and
// from JSON text.
#pragma once

#include <vector>

#include "json/named_readers.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"

namespace sorvel::model {

Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values(const json::Array& elements);
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values_2(json::Array&& elements);
// One viewpoint by position from the borrowed elements of a parsed array.
Result<ChapterDesignPov> visit_chapter_design_pov_2(const json::Value& elements);
// The list from JSON text, the reader standing just inside the opening bracket; the two read
// alike, each through its own element reader.
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_text(json::TextPosition& at);
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_text_2(json::TextPosition& at);

}  // namespace sorvel::model
