#include "src/appconfig/numeric_locale.hpp"

#include <clocale>

namespace sorvel::appconfig {

void keep_numbers_in_c_locale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace sorvel::appconfig
