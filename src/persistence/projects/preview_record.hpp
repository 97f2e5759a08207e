// The project's preview record (.sorvel-preview.json): the page count of the last typesetting
// run, stamped with digests of the book and styles files it read, so the count is known to
// belong to exactly that content. Written only when neither file changed during the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvel::persistence {

struct PreviewSource {
  std::string book_hash;
  std::string styles_hash;  // the digest of no bytes when there is no styles file
  bool operator==(const PreviewSource&) const = default;
};

// Appends the record's `source` object, one level deep in its pretty layout: `bookHash` and
// then `stylesHash`, each on a line of its own.
void write_preview_source(std::string& out, const PreviewSource& source);

// None when the project's files cannot be resolved or read; never an error.
std::optional<PreviewSource> take_preview_fingerprint(const std::filesystem::path& project);

// After a successful run: writes the record when the fingerprint taken before still holds.
// Failures only mean that no record is written.
void refresh_preview_record(const std::filesystem::path& project,
                            const std::optional<PreviewSource>& before, std::uint32_t page_count);

}  // namespace sorvel::persistence
