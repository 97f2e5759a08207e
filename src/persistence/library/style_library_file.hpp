// The style library `style_library.json` in the application's local data folder: the style
// profiles an author saved to use again. A file that cannot be read is never written over: every
// operation refuses with a sentence and leaves it as it is.
#pragma once

#include <filesystem>
#include <string_view>

#include "json/result.hpp"
#include "model/style/style_library.hpp"

namespace sorvel::persistence {

inline constexpr const char* kStyleLibraryFile = "style_library.json";

// The saved library; an empty one when there is no file yet.
Result<model::StyleLibrary> read_style_library(const std::filesystem::path& data_folder);

// Keeps `profile` in the library: in place of the saved profile with its id, else after the
// others. The data folder is made when missing. Answers the library as saved.
Result<model::StyleLibrary> save_style_library_profile(const std::filesystem::path& data_folder,
                                                       const model::StyleProfile& profile);

// Takes the profile with `id` out of the library; an id the library does not hold changes
// nothing. Answers the library as it then is.
Result<model::StyleLibrary> delete_style_library_profile(const std::filesystem::path& data_folder,
                                                         std::string_view id);

}  // namespace sorvel::persistence
