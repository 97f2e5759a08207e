// The members of a JSON object by their texts, for a caller that reads one large member by the
// text road instead of building the whole value first.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace sorvel::json {

// Each key with the text of its value, in document order, without building the values. The whole
// text is checked as JSON; text that is not an object gives an empty list.
Result<std::vector<std::pair<std::string, std::string_view>>> object_member_texts(std::string_view text);

}  // namespace sorvel::json
