// The folders and dates of batch exports (review copies, release packs, publishing packages).
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"

namespace sorvel::exporting {

// Under the storage lock, behind the pending-recovery gate: creates the folder and its parents.
Result<void> probe_output_path(const std::filesystem::path& folder);

// Creates `base`, or when it is taken the first free one of "<base>-2" … "<base>-10000";
// the parent folders are made first, through `probe_output_path`.
Result<std::filesystem::path> unique_export_path(const std::filesystem::path& base);

// Today as "YYYY-MM-DD", in UTC or in the computer's time zone.
std::string utc_date_text();
std::string local_date_text();

}  // namespace sorvel::exporting
