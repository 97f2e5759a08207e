// The declared records of the World document as a JSON value, for the outside walks of the
// oracle tests: every type reachable from `World` by its description (records with their keys in
// positional order, whether they refuse unknown keys, each field's presence; enumerations and
// tagged choices with their words; lists, maps, pairs and options with their element).
//
// {"root": ID, "types": {ID: {"t": "record", "name": ..., "refuse": bool, "positional": bool,
//   "fields": [{"key": ..., "presence": "required" | "optional" | "defaulted" |
//   "optional_defaulted" | "flatten", "type": ID}]} | {"t": "opt" | "list" | "map", "e": ID} |
//   {"t": "array", "n": N, "e": ID} | {"t": "enum", "words": [...]} |
//   {"t": "tagged", "tag": KEY, "words": [...], "alts": [ID...]} | {"t": "untagged", "alts": [...]} |
//   {"t": "custom", "reporting": bool, "written_as": ID | null} | {"t": "bool" | "num" | "text" | "any"}}}
#pragma once

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::model::testing {

json::Value declared_records(const json::TypeOps& root);

}  // namespace sorvel::model::testing
