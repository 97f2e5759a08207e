// Pictures kept in a World's images folder ("world" beside the World file): the file-name rules
// every World picture follows, reading a stored picture back, writing one the front end made,
// and importing a picture file the author chose under a free name. The World record stores only
// the name; "world.json" is not touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// The extension after the last ".", in ASCII lower case, is png, jpg, jpeg, webp or svg.
bool is_picture_file_name(std::string_view name);

// Not empty, no "/", "\" or ":", not beginning with "~", neither "." nor "..".
bool is_plain_file_name(std::string_view name);

// "image/png", "image/jpeg", "image/webp" or "image/svg+xml" for a name of four bytes or more
// with that ending (ASCII lower case); empty for any other name.
std::string map_picture_kind(std::string_view name);

struct MapPicture {
  std::string kind;   // as map_picture_kind gives it
  std::string bytes;  // the file's bytes as stored
};

// The picture `name` (its last component only) of the images folder of `world_file`, read
// whole at any time: no lock and no recovery gate. Refused for a FIFO or a device, and for a
// kind Sorvel does not show (decided by the name alone).
Result<MapPicture> read_map_image(const std::filesystem::path& world_file, std::string_view name);

// Stores `bytes` (already decoded) as the picture `name` (its last component) in the images
// folder, replacing a picture of that name whole or not at all. Runs under the storage lock.
// `decode` turns the Base64 text into bytes or the decoder's reason.
using PictureDecoder = Result<std::string> (*)(std::string_view text);
Result<std::string> write_map_image(const std::filesystem::path& world_file, std::string_view name,
                                    std::string_view base64, PictureDecoder decode);

// Copies the picture file `source` into the images folder of `world_file` and answers the name
// it is stored under: its own name, or "stem-N.ext" (N from 2 to 998) when that is taken. A
// picture already stored is never replaced. The source is read whole first (a regular file, a
// link followed, its content not looked at), then written beside its place and renamed, under
// the storage lock.
Result<std::string> import_map_image(const std::filesystem::path& world_file,
                                     const std::filesystem::path& source);

}  // namespace sorvel::persistence
