// Comparing two paths as paths, component by component.
#pragma once

#include <filesystem>

namespace sorvel::persistence {

// Whether two paths name the same components: repeated and trailing separators and "." after the
// first component do not count; ".." is an ordinary component and letter case matters.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace sorvel::persistence
