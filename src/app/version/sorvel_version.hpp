// The application's version text ("1.45.2"), set once by the project's version in
// CMakeLists.txt: what the documents Sorvel writes name as their producer.
#pragma once

#include <string_view>

namespace sorvel::app {

std::string_view sorvel_version();

}  // namespace sorvel::app
