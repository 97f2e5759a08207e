#include "src/fonts/catalogue/ambient_catalogue.hpp"

#include <set>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::fonts {

extern const std::string_view ambient_catalogue_text;

namespace {

const char* const kInvalid = "ambient:invalid";

bool is_track_id(std::string_view id) {
  if (id.empty() || id.size() > 120) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

std::optional<std::string> default_ambient_tag_check(const std::vector<std::string>& tags) {
  if (tags.size() > 24) return std::string(kInvalid);
  for (const std::string& tag : tags)
    if (!is_track_id(tag)) return std::string(kInvalid);
  return std::nullopt;
}

Result<AmbientCatalogue> build_ambient_catalogue(std::string_view text, const AmbientTagCheck& check_tags) {
  // Each track is read from the catalogue's text, where a key given twice is refused.
  auto file = model::read_track_catalogue(text);
  if (!file) return make_error(kInvalid);
  AmbientCatalogue catalogue;
  catalogue.version = file->version;
  catalogue.tracks = std::move(file->tracks);
  if (catalogue.version != 1 || catalogue.tracks.empty() || catalogue.tracks.size() > 256)
    return make_error(kInvalid);
  std::set<std::string> ids, files;
  for (const model::CatalogueTrack& track : catalogue.tracks) {
    if (!is_track_id(track.id) || !ids.insert(track.id).second || !files.insert(track.filename).second ||
        track.filename != track.id + ".mp3" || model::utf::is_blank(track.title) ||
        track.title.size() > 1200 || track.genres.empty())
      return make_error(kInvalid);
    if (auto problem = check_tags(track.genres)) return make_error(*problem);
  }
  return catalogue;
}

namespace {

AmbientTagCheck& installed_tag_check() {
  static AmbientTagCheck check;
  return check;
}

}  // namespace

void set_ambient_tag_check(AmbientTagCheck check) { installed_tag_check() = std::move(check); }

const Result<AmbientCatalogue>& load_ambient_catalogue() {
  static const Result<AmbientCatalogue> catalogue = build_ambient_catalogue(
      ambient_catalogue_text,
      installed_tag_check() ? installed_tag_check() : AmbientTagCheck(default_ambient_tag_check));
  return catalogue;
}

Result<model::CatalogueTrack> find_catalogue_track(const Result<AmbientCatalogue>& catalogue,
                                                   std::string_view id) {
  if (!catalogue) return make_error(catalogue.error());
  for (const model::CatalogueTrack& track : catalogue->tracks)
    if (track.id == id) return track;
  return make_error("ambient:unsupported");
}

Result<model::CatalogueTrack> find_ambient_catalogue_track(std::string_view id) {
  return find_catalogue_track(load_ambient_catalogue(), id);
}

}  // namespace sorvel::fonts
