// The font commands through the real program (`sorvel invoke`), on a sample book project in the
// test's own home folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "json/text.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

namespace fs = std::filesystem;

struct Invocation {
  int status = -1;
  std::string out;
};

Invocation invoke(const std::string& name, const std::string& arguments) {
  std::string command =
      "'" SORVEL_BINARY_DIR "/src/sorvel' invoke " + name + " - 2>&1 <<'EOF'\n" + arguments + "\nEOF";
  Invocation run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

fs::path sample_project() {
  Invocation made = invoke("create_sample_project", "{}");
  EXPECT_EQ(made.status, 0) << made.out;
  for (const auto& entry : fs::recursive_directory_iterator(std::getenv("HOME")))
    if (entry.path().extension() == ".bookproj") return entry.path();
  return {};
}

TEST(FontCommands, ImportACuratedFamilyAndReportItsCoverage) {
  fs::path project = sample_project();
  ASSERT_FALSE(project.empty());
  std::string path = json::write_compact(json::Value(project.string()));
  Invocation imported = invoke("font_import_bundled", R"({"projectPath":)" + path + R"(,"curatedId":"cinzel"})");
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(imported.out, "[\"Cinzel-Regular.ttf\",\"Cinzel-Bold.ttf\"]\n");
  EXPECT_TRUE(fs::is_regular_file(project / "fonts" / "Cinzel-Bold.ttf"));

  Invocation coverage =
      invoke("font_glyph_coverage", R"({"projectPath":)" + path +
                                        R"(,"slots":[{"slot":"body","family":"Cinzel","text":["Abc 漢"]}]})");
  ASSERT_EQ(coverage.status, 0) << coverage.out;
  auto rows = json::parse(coverage.out);
  ASSERT_TRUE(rows.ok()) << coverage.out;
  const json::Object& row = rows->as_array().at(0).as_object();
  EXPECT_EQ(row.find("face")->as_string(), "Cinzel");  // the project's own face
  EXPECT_EQ(row.find("missingChars")->as_array().at(0).as_string(), "漢");

  Invocation unknown = invoke("curated_font_faces", R"({"curatedId":"nope"})");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "Unknown curated font: nope\n");
  Invocation preview = invoke("curated_font_preview", R"({"curatedId":"lora"})");
  EXPECT_EQ(preview.out.rfind(R"({"stem":"Lora-Regular","dataUrl":"data:font/ttf;base64,AAEAAA)", 0), 0u);
  Invocation catalogue = invoke("google_fonts_catalog", "{}");
  EXPECT_EQ(catalogue.out.rfind(
                R"([{"family":"ABeeZee","category":"Sans Serif","variants":["regular","italic"]})", 0),
            0u);
  Invocation styles = invoke("google_font_faces", R"({"family":"Lora","variants":["semibold"]})");
  EXPECT_EQ(styles.out, "Unsupported font style: semibold\n");
}

}  // namespace
}  // namespace sorvel::fonts
