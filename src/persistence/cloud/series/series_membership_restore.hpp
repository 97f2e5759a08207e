// Puts a book that came from the cloud back into its series on this device: the membership its
// series marker folder carries goes into the series registry, and a series World it brings is
// installed beside the book when the series has none (or, with `replace_world`, replaces the
// series' link to a different one; the former World folder is never touched).
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/series/series.hpp"
#include "src/persistence/cloud/series/cloud_series_package.hpp"

namespace sorvel::persistence::cloud_series {

// Under the storage lock; nothing to do when the package folder carries no series marker. On any
// failure the registry is as before and no new World folder remains.
Result<void> restore_series_membership(const std::filesystem::path& registry,
                                       const std::filesystem::path& book_folder,
                                       const std::filesystem::path& package_folder, bool replace_world);

// Replaces the entry naming the same folder (or appends one), then orders the books by position,
// equal positions keeping their order.
void upsert_series_book(model::Series& series, const std::string& project_path, std::uint32_t position,
                        const std::optional<std::string>& blurb, const std::optional<std::string>& link);

}  // namespace sorvel::persistence::cloud_series
