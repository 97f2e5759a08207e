#include "src/persistence/files/path_checks.hpp"

#include <vector>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {
namespace {

struct PathParts {
  std::string prefix;  // a drive ("c:") or root marker, compared separately
  std::vector<std::string_view> parts;
};

// Drive letters are ASCII and fold in ASCII only: the window runs in the user's locale, and a
// Turkish one does not lower "I" to "i".
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

PathParts split_path(std::string_view text) {
  PathParts out;
  if (text.size() >= 2 && text[1] == ':' && is_ascii_letter(text[0])) {
    out.prefix = {ascii_lower(text[0]), ':'};
    text.remove_prefix(2);
  }
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) out.prefix += '/';
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    // "." in the middle does not count; a leading "." is kept, as a path keeps it.
    if (!part.empty() && !(part == "." && !(out.parts.empty() && out.prefix.empty() && start == 0))) {
      out.parts.push_back(part);
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

bool same_path_by_components(std::string_view a, std::string_view b) {
  const PathParts x = split_path(a), y = split_path(b);
  return x.prefix == y.prefix && x.parts == y.parts;
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string nul_refusal_text(std::string_view what, std::string_view text) {
  // The NUL is shown as "\0" so that the author sees where it is.
  std::string shown;
  for (char c : text) {
    if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  return "The " + std::string(what) + " “" + path_display_text(shown) +
         "” holds a NUL byte, which no file or folder name may contain.";
}

Result<void> refuse_nul(std::string_view what, std::string_view text) {
  if (holds_nul(text)) return make_error(nul_refusal_text(what, text));
  return {};
}

Result<void> refuse_nul(const std::filesystem::path& path) { return refuse_nul("path", path.native()); }

}  // namespace sorvel::persistence
