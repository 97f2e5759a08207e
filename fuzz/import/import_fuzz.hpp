// Shared by the importer fuzz targets: each input is written to a file of the format's name in
// a private folder and read by the importer, with its pictures going to a staging folder that is
// emptied after every run. Checked: nothing crashes, hangs or leaks under the sanitizers; a
// failure is an answer like any other.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace sorvel::fuzzing {

inline const std::filesystem::path& fuzz_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("sorvel-import-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "stage");
    return path;
  }();
  return folder;
}

// Writes the input as `name` and answers its path.
inline std::filesystem::path input_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz_folder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  return path;
}

inline std::filesystem::path clean_stage() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzz_folder() / "stage" / "assets", ignored);
  return fuzz_folder() / "stage";
}

}  // namespace sorvel::fuzzing
