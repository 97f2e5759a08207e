// Finding a vault's file by its bare file name (the World import's embeds and links).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::fonts {

// Advances `it` to the next path whose file name (the text after the last "/") equals the
// name byte for byte and returns it; nothing when the paths run out.
std::optional<std::string> next_path_with_file_name(std::vector<std::string>::const_iterator& it,
                                                    std::vector<std::string>::const_iterator end,
                                                    std::string_view name);

}  // namespace sorvel::fonts
