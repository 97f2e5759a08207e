// The preview record: its `source` member in the record's pretty layout, and the record written
// only while the book and styles files are those the run read.
#include "src/persistence/projects/preview_record.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

TEST(PreviewSource, BookHashThenStylesHashEachOnItsLine) {
  std::string out;
  write_preview_source(out, {"ab\"c", "d"});
  EXPECT_EQ(out, "{\n    \"bookHash\": \"ab\\\"c\",\n    \"stylesHash\": \"d\"\n  }");
}

TEST_F(ProjectTest, ThePreviewRecordCarriesTheSourceItWasTakenFrom) {
  const auto project = make_project();
  const auto before = take_preview_fingerprint(project);
  ASSERT_TRUE(before);
  refresh_preview_record(project, before, 12);
  std::string source;
  write_preview_source(source, *before);
  EXPECT_EQ(read_text(project / ".sorvel-preview.json"),
            "{\n  \"version\": 1,\n  \"source\": " + source + ",\n  \"pageCount\": 12\n}");
  EXPECT_TRUE(json::parse(read_text(project / ".sorvel-preview.json")));
}

}  // namespace
}  // namespace sorvel::persistence::testing
