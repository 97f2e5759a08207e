#include "src/persistence/ambient/ambient_playback_open.hpp"

#include <algorithm>
#include <mutex>

#include "json/text.hpp"
#include "src/persistence/ambient/ambient_changes.hpp"
#include "src/persistence/ambient/ambient_library.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBundled = "bundled:";

// The catalogue's file of a track in the music folder; the stored path of a source is not used.
Result<ProbedAudioFile> probe_catalogue_track(const fs::path& music_folder, std::string_view id,
                                              const AmbientCatalogueLookup& find_track) {
  auto track = find_track(id);
  if (!track) return std::move(track).take_error();  // unknown id, or an unusable catalogue
  auto file = resolve_ambient_file(music_folder, *track);
  if (!file) return std::move(file).take_error();
  std::string path = file->string();
  if (!json::is_valid_utf8(path)) return make_error("ambient:invalid");
  return probe_ambient_audio_file(path);
}

}  // namespace

Result<ProbedAudioFile> open_selected_ambient_source(const fs::path& data_folder, std::uint64_t revision,
                                                     const std::string& id, const fs::path& music_folder,
                                                     const AmbientCatalogueLookup& find_track) {
  std::lock_guard hold(ambient_library_lock());
  auto library = read_ambient_library_file(data_folder);
  if (!library) return std::move(library).take_error();
  if (library->revision != revision || !library->selected_id || *library->selected_id != id)
    return make_error("ambient:stale");
  const model::AmbientSource* source = find_ambient_source(library->sources, id);
  if (!source) return make_error("ambient:missing");
  if (id.starts_with(kBundled))
    return probe_catalogue_track(music_folder, std::string_view(id).substr(kBundled.size()), find_track);
  // A preset whose file was deleted stays missing here; adding it again makes the file anew.
  return probe_ambient_audio_file(source->path);
}

Result<OpenFile> open_catalogue_track_file(const fs::path& music_folder, const std::string& id,
                                           const AmbientCatalogueLookup& find_track) {
  auto probed = probe_catalogue_track(music_folder, id, find_track);
  if (!probed) return std::move(probed).take_error();
  return std::move(probed->file);
}

}  // namespace sorvel::persistence
