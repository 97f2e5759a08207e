// Wiki references in a World's text fields: an author links an entry by writing `[[ID|label]]`,
// or `[[ID]]` to show the entry's name.
// The scanner reads one field's stored text and answers every reference in document order with
// its byte offsets in the stored text, passing over code spans, fenced blocks and images. It
// changes nothing; the entry merge and deletion planners decide what to rewrite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/results/entry_change_records.hpp"

namespace sorvel::persistence {

inline constexpr std::size_t kWikiTextLimit = 2'097'152;  // 2 MiB

using model::WikiReference;

// `inline_mode` for one-line fields (summaries, free-form entry fields); block mode otherwise.
Result<std::vector<WikiReference>> find_wiki_references(std::string_view text, bool inline_mode);

// One text field of a World that may hold Wiki references.
struct WikiTextField {
  std::string pointer;
  bool inline_mode = false;
};

// The World's Wiki text fields in ascending byte order of their pointers. Free-form entry fields
// are those no template of the entry's kind declares and that hold no entry reference
// (`reference_pointers`, sorted).
std::vector<WikiTextField> wiki_text_fields(const json::Value& world,
                                            const std::vector<std::string>& reference_pointers);

// Text white space as the scanner and the planners trim it.
bool is_text_space(char32_t c);
std::string_view trim_text_space(std::string_view text);

}  // namespace sorvel::persistence
