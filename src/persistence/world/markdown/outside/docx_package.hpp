// A Word document read whole into memory and tested before any of it becomes a World: bounded
// entries, sizes and XML, safe part names, plain XML without document types or entities, image
// relationships and note references checked. What the World will not keep is written into the
// report so the review can list it all at once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/world/results/import_reports.hpp"

namespace sorvel::persistence {

using model::DocxImportReport;

void count_simplified(DocxImportReport& report, const std::string& category);

// A relative part name: not empty, no leading "/", no ":" or "\", no control characters, and no
// empty, "." or ".." segment.
bool is_safe_package_path(std::string_view name);

// Part name -> bytes for every file entry of the package.
Result<std::map<std::string, std::string>> read_docx_package(std::string bytes, DocxImportReport& report);

}  // namespace sorvel::persistence
