/*
 * Reads, checks and writes the stored library of ambient sounds and prepares the copy the front
 * end gets. Loading keeps a fixed order: the file is measured, read and parsed, its rules are
 * checked, its "bundled:" sources are rebuilt from the catalogue, and last the ids of unavailable
 * sources are gathered beside it. The rebuilt sources live in the returned copy alone; loading
 * writes nothing back. No function here takes the library's lock, so a caller that needs the file
 * to hold still holds that lock around the call, as the playback opening does.
 */
#include "src/persistence/ambient/ambient_library.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>

#include "json/text.hpp"
#include "src/persistence/ambient/ambient_sources.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 24> kTagWords{"rain",
                                                     "wind",
                                                     "lofi",
                                                     "coast",
                                                     "night",
                                                     "forest",
                                                     "elvish",
                                                     "romance",
                                                     "western",
                                                     "thriller",
                                                     "maritime",
                                                     "fireplace",
                                                     "noir-jazz",
                                                     "adventure",
                                                     "cosy-folk",
                                                     "post-rock",
                                                     "historical",
                                                     "electronic",
                                                     "dark-fantasy",
                                                     "oud-acoustic",
                                                     "gothic-horror",
                                                     "sound-textures",
                                                     "science-fiction",
                                                     "japanese-acoustic"};

// 2^53 - 3, so a stored revision and the one after it are whole numbers that a double holds
// exactly, as a JavaScript reader of the JSON needs.
constexpr std::uint64_t kRevisionLimit = 9'007'199'254'740'989;
constexpr std::string_view kBundled = "bundled:";

// An id of just "bundled:" counts too; what follows the 8 characters, here nothing, is the id the
// catalogue is asked for.
bool is_bundled(std::string_view id) {
  return id.size() >= kBundled.size() && id.substr(0, kBundled.size()) == kBundled;
}

// The limits count bytes, not characters: a name of 600 two-byte letters is exactly at 1200.
// Whether the file exists is not asked, so a library with a deleted sound still loads.
bool valid_source(const model::AmbientSource& source) {
  return !source.id.empty() && fs::path(source.path).is_absolute() &&
         !trim_unicode_space(source.name).empty() && source.name.size() <= 1200 &&
         source.attribution.size() <= 8000 && source.mood.size() <= 1200;
}

}  // namespace

Result<void> validate_ambient_tags(const std::vector<std::string>& tags) {
  // A list longer than the word list must repeat a word or hold an unknown one, so 25 tags are
  // refused before the loop.
  if (tags.size() > kTagWords.size()) return make_error("ambient:invalid");
  std::set<std::string_view> seen;
  for (const std::string& tag : tags) {
    // The insert yields false for a word already seen: {"rain", "rain"} fails at the second. An
    // empty list passes.
    if (std::find(kTagWords.begin(), kTagWords.end(), tag) == kTagWords.end() || !seen.insert(tag).second) {
      return make_error("ambient:invalid");
    }
  }
  return {};
}

Result<void> validate_ambient_library(const model::AmbientLibrary& library) {
  // Asked first, so that a file of another version is reported as that and not as a broken one.
  if (library.version != 1) return make_error("ambient:version");
  if (library.revision > kRevisionLimit || library.sources.size() > kAmbientSourceCountLimit) {
    return make_error("ambient:invalid");
  }
  std::set<std::string_view> ids;
  for (const auto& source : library.sources) {
    if (auto tags = validate_ambient_tags(source.genres); !tags) return tags;
    if (!valid_source(source) || !ids.insert(source.id).second) return make_error("ambient:invalid");
  }
  // No selection is fine, but one that is set must name a source in the list, so whoever removes
  // the selected source has to change the selection as well.
  if (library.selected_id && !ids.count(*library.selected_id)) return make_error("ambient:invalid");
  return {};
}

Result<model::AmbientLibrary> read_ambient_library_file(const fs::path& data_folder) {
  const fs::path path = data_folder / "ambient-library.json";
  // A failed look-up and an absent file are kept apart: only the second may pass as an empty
  // library, otherwise an unreadable one would look empty to the user.
  auto info = followed_metadata(path);
  if (!info) return make_error("ambient:read");
  if (!info->has_value()) return model::AmbientLibrary{};
  // Measured before reading, so an oversized file is not loaded into memory; exactly 4,194,304
  // bytes still pass.
  if (static_cast<std::uint64_t>((*info)->st_size) > kAmbientLibraryFileLimit)
    return make_error("ambient:invalid");
  // Starts as an error only so that it can be filled inside the braces, which end the storage lock
  // before the slower parsing and checking.
  Result<std::string> text = make_error("ambient:read");
  {
    auto guard = storage_lock();
    text = read_file(path, FileKind::Settings, Links::Follow);
  }
  if (!text) return make_error("ambient:read");
  auto library = json::read_record<model::AmbientLibrary>(*text);
  if (!library) return make_error("ambient:read");
  if (auto valid = validate_ambient_library(*library); !valid) return std::move(valid).take_error();
  return library;
}

// Nothing is checked here: a library that breaks the rules would be written and then refused by
// the next read, so validate it first.
Result<void> write_ambient_library_file(const fs::path& file, const model::AmbientLibrary& library) {
  return write_json_atomically(file, library);
}

const model::AmbientSource* find_ambient_source(const std::vector<model::AmbientSource>& sources,
                                                std::string_view id) {
  for (const model::AmbientSource& source : sources)
    if (source.id == id) return &source;
  return nullptr;
}
model::AmbientSource* find_ambient_source(std::vector<model::AmbientSource>& sources, std::string_view id) {
  // The cast to const picks the other overload; without it this one would call itself forever.
  // Dropping const again is sound because the caller's vector is not const. The pointer lasts only
  // until the vector grows or is reordered.
  return const_cast<model::AmbientSource*>(
      find_ambient_source(static_cast<const std::vector<model::AmbientSource>&>(sources), id));
}

Result<fs::path> resolve_ambient_file(const fs::path& music_folder, const model::CatalogueTrack& track) {
  if (!music_folder.is_absolute()) return make_error("ambient:localOnly");
  fs::path file = music_folder / track.filename;
  // A missing file keeps the joined path; the file check comes when the track is played.
  if (auto canonical = canonical_path(file)) file = *canonical;
  return file;
}

Result<model::AmbientSource> make_catalogue_track_source(const model::CatalogueTrack& track,
                                                         const fs::path& file) {
  std::string path = file.string();
  // The path ends up in JSON, which is UTF-8, while a file name on disk may hold other bytes.
  if (!json::is_valid_utf8(path)) return make_error("ambient:invalid");
  return model::AmbientSource{"bundled:" + track.id, std::move(path), track.title, "", "", track.genres};
}

Result<void> resolve_bundled_ambient_sources(model::AmbientLibrary& library, const fs::path& music_folder,
                                             const AmbientCatalogueLookup& find_track) {
  for (auto& source : library.sources) {
    if (!is_bundled(source.id)) continue;
    auto track = find_track(std::string_view(source.id).substr(kBundled.size()));
    // A track the catalogue does not yield keeps its stored source; one lost track does not fail
    // the load.
    if (!track) continue;
    auto file = resolve_ambient_file(music_folder, *track);
    if (!file) return std::move(file).take_error();
    auto made = make_catalogue_track_source(*track, *file);
    if (!made) return std::move(made).take_error();
    // Replaces the whole source, so a stored name or tag that differs from the catalogue is lost.
    // An error at a later source leaves the earlier ones already rewritten.
    source = std::move(*made);
  }
  return {};
}

model::AmbientLibraryView ambient_library_view(model::AmbientLibrary library,
                                               const AmbientCatalogueLookup& find_track) {
  model::AmbientLibraryView view;
  auto catalogue_has = [&](std::string_view id) { return find_track(id).ok(); };
  for (const auto& source : library.sources) {
    if (ambient_source_unavailable(source, catalogue_has)) view.unavailable_ids.push_back(source.id);
  }
  // Moved only after the loop, which still reads the sources; the ids in the view are copies.
  view.library = std::move(library);
  return view;
}

Result<model::AmbientLibraryView> load_ambient_library(const fs::path& data_folder,
                                                       const fs::path& music_folder,
                                                       const AmbientCatalogueLookup& find_track) {
  auto library = read_ambient_library_file(data_folder);
  if (!library) return std::move(library).take_error();
  if (auto resolved = resolve_bundled_ambient_sources(*library, music_folder, find_track); !resolved) {
    return std::move(resolved).take_error();
  }
  return ambient_library_view(std::move(*library), find_track);
}

}  // namespace sorvel::persistence
