#include "model/book/pov_list_readers.hpp"

#include "model/book/book_readers.hpp"
#include "model/style/readers/element_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"

namespace sorvel::model {

namespace {
// By a copy of the description, which has no readers of its own.
constexpr json::TypeOps kPovRead = json::type_ops_v<ChapterDesignPov>;
Result<ChapterDesignPov> pov_element(const json::Value& value) {
  if (value.is_object()) return read_chapter_design_pov_from_value(value);
  if (value.is_array()) return visit_chapter_design_pov_2(value);
  return make_error(json::invalid_type_message(value, "struct ChapterDesignPov"));
}
// One viewpoint from JSON text, in either form, for the second of the two text lists; it reads
// as read_chapter_design_pov does.
Result<ChapterDesignPov> pov_text_element(json::TextPosition& at) {
  return json::read_text_as<ChapterDesignPov>(kPovRead, at);
}
}  // namespace

Result<ChapterDesignPov> visit_chapter_design_pov_2(const json::Value& elements) {
  return json::read_value_as<ChapterDesignPov>(kPovRead, elements);
}

Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values(const json::Array& elements) {
  return record_lists::read_each<ChapterDesignPov, &pov_element>(elements);
}
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_from_values_2(json::Array&& elements) {
  return record_lists::take_each<ChapterDesignPov,
                                 &record_lists::taken_record_element<ChapterDesignPov>>(
      std::move(elements));
}
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_text(json::TextPosition& at) {
  return record_lists::read_each_text<ChapterDesignPov, &read_chapter_design_pov>(at);
}
Result<std::vector<ChapterDesignPov>> read_chapter_design_povs_text_2(json::TextPosition& at) {
  return record_lists::read_each_text<ChapterDesignPov, &pov_text_element>(at);
}

}  // namespace sorvel::model
