#include "src/persistence/ambient/ambient_changes.hpp"

#include <algorithm>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/ambient/ambient_audio_check.hpp"
#include "src/persistence/ambient/ambient_presets.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;
namespace change = model::ambient_change;

namespace {

constexpr std::string_view kPresetAttribution = "Original synthesized soundscape · Sorvel";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

model::AmbientSource* find_source(model::AmbientLibrary& library, const std::string& id) {
  return find_ambient_source(library.sources, id);
}

// An existing source, or "ambient:stale": the front end's view named one that is gone.
Result<model::AmbientSource*> existing(model::AmbientLibrary& library, const std::string& id) {
  model::AmbientSource* source = find_source(library, id);
  if (!source) return make_error("ambient:stale");
  return source;
}

Result<std::string> checked_path(const std::string& path) {
  auto canonical = check_ambient_audio_file(path);
  if (!canonical) return std::move(canonical).take_error();
  std::string text = canonical->string();
  if (!json::is_valid_utf8(text)) return make_error("ambient:invalid");
  return text;
}

Result<void> add_preset(model::AmbientLibrary& library, const fs::path& data_folder, const std::string& preset_id) {
  auto preset = find_ambient_preset(preset_id);
  if (!preset) return make_error("ambient:unsupported");
  const std::string id = "preset:" + preset_id;
  model::AmbientSource* source = find_source(library, id);
  if (!source && library.sources.size() >= kAmbientSourceCountLimit) return make_error("ambient:limit");
  auto file = ensure_ambient_preset_file(data_folder, preset_id);
  if (!file) return std::move(file).take_error();
  if (!json::is_valid_utf8(file->string())) return make_error("ambient:invalid");
  auto path = checked_path(file->string());
  if (!path) return std::move(path).take_error();
  // A renewed preset keeps what the author made of it; only its file is new.
  if (source) {
    source->path = std::move(path).value();
  } else {
    library.sources.push_back({id, std::move(path).value(), std::string(preset->name), std::string(kPresetAttribution),
                               std::string(preset->category), {}});
  }
  return {};  // only "select" changes the chosen sound
}

Result<void> add_bundled(model::AmbientLibrary& library, const fs::path& music_folder, const std::string& track_id,
                         const AmbientCatalogueLookup& find_track) {
  auto track = find_track(track_id);
  if (!track) return std::move(track).take_error();  // unknown id, or an unusable catalogue
  const std::string id = "bundled:" + track_id;
  model::AmbientSource* source = find_source(library, id);
  if (!source && library.sources.size() >= kAmbientSourceCountLimit) return make_error("ambient:limit");
  // The track's file as the refresh and the playback find it: an installed link is the file it leads to.
  auto file = resolve_ambient_file(music_folder, *track);
  if (!file) return std::move(file).take_error();
  if (!json::is_valid_utf8(file->string())) return make_error("ambient:invalid");
  auto path = checked_path(file->string());
  if (!path) return std::move(path).take_error();
  auto made = make_catalogue_track_source(*track, *path);
  if (!made) return std::move(made).take_error();
  if (source) {
    *source = std::move(made).value();
  } else {
    library.sources.push_back(std::move(made).value());
  }
  return {};
}

Result<void> apply(model::AmbientLibrary& library, const model::AmbientChange& request, const fs::path& data_folder,
                   const fs::path& music_folder, const AmbientCatalogueLookup& find_track) {
  return std::visit(
      [&](const auto& c) -> Result<void> {
        using Kind = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Kind, change::Add>) {
          return add_local_ambient_source(library, c.path, {});
        } else if constexpr (std::is_same_v<Kind, change::AddToGenre>) {
          return add_local_ambient_source(library, c.path, {c.genre});
        } else if constexpr (std::is_same_v<Kind, change::Preset>) {
          return add_preset(library, data_folder, c.preset);
        } else if constexpr (std::is_same_v<Kind, change::Bundled>) {
          return add_bundled(library, music_folder, c.track, find_track);
        } else if constexpr (std::is_same_v<Kind, change::Locate>) {
          auto source = existing(library, c.id);
          if (!source) return std::move(source).take_error();
          if (starts_with(c.id, "bundled:")) return make_error("ambient:invalid");
          auto path = checked_path(c.path);
          if (!path) return std::move(path).take_error();
          (*source)->path = std::move(path).value();
          return {};
        } else if constexpr (std::is_same_v<Kind, change::Edit>) {
          auto source = existing(library, c.id);
          if (!source) return std::move(source).take_error();
          if (starts_with(c.id, "bundled:")) return make_error("ambient:invalid");
          (*source)->name = trim_unicode_space(c.name);
          (*source)->attribution = trim_unicode_space(c.attribution);
          (*source)->mood = trim_unicode_space(c.mood);
          return {};
        } else if constexpr (std::is_same_v<Kind, change::Categorize>) {
          if (auto tags = validate_ambient_tags(c.genres); !tags) return tags;
          auto source = existing(library, c.id);
          if (!source) return std::move(source).take_error();
          if (starts_with(c.id, "preset:") || starts_with(c.id, "bundled:")) return make_error("ambient:invalid");
          (*source)->genres = c.genres;
          return {};
        } else if constexpr (std::is_same_v<Kind, change::Select>) {
          library.selected_id = c.id;  // an unknown id fails the library's check
          return {};
        } else {
          static_assert(std::is_same_v<Kind, change::Remove>);
          if (auto source = existing(library, c.id); !source) return std::move(source).take_error();
          std::erase_if(library.sources, [&](const model::AmbientSource& s) { return s.id == c.id; });
          if (library.selected_id == c.id) library.selected_id.reset();
          return {};
        }
      },
      static_cast<const model::AmbientChange::variant&>(request));
}

}  // namespace

std::mutex& ambient_library_lock() {
  static std::mutex lock;
  return lock;
}

Result<void> add_local_ambient_source(model::AmbientLibrary& library, const std::string& path,
                                      const std::vector<std::string>& tags) {
  if (auto valid = validate_ambient_tags(tags); !valid) return valid;
  if (library.sources.size() >= kAmbientSourceCountLimit) return make_error("ambient:limit");
  auto canonical = check_ambient_audio_file(path);
  if (!canonical) return std::move(canonical).take_error();
  const std::string text = canonical->string();
  if (!json::is_valid_utf8(text)) return make_error("ambient:invalid");
  for (const auto& source : library.sources) {
    if (source.path == text) return make_error("ambient:duplicate");
  }
  const std::string stem = canonical->stem().string();
  library.sources.push_back(
      {new_uuid_v4(), text, stem.empty() || !json::is_valid_utf8(stem) ? "Audio" : stem, "", "", tags});
  return {};
}

Result<model::AmbientLibraryView> apply_ambient_change(const fs::path& data_folder, std::uint64_t expected_revision,
                                                       const model::AmbientChange& change,
                                                       const fs::path& music_folder,
                                                       const AmbientCatalogueLookup& find_track) {
  std::lock_guard hold(ambient_library_lock());
  auto library = read_ambient_library_file(data_folder);
  if (!library) return std::move(library).take_error();
  if (library->revision != expected_revision) return make_error("ambient:stale");
  if (auto resolved = resolve_bundled_ambient_sources(*library, music_folder, find_track); !resolved) {
    return std::move(resolved).take_error();
  }
  if (auto applied = apply(*library, change, data_folder, music_folder, find_track); !applied) {
    return std::move(applied).take_error();
  }
  library->revision += 1;
  if (auto valid = validate_ambient_library(*library); !valid) return std::move(valid).take_error();
  std::error_code error;
  fs::create_directories(data_folder, error);
  if (error) return make_error("ambient:write");
  if (!write_ambient_library_file(data_folder / "ambient-library.json", *library)) {
    return make_error("ambient:write");
  }
  return ambient_library_view(std::move(library).value(), find_track);
}

}  // namespace sorvel::persistence
