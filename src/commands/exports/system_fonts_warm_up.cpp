#include "src/commands/exports/system_fonts_warm_up.hpp"

#include <system_error>

#include "src/fonts/faces/system_fonts.hpp"

namespace sorvel::commands {

std::future<void> warm_up_system_fonts_beside() {
  try {
    return std::async(std::launch::async, [] { fonts::load_system_font_configuration(); });
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace sorvel::commands
