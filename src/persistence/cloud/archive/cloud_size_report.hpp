// How large a book is against the cloud limits, by kind of content, with its largest files:
// counted from the listing a snapshot would carry, without building one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/exchange.hpp"
#include "src/persistence/cloud/archive/cloud_entries.hpp"

namespace sorvel::persistence::cloud_archive {

struct CloudSizeReport {
  std::uint64_t sourceBytes = 0;
  std::uint64_t fileCount = 0;
  std::uint64_t maxArchiveBytes = kCloudArchiveLimit;
  std::uint64_t maxExpandedBytes = kCloudExpandedLimit;
  bool cacheExcluded = true;
  std::vector<model::SizeReportCategory> categories;
  std::vector<model::SizeReportFile> largestFiles;
};
SORVEL_JSON_RECORD(CloudSizeReport);

CloudResult<CloudSizeReport> build_cloud_size_report(const std::filesystem::path& project_folder);

}  // namespace sorvel::persistence::cloud_archive
