// The per-user folders of the program, after the XDG base-directory rules.
#pragma once

#include <filesystem>

#include "json/result.hpp"

namespace sorvel::platform {

// The folder name the program uses under each XDG base folder.
inline constexpr const char* kApplicationFolderName = "sorvel";

// The user's home folder: $HOME, else the password database. Fails with
// "Could not determine your home folder." when neither gives an absolute path.
Result<std::filesystem::path> home_folder();

// Application data (settings, recent projects): $XDG_CONFIG_HOME/sorvel, or ~/.config/sorvel.
// Relative values of the variable are ignored, as the XDG rules ask.
Result<std::filesystem::path> application_data_folder();
// The same folder for the commands that keep files there (library index, writing statistics),
// "Could not resolve app data directory" when it cannot be named. Not created here.
Result<std::filesystem::path> app_data_dir();

// Application local data (window positions, caches): $XDG_DATA_HOME/sorvel, or ~/.local/share/sorvel.
Result<std::filesystem::path> application_local_data_folder();

}  // namespace sorvel::platform
