// The series package inside a book's cloud listing: the package the book carries (from this
// device's series registry, else from a marker folder already in the book) takes the place of the
// marker folders' own entries, after the checks that keep the two from clashing.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "src/persistence/cloud/archive/cloud_entries.hpp"
#include "src/persistence/cloud/series/cloud_series_package.hpp"

namespace sorvel::persistence::cloud_archive {

// None (and `entries` unchanged) for a book outside any series; otherwise the package, with the
// marker folders' entries removed from `entries`.
CloudResult<std::optional<cloud_series::SeriesPackage>> check_series_package_entries(
    const std::filesystem::path& book_folder, std::vector<CloudEntry>& entries);

// The archive path of a package entry: its marker folder, "/" and the entry name.
std::string series_archive_path(const cloud_series::SeriesPackage& package, const std::string& name);

}  // namespace sorvel::persistence::cloud_archive
