// A project manifest read straight from its open file, for the callers that only ask whether a
// folder holds a readable manifest (the backup store's test for a dated backup).
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::persistence {

// The record of the whole text of the open `manifest.json` (only white space may follow it), by
// the record rules: a fault is answered with its line and column, a failed read with the
// system's text. `path` only names the file in those texts.
Result<model::ProjectManifest> read_project_manifest_stream(const OpenFile& file,
                                                            const std::filesystem::path& path);

}  // namespace sorvel::persistence
