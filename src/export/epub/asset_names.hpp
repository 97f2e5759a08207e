// The name under which a project picture is packed: every writer that refers to a packed picture
// computes it here, so references and entries always agree.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::exporting {

// The name unchanged when it is plain (letters, digits, "-", ".", "_"; not starting with "." or a
// reserved prefix of generated pictures); otherwise "sorvel-asset-<sha256 of the name>.<ext>".
std::string asset_file_name(std::string_view filename);

}  // namespace sorvel::exporting
