/*
 * Checks front matter values before they are taken over as strings. The list function sends a
 * single text and each array element through the same text check, so both shapes obey one set of
 * limits.
 */
#include "src/domain/world_steps/front_matter_text.hpp"

#include "json/text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::string> check_front_matter_text(const json::Value& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.as_string();
  // Counting and the control test need whole characters.
  if (!json::is_valid_utf8(text)) return std::nullopt;
  std::size_t count = 0;
  // `next` moves `i` past the character it reads, so the loop has no step of its own.
  for (std::size_t i = 0; i < text.size();) {
    if (is_control(model::utf::next(text, i))) return std::nullopt;
    // The 512th character passes and the 513th refuses the text.
    if (++count > kFrontMatterTextLimit) return std::nullopt;
  }
  if (model::utf::is_blank(text)) return std::nullopt;
  return text;
}

std::optional<std::vector<std::string>> front_matter_text_list(const json::Value& value) {
  if (value.is_string()) {
    auto text = check_front_matter_text(value);
    if (!text) return std::nullopt;
    return std::vector<std::string>{std::move(*text)};
  }
  // An empty array passes and gives an empty list, not nothing.
  if (!value.is_array() || value.size() > kFrontMatterListLimit) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const json::Value& element : value.as_array()) {
    auto text = check_front_matter_text(element);
    if (!text) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  return texts;
}

}  // namespace sorvel::domain
