// One line per imported source (its compact JSON, the random id checked and blanked) and one
// "! warning" line per warning: a whole import compared as one text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "src/domain/citations/reference_fields.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::domain::references::testing {

inline std::string summary(ReferenceImport import) {
  std::string out;
  for (model::Source& s : import.sources) {
    EXPECT_EQ(s.id.size(), 36u) << s.id;
    EXPECT_TRUE(persistence::is_uuid(s.id)) << s.id;
    s.id.clear();
    out += json::write_compact(s) + "\n";
  }
  for (const std::string& w : import.warnings) out += "! " + w + "\n";
  return out;
}

}  // namespace sorvel::domain::references::testing
