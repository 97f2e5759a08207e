// Whether a source of the ambient sound library can be played: a built-in track the catalogue
// holds, or an author's file that is a regular file of 1 byte to 2 GiB. Only the file's metadata
// is looked at, never its content.
#pragma once

#include <functional>
#include <string_view>

#include "model/feature/feature.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kAmbientSourceLimit = 2'147'483'648;  // 2 GiB

// `catalogue_has` answers whether the built-in catalogue holds a track id.
bool ambient_source_unavailable(const model::AmbientSource& source,
                                const std::function<bool(std::string_view track_id)>& catalogue_has);

}  // namespace sorvel::persistence
