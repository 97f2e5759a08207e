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
      {"", "EOF while parsing"},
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
      EXPECT_NE(manifest.error().find(c.error), std::string::npos) << manifest.error();
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::persistence::testing
