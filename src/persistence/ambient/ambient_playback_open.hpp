// Opening an ambient sound for playback: the library's selected source, checked against the
// revision and the selection the front end last saw, or a built-in music track by its id. Both
// pass the file through the audio check; nothing is written.
#pragma once

#include <filesystem>
#include <string>

#include "src/persistence/ambient/ambient_audio_check.hpp"
#include "src/persistence/ambient/ambient_library.hpp"

namespace sorvel::persistence {

// Under the library's lock. Errors: the library's read errors, "ambient:stale" (another revision,
// or `id` is not the selected source), "ambient:missing", and those of the audio check.
Result<ProbedAudioFile> open_selected_ambient_source(const std::filesystem::path& data_folder,
                                                     std::uint64_t revision, const std::string& id,
                                                     const std::filesystem::path& music_folder,
                                                     const AmbientCatalogueLookup& find_track);

// "ambient:unsupported" for an id the catalogue does not hold; the audio check's errors.
Result<OpenFile> open_catalogue_track_file(const std::filesystem::path& music_folder, const std::string& id,
                                           const AmbientCatalogueLookup& find_track);

}  // namespace sorvel::persistence
