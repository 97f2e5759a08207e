// The system's installed faces through fontconfig (in place of a fonts folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::fonts {

struct SystemFaceFile {
  std::filesystem::path path;
  unsigned index = 0;  // face index inside a collection
  std::string family;
  std::string style;
};

// The installed face of exactly this family (case-insensitive, no substitution) that is
// closest to the weight and slant asked for; nothing when the family is not installed.
std::optional<SystemFaceFile> find_system_face(std::string_view family, bool bold, bool italic);

// Installed faces that map every character of the text, best matches first (at most `limit`).
std::vector<SystemFaceFile> system_faces_covering(std::u32string_view characters, std::size_t limit);

// The installed family names, sorted and each once.
std::vector<std::string> system_font_families();

// Reads fontconfig's configuration and font list, once a process; the first lookup does it
// otherwise.
void load_system_font_configuration();

}  // namespace sorvel::fonts
