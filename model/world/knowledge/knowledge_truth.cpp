/*
 * Reads a truth word from a bare name, a parsed value or JSON text. The value and text roads both
 * send a string to the same name lookup and leave other forms to the generic reader.
 */
#include "model/world/knowledge/knowledge_truth.hpp"

#include <iterator>
#include <string>

#include "json/error_texts.hpp"
#include "json/record.hpp"
#include "json/text_peek.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

Result<KnowledgeTruth> knowledge_truth_from_name(std::string_view name) {
  // The matching index is cast to the enum, so the order here must follow KnowledgeTruth:
  // "unknown" gives 2.
  static constexpr std::string_view kWords[] = {"true", "false", "unknown"};
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (name == kWords[i]) return static_cast<KnowledgeTruth>(i);
  return make_error(j::unknown_variant(name, kWords));
}

Result<KnowledgeTruth> deserialize_knowledge_truth_value(const j::Value& value) {
  if (value.is_string()) return knowledge_truth_from_name(value.as_string());
  return j::read_value<KnowledgeTruth>(value);
}

Result<KnowledgeTruth> read_knowledge_truth_json(j::TextPosition& at) {
  if (j::peek_text_byte(at) != '"') return j::read_text_at<KnowledgeTruth>(at);
  auto name = j::read_text_at<std::string>(at);
  if (!name) return std::move(name).take_error();
  auto truth = knowledge_truth_from_name(name.value());
  if (!truth) return j::text_error_here(j::TextCursor(at), truth.error());
  return truth;
}

}  // namespace sorvel::model
