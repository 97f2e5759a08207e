// The ambient sound library of "ambient-library.json" in the application's data folder: reading
// it with its rules, bringing its built-in tracks up to date from the catalogue, and the view
// the front end gets. Errors are the library's short codes ("ambient:read", ...).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/feature/feature.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kAmbientLibraryFileLimit = 4'194'304;  // 4 MiB
inline constexpr std::size_t kAmbientSourceCountLimit = 256;

// The built-in catalogue's track of an id, or none (also when the catalogue is unusable).
using AmbientCatalogueLookup = std::function<Result<model::CatalogueTrack>(std::string_view track_id)>;

// At most 24 distinct words of the fixed tag list.
Result<void> validate_ambient_tags(const std::vector<std::string>& tags);
Result<void> validate_ambient_library(const model::AmbientLibrary& library);

// The library's pretty JSON written atomically over `file`; the caller answers any failure as
// "ambient:write".
Result<void> write_ambient_library_file(const std::filesystem::path& file, const model::AmbientLibrary& library);

// The first source whose id equals `id` byte for byte, or none.
const model::AmbientSource* find_ambient_source(const std::vector<model::AmbientSource>& sources,
                                                std::string_view id);
model::AmbientSource* find_ambient_source(std::vector<model::AmbientSource>& sources, std::string_view id);

// A missing file is the empty library; nothing is written.
Result<model::AmbientLibrary> read_ambient_library_file(const std::filesystem::path& data_folder);

// The file of a built-in track in `music_folder` (which must be absolute, "ambient:localOnly"),
// made canonical when it is there and left as joined when it is not.
Result<std::filesystem::path> resolve_ambient_file(const std::filesystem::path& music_folder,
                                                   const model::CatalogueTrack& track);

// The library source of a built-in track at `file`: "bundled:" + id, the track's title and
// genres, no attribution or mood; a path that is not valid UTF-8 is "ambient:invalid".
Result<model::AmbientSource> make_catalogue_track_source(const model::CatalogueTrack& track,
                                                         const std::filesystem::path& file);

// Rewrites every "bundled:" source whose track the catalogue holds from that track; the track's
// file lies in `music_folder`, which must be absolute ("ambient:localOnly").
Result<void> resolve_bundled_ambient_sources(model::AmbientLibrary& library,
                                             const std::filesystem::path& music_folder,
                                             const AmbientCatalogueLookup& find_track);

model::AmbientLibraryView ambient_library_view(model::AmbientLibrary library,
                                               const AmbientCatalogueLookup& find_track);

// The work behind `ambient_library_load`: read, resolve, view.
Result<model::AmbientLibraryView> load_ambient_library(const std::filesystem::path& data_folder,
                                                       const std::filesystem::path& music_folder,
                                                       const AmbientCatalogueLookup& find_track);

}  // namespace sorvel::persistence
