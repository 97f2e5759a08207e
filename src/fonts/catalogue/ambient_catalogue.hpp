// The built-in ambient music catalogue: checked once, on first use, and kept for the run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::fonts {

struct AmbientCatalogue {
  std::uint64_t version = 0;
  std::vector<model::CatalogueTrack> tracks;
};

// The genre check of the ambient library: nothing when the tags pass, else its error text.
using AmbientTagCheck = std::function<std::optional<std::string>(const std::vector<std::string>&)>;

// At most 24 tags, each a lower-case word (letters, digits, hyphens).
std::optional<std::string> default_ambient_tag_check(const std::vector<std::string>& tags);

// Parses and checks a catalogue text; every failure is "ambient:invalid" (or the tag check's text).
Result<AmbientCatalogue> build_ambient_catalogue(std::string_view text, const AmbientTagCheck& check_tags);

// The genre check the program's own catalogue is built with: the ambient library installs its
// vocabulary check before the catalogue is first used; without one, the word rule above.
void set_ambient_tag_check(AmbientTagCheck check);

// The program's own catalogue, built once per process.
const Result<AmbientCatalogue>& load_ambient_catalogue();

// A track of `catalogue` by id: the catalogue's own error when it could not be built, else
// "ambient:unsupported" for an id it does not hold.
Result<model::CatalogueTrack> find_catalogue_track(const Result<AmbientCatalogue>& catalogue, std::string_view id);
Result<model::CatalogueTrack> find_ambient_catalogue_track(std::string_view id);

}  // namespace sorvel::fonts
