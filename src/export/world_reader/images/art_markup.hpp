// The number form every board, picture and model fragment of the reader writes: the shortest
// decimal that reads back to the same double, never an exponent, no decimal point when whole.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::exporting::world_reader::art {

std::string number(double value);

}  // namespace sorvel::exporting::world_reader::art
