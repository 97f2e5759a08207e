// Copies into a project: the copy appears whole under its name or not at all.
#pragma once

#include <cstdint>

#include <filesystem>
#include <functional>
#include <string_view>

#include "json/result.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

// Copies the regular file `source` (a link followed when `source_links` says so; no FIFO, no
// device; any size, streamed; `kind` names the file in refusals) to a fresh temporary beside `destination`, flushes it and
// renames it to `destination`, which must not exist yet. Takes the storage lock and refuses a
// destination inside a book or World with a pending recovery. A failure (a full disk included)
// removes the temporary and leaves nothing at `destination`.
Result<void> copy_file_atomically(const std::filesystem::path& source,
                                  const std::filesystem::path& destination, FileKind kind,
                                  Links source_links);

// Streams the regular file `source` (no link, no size cap) in blocks of 64 KiB into `target`,
// which is created new: anything already there, a link included, fails the copy with the
// system's text and stays as it was. Blocks of zeros are left as holes, so a sparse source
// copies without filling the disk. The copy is flushed to disk before it is closed; a failure
// may leave a part-written target for the caller to remove with its staging folder.
// With `CopyAttributes::Mode` the copy also takes the source's permission bits, as the platform's
// file copy does; with `CopyAttributes::ModeAndTimes` its access and modification times too (best
// effort: a file system that keeps no such bits still gets the contents).
enum class CopyAttributes : std::uint8_t { None, Mode, ModeAndTimes };
Result<void> copy_file_streamed_new(const std::filesystem::path& source, const std::filesystem::path& target,
                                    CopyAttributes attributes = CopyAttributes::None);

// Creates `target` new (anything already there, a link included, fails with the system's text)
// and hands `fill` a writer that appends to it; when `fill` succeeds the file is flushed to disk
// and closed. A failure of `fill` or of a write is returned as it is and may leave a part-written
// target for the caller to remove with its staging folder.
using ChunkWriter = std::function<Result<void>(std::string_view bytes)>;
Result<void> write_new_file_streamed(const std::filesystem::path& target,
                                     const std::function<Result<void>(const ChunkWriter& write)>& fill);

// Creates `target` new under its own name (never over anything there), writes `bytes` and
// flushes them before closing; a file it created is removed again when writing or flushing fails.
Result<void> write_new_file_flushed(const std::filesystem::path& target, std::string_view bytes);

}  // namespace sorvel::persistence
