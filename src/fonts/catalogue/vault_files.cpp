#include "src/fonts/catalogue/vault_files.hpp"

namespace sorvel::fonts {

std::optional<std::string> next_path_with_file_name(std::vector<std::string>::const_iterator& it,
                                                    std::vector<std::string>::const_iterator end,
                                                    std::string_view name) {
  while (it != end) {
    const std::string& path = *it++;
    auto slash = path.rfind('/');
    std::string_view file =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    if (file == name) return path;
  }
  return std::nullopt;
}

}  // namespace sorvel::fonts
