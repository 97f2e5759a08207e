// The one slug of file names and anchors, shared by the exporters and the narration files.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// Full Unicode lower-casing; every character that is neither alphabetic nor numeric (any script)
// nor "-" becomes its own "-"; "-" trimmed from both ends. Empty for a text without letters or
// digits; callers pick their own default.
std::string slugify(std::string_view text);

}  // namespace sorvel::domain
