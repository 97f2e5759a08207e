// One SHA-256 value over the content a cloud snapshot of a book would carry: equal fingerprints
// mean the same files with the same bytes under the same paths, apart from the desk state, the
// writing ledger and the manifest's modification time, which change without the book changing.
#pragma once

#include <filesystem>
#include <string>

#include "src/persistence/cloud/archive/cloud_entries.hpp"

namespace sorvel::persistence::cloud_archive {

CloudResult<std::string> local_book_fingerprint(const std::filesystem::path& project_folder);

}  // namespace sorvel::persistence::cloud_archive
