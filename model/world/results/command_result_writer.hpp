// The command-result writer: a command's answer record in the compact form, the body of its
// reply to the front end. Every record answer of the shell goes through here.
#pragma once

#include <string>
#include <utility>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::model {

// Takes the record over; it is released when writing ends, whatever the outcome.
template <class T>
std::string to_json_value_boxed(T record) {
  return json::write_compact(record);
}

}  // namespace sorvel::model
