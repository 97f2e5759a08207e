#include "model/book/pov_list_readers.hpp"

#include "model/book/book_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"

namespace sorvel::model {

Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values(const json::Array& elements) {
  return record_lists::read_each<ChapterDesignPov, &read_chapter_design_pov_from_value>(elements);
}
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values_2(json::Array&& elements) {
  return record_lists::take_each<ChapterDesignPov, &record_lists::taken_by_table<ChapterDesignPov>>(
      std::move(elements));
}

}  // namespace sorvel::model
