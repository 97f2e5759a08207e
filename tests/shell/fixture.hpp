#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "src/appconfig/front_end_assets.hpp"

const sorvel::appconfig::FrontEndAssets& fixture_front_end();

inline std::string fixture_file(const std::string& key) {
  std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/shell/fixture_site" + key, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
