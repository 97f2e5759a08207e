/*
 * Returns SORVEL_VERSION as a view, so callers have nothing to free.
 */
#include "src/app/version/sorvel_version.hpp"

namespace sorvel::app {

std::string_view sorvel_version() { return SORVEL_VERSION; }

}  // namespace sorvel::app
