// Pictures kept in a World's images folder ("world" beside the World file): the file-name rules
// every World picture follows, and the import of a picture file the author chose, copied in
// under a free name. The World record stores only the name; "world.json" is not touched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// The extension after the last ".", in ASCII lower case, is png, jpg, jpeg, webp or svg.
bool is_picture_file_name(std::string_view name);

// Not empty, no "/", "\" or ":", not beginning with "~", neither "." nor "..".
bool is_plain_file_name(std::string_view name);

// Copies the picture file `source` into the images folder of `world_file` and answers the name
// it is stored under: its own name, or "stem-N.ext" (N from 2 to 998) when that is taken. A
// picture already stored is never replaced. The copy is whole or absent (written beside its
// place and renamed), reads only a regular file within the asset cap, and runs under the
// storage lock.
Result<std::string> import_map_image(const std::filesystem::path& world_file,
                                     const std::filesystem::path& source);

}  // namespace sorvel::persistence
