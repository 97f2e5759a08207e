// Book projects for the seed tests, made by the program's own project writer in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "json/text.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/support/files.hpp"

namespace sorvel::persistence::testing {

// A book file with the given title (and metadata members before it).
inline std::string titled_book(const std::string& title, const std::string& metadata_extra = "") {
  std::string text = book_text("", metadata_extra);
  const std::string plain = R"("title":"T")";
  text.replace(text.find(plain), plain.size(), R"("title":)" + json::write_compact(json::Value(title)));
  return text;
}

class SeedTest : public ProjectTest {
 protected:
  // A project "<name>.bookproj" in `parent` (made first, with the folders above it).
  std::filesystem::path make_book_in(const std::filesystem::path& parent, const std::string& name,
                                     const std::string& title) {
    std::filesystem::create_directories(parent);
    auto created = create_project_folder(parent, name, book_from(titled_book(title)), false);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error_text());
    return created.ok() ? created->folder : std::filesystem::path();
  }

  // Rewrites one JSON file of a project through its parsed value.
  static void edit_json(const std::filesystem::path& file, const std::function<void(json::Object&)>& change) {
    auto value = json::parse(test_support::slurp(file));
    ASSERT_TRUE(value.ok()) << file;
    change(value->as_object());
    write_text(file, json::write_pretty(*value));
  }
};

}  // namespace sorvel::persistence::testing
