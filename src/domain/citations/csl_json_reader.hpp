// The CSL-JSON reader of the bibliography import, and the conversion of a CSL name value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/domain/citations/reference_fields.hpp"
#include "src/domain/citations/ris_reader.hpp"

namespace sorvel::domain::references {

// Fails only on text that is not JSON, or JSON that is neither a record nor a list of them.
Result<ReferenceImport> read_csl_json_records(std::string_view text);

// A string is a literal name; an object gives its family, given and literal parts; nothing when
// no part is left.
std::optional<model::Contributor> contributor_from_value(const json::Value& value);

// A number's JSON text, a non-blank string, or the first element of an array that has one.
std::optional<std::string> json_value_text(const json::Value& value);

ReferenceDate parse_csl_date(const json::Value& value);

}  // namespace sorvel::domain::references
