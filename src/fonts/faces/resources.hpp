// Font files the program ships: installed resources (the curated list, the built-in faces)
// and the Debian font packages the program depends on (Noto for scripts and symbols).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

// The absolute path of a shipped font given relative to the resource folder (such as
// "resources/fonts/curated/Lora-Regular.ttf"): the installed resource folder first, then the
// build tree's. Paths that leave the folder are refused.
Result<std::filesystem::path> resolve_builtin_font_path(std::string_view relative);
Result<FontBytes> read_resource_font_file(std::string_view relative);

// The bytes of a built-in face: "Gelasio", "Inter", "Caveat", "Source Code Pro" and
// "Work Sans" from the shipped files; "Noto Sans", "Noto Naskh Arabic", "Noto Sans Bengali",
// "Noto Sans Devanagari", "Noto Sans Symbols" and "Noto Sans Symbols 2" from Debian's
// fonts-noto-core. Read once per process; nothing for a family or face that is not built in.
FontBytes builtin_face_bytes(std::string_view family, FaceStyle style);

// The built-in families whose regular face cannot be read on this machine (a resource file or
// a Debian font package missing), in the order above.
std::vector<std::string> unreadable_builtin_families();

}  // namespace sorvel::fonts
