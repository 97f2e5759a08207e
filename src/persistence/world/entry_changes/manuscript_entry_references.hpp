// The text runs of a manuscript that link to a World entry through their `worldRef` mark, each
// with the JSON Pointer of that mark inside the manuscript file, in walk order: the book's
// sections, then each box-set book's sections.
#pragma once

#include <string>
#include <vector>

#include "json/value.hpp"

namespace sorvel::persistence {

struct ManuscriptEntryReference {
  std::string path;  // ".../runs/{r}/worldRef"
  std::string entry_id;
  std::string section_id;
  std::string node_id;
  std::string text;
};

std::vector<ManuscriptEntryReference> find_manuscript_entry_references(const json::Value& book);

void append_manuscript_reference_json(const ManuscriptEntryReference& reference, std::string& out);

}  // namespace sorvel::persistence
