/*
 * Maps the style library's fields to their JSON keys.
 */
#include "model/style/style_library.hpp"

namespace sorvel::model {

namespace j = sorvel::json;

// These keys name data in saved libraries, so renaming one breaks the match.
SORVEL_JSON_RECORD_TABLE(StyleLibrary, "StyleLibrary", j::RecordOptions{},
                         j::field<&StyleLibrary::version>("version"),
                         j::field<&StyleLibrary::profiles>("profiles", j::defaulted));

}  // namespace sorvel::model
