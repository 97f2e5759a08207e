// A batch export's folder written under a hidden name beside its place and given its dated name
// by one rename once whole, so that an export stopped part way never leaves a folder that looks
// finished.
#pragma once

#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::exporting {

class StagedExportFolder {
 public:
  // Creates ".<name>.<uuid>.incomplete" beside `base` (the parent made as needed), locked by the
  // file of that name plus ".lock" for as long as the export runs. Folders of this form that
  // ended exports left there (their lock free or gone) are removed first.
  static Result<StagedExportFolder> begin(const std::filesystem::path& base);

  const std::filesystem::path& path() const { return folder_; }

  // Renames the folder to `base`, or when that is taken to the first free one of "<base>-2" …
  // "<base>-10000", never over anything already there; gives the name it took.
  Result<std::filesystem::path> publish();

  StagedExportFolder(StagedExportFolder&& other) noexcept;
  StagedExportFolder& operator=(StagedExportFolder&&) = delete;
  // An unpublished folder goes with everything in it.
  ~StagedExportFolder();

 private:
  StagedExportFolder(std::filesystem::path base, std::filesystem::path folder,
                     std::filesystem::path lock_file, persistence::FileLock lock);

  std::filesystem::path base_, folder_, lock_file_;
  std::optional<persistence::FileLock> lock_;
  bool done_ = false;
};

}  // namespace sorvel::exporting
