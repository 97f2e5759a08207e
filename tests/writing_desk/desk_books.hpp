// Small books for the reading room and the context pack, written as the book file's JSON.
#pragma once

#include <string>

#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::writing_desk_testing {

inline std::string paragraph(const std::string& id, const std::string& text) {
  return R"({"kind":"paragraph","id":")" + id + R"(","runs":[{"text":")" + text + R"("}]})";
}

inline std::string chapter(const std::string& id, const std::string& title, const std::string& nodes) {
  return R"({"kind":"chapter","id":")" + id + R"(","title":")" + title + R"(","labels":[],"nodes":[)" +
         nodes + "]}";
}

// A book of `sections` (JSON text); `metadata_extra` is JSON members, each followed by a comma.
inline std::string book_json(const std::string& sections, const std::string& metadata_extra = "",
                             const std::string& title = "Lantern") {
  return R"({"id":"book-1","metadata":{)" + metadata_extra + R"("title":")" + title +
         R"(","authorName":"Ada Vale","language":"en-GB"},"sections":[)" + sections +
         R"(],"activeStyleProfileId":"","styleProfiles":[],)" + persistence::testing::kExportSettings +
         R"(,"assets":[],"createdAt":"","updatedAt":""})";
}

inline model::Book book_of(const std::string& sections, const std::string& metadata_extra = "") {
  return persistence::testing::book_from(book_json(sections, metadata_extra));
}

}  // namespace sorvel::writing_desk_testing
