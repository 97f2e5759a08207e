// The two documents a book archive carries about itself: "README.txt", the orientation for
// whoever opens the file, and "SPEC.md", the complete description of the format for a reader
// who has never seen Sorvel.
#pragma once

#include <string>

namespace sorvel::exporting {

std::string archive_readme_text();
// The version-1 description; with `branch`, the version-2 preface stands before it.
std::string archive_format_description(bool branch);

}  // namespace sorvel::exporting
