// Changing the ambient library, one request at a time: the front end sends the revision it last
// saw with one `AmbientChange`; the change is applied to the stored library under the library's
// lock, checked whole and written, or refused with a short code and nothing written.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/feature/feature.hpp"
#include "src/persistence/ambient/ambient_library.hpp"

namespace sorvel::persistence {

// Held from reading "ambient-library.json" until it is written, and by whatever opens a
// library source for playback, so that the two never overlap.
std::mutex& ambient_library_lock();

// Appends one of the author's own files (checked as audio) with the given tags. Errors:
// "ambient:invalid" (tags, a path that is not UTF-8), "ambient:limit", "ambient:duplicate" and
// those of the audio check.
Result<void> add_local_ambient_source(model::AmbientLibrary& library, const std::string& path,
                                      const std::vector<std::string>& tags);

// The work behind `ambient_library_change`: the new library's view, or a bare error code.
Result<model::AmbientLibraryView> apply_ambient_change(const std::filesystem::path& data_folder,
                                                       std::uint64_t expected_revision,
                                                       const model::AmbientChange& change,
                                                       const std::filesystem::path& music_folder,
                                                       const AmbientCatalogueLookup& find_track);

}  // namespace sorvel::persistence
