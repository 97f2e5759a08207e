// Reading a parsed `world.json` with a report of what the World record does not carry exactly:
// every key the record and its parts do not know, and every value the record normalises so that
// writing it back would differ. Used where a World document is taken over from elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {

struct WorldValueReport {
  World world;
  // JSON Pointers ("/entities/2/colour", keys written with "~0" for "~" and "~1" for "/"), each
  // once, in byte order.
  std::vector<std::string> unrepresented;
};

// Reads the whole parsed document (an object, or the positional array form). A top-level
// "experimentalBranch" is known though the World does not keep it: it must read as a branch
// identity ("Invalid World branch identity: " and the reader's text) and is not reported itself;
// keys of the identity it does not know are ("/experimentalBranch/note"). Fails only when the
// World or the branch cannot be read; reads no file and changes nothing.
Result<WorldValueReport> read_world_value(const json::Value& stored);

// The comparisons it is made of.

// The keys missing from a written-back value: only when both are objects, every key of `stored`
// that `written` lacks is noted under `pointer`; keys both hold are walked into. Arrays and
// other values are not walked.
void note_missing_keys(const json::Value& stored, const json::Value& written, const std::string& pointer,
                       std::vector<std::string>& notes);

// Whether the World-building section `key`, as stored (null when absent), is not carried by the
// written-back World-building object: nothing stored is carried, and so is a stored empty array
// or object that the written-back value leaves out; otherwise the written-back value must hold
// the key with an equal value (numbers by form: 1 and 1.0 differ).
bool world_building_section_differs(const json::Value* stored, const json::Value& written,
                                    std::string_view key);

}  // namespace sorvel::model
