// Font files the program ships: installed resources (the curated list) and the built-in faces
// it carries in its own data.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/platform/path_resolver.hpp"

namespace sorvel::fonts {

// The absolute path of a shipped font given relative to the resource folder (such as
// "resources/fonts/curated/Lora-Regular.ttf"): the installed resource folder first, then the
// build tree's. Paths that leave the folder are refused.
Result<std::filesystem::path> resolve_builtin_font_path(std::string_view relative);
// The bytes of such a file: from the resource folder `app`'s resolver names, else from the build
// tree's (a run from a build folder). The error names the relative path and the last failure's
// cause: "Cannot read the bundled font "{file}": {cause}".
Result<FontBytes> read_resource_font_file(const platform::PathResolver& app, std::string_view relative);
// The same over the desktop's own resolver.
Result<FontBytes> read_resource_font_file(std::string_view relative);
// The first of `folders` where the file resolves and reads whole.
Result<FontBytes> read_resource_font_file_in(const std::vector<std::filesystem::path>& folders,
                                             std::string_view relative);

// Reads a shipped font by its path text for code handed a reader (the glyph coverage's
// suggestions): exactly what `read_resource_font_file` answers for `app`, its error text included.
using ResourceFontReader = std::function<Result<FontBytes>(const std::string&)>;
ResourceFontReader resource_font_reader(platform::PathResolver app);
ResourceFontReader resource_font_reader();

// The bytes of a built-in face: "Gelasio", "Inter", "Caveat", "Source Code Pro", "Work Sans",
// "Noto Sans", "Noto Naskh Arabic", "Noto Sans Bengali", "Noto Sans Devanagari",
// "Noto Sans Symbols" and "Noto Sans Symbols 2", all from the program's own data. Read once per
// process. The error names the file: "Cannot read the bundled font "{file}": {cause}".
Result<FontBytes> read_builtin_face(std::string_view family, FaceStyle style);
// The same, nothing for a face that cannot be read or is not built in.
FontBytes builtin_face_bytes(std::string_view family, FaceStyle style);

}  // namespace sorvel::fonts
