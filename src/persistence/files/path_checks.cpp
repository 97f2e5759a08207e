#include "src/persistence/files/path_checks.hpp"

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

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
