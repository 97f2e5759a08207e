// The two text forms every board, picture and model fragment of the reader writes: HTML text and
// attribute escaping, and the reader's number form (the shortest decimal that reads back to the
// same double, never an exponent, no decimal point when whole).
#pragma once

#include <string>
#include <string_view>

namespace sorvel::exporting::world_reader::art {

std::string escape(std::string_view text);
std::string number(double value);
// Escapes "<", ">" and "&" of JSON text as \u003c, \u003e and \u0026 for a script element.
std::string script_json(std::string_view json);

}  // namespace sorvel::exporting::world_reader::art
