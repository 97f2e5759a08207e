// The front matter of a Markdown note: the YAML block between "---" lines at its top, read as
// plain named properties (every scalar a text), and the body after it.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::persistence {

struct NoteSplit {
  json::Object properties;
  std::string body;
};

// The text must already be valid UTF-8.
Result<NoteSplit> split_note_front_matter(std::string_view text);

}  // namespace sorvel::persistence
