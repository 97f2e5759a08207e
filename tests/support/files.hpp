// Whole-file reads shared by the tests of every area.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sorvel::test_support {

// The file's bytes; "" when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sorvel::test_support
