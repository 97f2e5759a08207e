// The one writer of stored files: the destination always holds its old or its new whole content.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// Temporaries are ".sorvel-write-<uuid>.tmp" beside their destination.
inline constexpr std::string_view kWriteTemporaryPrefix = ".sorvel-write-";
inline constexpr std::string_view kWriteTemporarySuffix = ".tmp";

// Whether a file name has the exact form of a temporary of the atomic writer or copier.
bool is_write_temporary_name(std::string_view name);

// A fresh temporary path in `folder` (the empty folder is the current one).
std::filesystem::path write_temporary_in(const std::filesystem::path& folder);

// Writes `bytes` to a fresh temporary beside `path` (created new), flushes it, gives it the mode
// (and, where the system allows, the owner) of the file it replaces, renames it over `path` and
// flushes the folder. Takes the storage lock, refuses a path with a NUL byte and destinations
// inside a book or World with a pending recovery, and creates no folders. On failure the
// temporary is removed and the old destination is untouched.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The same for a buffer the caller hands over (a finished package): it is let go as soon as it is
// written, so a large export does not hold its bytes while the caller finishes.
Result<void> write_file_atomically_owned(const std::filesystem::path& path, std::string bytes);

// The same replace in three steps, for a caller that checks whether it may go ahead while the new
// content is written: the disk's flush of a large file then overlaps the check.
//   begin   (under the storage lock) refuses what write_file_atomically refuses, names the temporary;
//   write   (on any thread, once) creates, fills and flushes the temporary;
//   commit  (under the storage lock) renames it over the destination and flushes the folder.
// Dropped before its commit, it removes its temporary; the destination is untouched until then.
class StagedReplace {
 public:
  static Result<StagedReplace> begin(const std::filesystem::path& path);
  Result<void> write(std::string_view bytes);
  Result<void> commit();

  // `write` in pieces, for content too large to build in memory first: `open` creates the
  // temporary, `append` and `write_at` fill it, `finish` flushes it. A failed step removes the
  // temporary; the system's text is answered.
  Result<void> open();
  Result<void> append(std::string_view bytes);
  Result<void> write_at(std::uint64_t offset, std::string_view bytes);
  Result<void> finish();

  StagedReplace(StagedReplace&& other) noexcept;
  StagedReplace& operator=(StagedReplace&&) = delete;
  ~StagedReplace();

 private:
  friend Result<StagedReplace> begin_staged(const std::filesystem::path&, bool);
  StagedReplace() = default;
  void discard() noexcept;

  std::filesystem::path path_, folder_, temporary_;
  std::optional<struct stat> old_;
  bool replace_ = true;
  int fd_ = -1;
};

// The same for a file that must be new: the finished temporary takes the name only when nothing
// is there yet, else the write fails with the system's EEXIST text and leaves nothing behind.
Result<void> write_new_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// For small records that must appear whole and never replace one already there: creates
// `temporary` new (never over an existing name), writes and flushes `bytes`, then publishes it as
// `path` by a hard link, which fails with the system's EEXIST text when `path` exists. The
// temporary name is removed afterwards whatever happened (a failure to remove it is ignored),
// and the folder is flushed after a publication. Takes no lock and applies no recovery gate: the
// callers check those themselves. A failed link answers `link_failure` before the system's text.
Result<void> publish_new_file_by_link(const std::filesystem::path& temporary,
                                      const std::filesystem::path& path, std::string_view bytes,
                                      std::string_view link_failure = {});

// For small records written whole under a temporary name first: creates `temporary` new (never
// over an existing name), writes and flushes `bytes`, then links it as `path`, which fails when
// `path` exists (never replacing a record already there; where hard links are lacking it is moved
// there without replacing instead). The temporary
// name is removed afterwards whatever happened (a failure to remove it is ignored). Takes no lock
// and applies no recovery gate: the callers check those themselves. A failure answers the
// system's text of the first step that failed.
Result<void> move_new_file_into_place(const std::filesystem::path& temporary,
                                      const std::filesystem::path& path, std::string_view bytes);

// Gives the open file `fd` the mode (and, where the system allows, the owner) of the regular file
// at `replaced`, which it is about to replace; nothing when there is none. For writers that need
// their own temporaries (the journal's slots).
void keep_mode_and_owner_of(int fd, const std::filesystem::path& replaced);
// The same, but with no file at `replaced` gives `fd` the mode a file created there would get
// (0666 less the process's umask), so a file moved into place reads like one written there.
void give_mode_of_replaced_or_new(int fd, const std::filesystem::path& replaced);

// Renames `from` to `to` unless `to` exists (EEXIST then); -1 and errno on failure, as rename.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace sorvel::persistence
