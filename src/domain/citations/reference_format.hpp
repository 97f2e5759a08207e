// Which reference format a pasted or imported text is in (CSL-JSON, BibTeX, RIS), read with
// that format's reader, citation keys made unique.
#pragma once

#include <string_view>

#include "json/result.hpp"
#include "src/domain/citations/reference_fields.hpp"

namespace sorvel::domain::references {

Result<ReferenceImport> detect_reference_format(std::string_view text);

}  // namespace sorvel::domain::references
