// The narration master's two file steps: the guard that refuses to write a master through a
// symbolic link, and the WAV master writer (16-bit PCM at 44,100 samples a second), which streams
// the file through a small buffer into a temporary beside the master and renames it into place,
// so a failure never leaves a damaged file under the master's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// "{path} is a symbolic link; refusing to write a master through it" for a link (its target
// missing or not); nothing for anything else, a failed status query included.
Result<void> ensure_master_not_symlink(const std::string& path);

// The largest sample data a WAV file's 32-bit size fields can describe.
inline constexpr std::uint64_t kWavDataLimit = 4'294'967'259;

// Each sample is clamped to -1..1, scaled by 32,767 and rounded half away from zero (NaN is 0),
// little-endian after the 44-byte header. Errors, each with the path and the cause: "could not open" (too
// long for a WAV, a link or a folder at the path, the file or its header cannot be written), "could not
// write" (a sample), "could not finish" (the last of the buffer, the sizes, the flush or the rename).
Result<void> write_wav_master(const std::filesystem::path& path, std::span<const float> samples,
                              std::uint16_t channels);

}  // namespace sorvel::persistence
