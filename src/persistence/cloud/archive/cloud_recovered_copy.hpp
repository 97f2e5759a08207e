// A kept recovery copy of a book, staged for putting back: copied into "Recovered.bookproj" of a
// staging folder with the same selection and checks a cloud archive gets, and proved faithful by
// the local fingerprints of the source before and after and of the copy.
#pragma once

#include <filesystem>
#include <string>

#include "src/persistence/cloud/archive/cloud_archive.hpp"

namespace sorvel::persistence::cloud_archive {

inline constexpr const char* kRecoveredFolderName = "Recovered.bookproj";

// Copies `source` (a book folder whose manifest must carry `expected_project_id`) into
// `staging`/"Recovered.bookproj". Only adds to the target; a partly filled one is the caller's
// to remove.
CloudResult<UnpackedCloudBook> copy_recovered_cloud_book(const std::filesystem::path& source,
                                                         const std::filesystem::path& staging,
                                                         const std::string& expected_project_id);

}  // namespace sorvel::persistence::cloud_archive
