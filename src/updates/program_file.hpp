// The program file on Linux: finding it, replacing it with a verified package, and
// starting the new program in place of the running one.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "json/result.hpp"

namespace sorvel::updates {

// The exit code of a restart; the exit guard never holds a request with it.
inline constexpr int kRestartExitCode = 2147483647;

// The file an update replaces: the AppImage when running from one ($APPIMAGE),
// otherwise the running executable.
Result<std::filesystem::path> running_program_file();

// Replaces `program` with `bytes`: a temporary ".sorvel-write-<uuid>.tmp" beside it,
// with the old file's permission bits, written, flushed, renamed over it, and the
// folder flushed. Where this user may not replace the file, refuses before touching
// anything; on any failure the old program stays whole.
Result<void> replace_program_file(const std::filesystem::path& program, std::span<const std::uint8_t> bytes);

// Starts `program` with `arguments` in place of this process (the same process id, so
// the single-instance lock passes to it as the old descriptors close). Answers only on
// failure.
Error exec_program(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace sorvel::updates
