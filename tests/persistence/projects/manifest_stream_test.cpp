// The manifest read from its open file: the one record of the whole text, faults answered with
// their place in it.
#include "src/persistence/projects/manifest_stream.hpp"

#include <gtest/gtest.h>

#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

constexpr const char* kManifest =
    R"({"version":"2","projectId":"p1","name":"Tide","createdAt":"2026-01-01T00:00:00Z",)"
    R"("updatedAt":"2026-01-02T00:00:00Z","bookFile":"book.json","stylesFile":"styles.json",)"
    R"("assetsDir":"assets","exportsDir":"exports"})";

TEST(ManifestStream, ReadsTheWholeFileAsTheOneRecord) {
  const auto folder = make_temp_folder();
  const auto path = folder / "manifest.json";
  const struct {
    std::string text;
    std::string error;  // empty: reads
  } cases[] = {
      {std::string(kManifest) + "\n  \n", ""},
      {std::string(kManifest) + " x", "trailing characters at line 1 column "},
      {R"({"version":"2","version":"3"})", "duplicate field `version` at line 1 column "},
      {R"({"version":"2"})", "missing field `projectId` at line 1 column "},
      {"", "EOF while parsing a value at line 1 column 0"},
      // The ordinary record rules name the record alone for a document of another kind.
      {R"("x")", "invalid type: string \"x\", expected struct ProjectManifest at line 1 column 3"},
      {"\xEF\xBB\xBF" + std::string(kManifest), "expected value at line 1 column 1"},
      {R"(["2","p1","Tide"])",
       "invalid length 4, expected struct ProjectManifest with 10 elements at line 1 column 17"},
      {R"({"version":"2","titleFromImport":null})",
       "invalid type: null, expected a boolean at line 1 column 37"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(path, c.text);
    OpenOutcome opened = open_for_reading(path, Links::Refuse, size_cap(FileKind::Manifest));
    ASSERT_EQ(opened.problem, OpenProblem::None);
    const auto manifest = read_project_manifest_stream(opened.file, path);
    if (c.error.empty()) {
      ASSERT_TRUE(manifest) << manifest.error();
      EXPECT_EQ(manifest->name, "Tide");
      EXPECT_FALSE(manifest->title_from_import);
    } else {
      ASSERT_FALSE(manifest);
      // Either the whole message, or its start where the column is not the point of the case.
      if (c.error.ends_with("column ")) {
        EXPECT_EQ(manifest.error().rfind(c.error, 0), 0u) << manifest.error();
      } else {
        EXPECT_EQ(manifest.error(), c.error);
      }
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::persistence::testing
