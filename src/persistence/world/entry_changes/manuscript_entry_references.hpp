// The text runs of a manuscript that link to a World entry through their `worldRef` mark, each
// with the JSON Pointer of that mark inside the manuscript file, in walk order: the book's
// sections, then each box-set book's sections.
#pragma once

#include <string>
#include <vector>

#include "json/value.hpp"
#include "model/world/results/entry_change_records.hpp"

namespace sorvel::persistence {

std::vector<model::ManuscriptEntryReference> find_manuscript_entry_references(const json::Value& book);

}  // namespace sorvel::persistence
