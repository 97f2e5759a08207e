// A plain write: small per-user files whose loss costs little and whose writer must never wait.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

enum class PlainFlush { No, ToDisk };

// Replaces the content of `path` with `bytes` in place (created when missing, a link followed).
// Takes no lock and consults no recovery gate; a failure may leave the file short. Anything but a
// regular file is refused without blocking. With `ToDisk` the bytes are flushed before closing.
// A file that is created gets `create_mode` (less the umask); an existing one keeps its mode.
Result<void> write_file_plainly(const std::filesystem::path& path, std::string_view bytes,
                                PlainFlush flush = PlainFlush::No, unsigned create_mode = 0666);

}  // namespace sorvel::persistence
