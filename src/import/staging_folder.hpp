// The staging folder of one manuscript preparation: "sorvel-manuscript-stage-<uuid>" in the
// temporary folder, removed with everything in it when its owner drops it.
//
// The owning process holds an advisory lock on a file inside it for as long as it lives, so a
// later start (or another process) can tell a folder left behind by a crash from one in use:
// `sweep_stale_staging_folders` removes only folders whose lock nobody holds. A folder is made
// and locked under another name first, so no sweep ever sees it unlocked.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "json/result.hpp"

namespace sorvel::importers {

class StagingFolder {
 public:
  // "Could not prepare manuscript import: …" when the folder cannot be made.
  static Result<std::unique_ptr<StagingFolder>> create();
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  StagingFolder(std::filesystem::path path, int lock_fd) : path_(std::move(path)), lock_fd_(lock_fd) {}
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// The folder of one new preparation (or re-import, or commit); "Could not prepare manuscript
// import: …" when it cannot be made.
Result<std::unique_ptr<StagingFolder>> create_import_staging_dir();

// Removes the staging folders in `temporary` (the system's temporary folder by default) that
// no live process holds. Answers how many were removed.
std::size_t sweep_stale_staging_folders(std::filesystem::path temporary = {});

}  // namespace sorvel::importers
