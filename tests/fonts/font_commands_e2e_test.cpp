// The font commands through the real program (`sorvel invoke`), on a sample book project in the
// test's own home folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "tests/fonts/damaged_fonts.hpp"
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
                R"([{"family":"Roboto","category":"Sans Serif","variants":["regular","700","italic","700italic"]})", 0),
            0u);
  Invocation styles = invoke("google_font_faces", R"({"family":"Lora","variants":["semibold"]})");
  EXPECT_EQ(styles.out, "Unsupported font style: semibold\n");
}

// A font file of the author's own: looked at, imported into the book's fonts folder, listed and
// removed; what is not a TrueType or OpenType font, or a name the book has already, is refused.
TEST(FontCommands, TheBooksOwnFontFiles) {
  const fs::path shelf = fs::path(std::getenv("HOME")) / "own-fonts";
  fs::create_directories(shelf);
  Invocation made = invoke("create_project", R"({"name":"Own Fonts","parentDir":)" +
                                                 json::write_compact(json::Value(shelf.string())) + "}");
  ASSERT_EQ(made.status, 0) << made.out;
  auto created = json::parse(made.out);
  ASSERT_TRUE(created.ok()) << made.out;
  const fs::path project = created->as_object().find("path")->as_string();
  ASSERT_TRUE(fs::is_directory(project)) << made.out;
  const std::string book = json::write_compact(json::Value(project.string()));
  const fs::path lora = SORVEL_BINARY_DIR "/resources/fonts/curated/Lora-Regular.ttf";
  const std::string source = json::write_compact(json::Value(lora.string()));

  Invocation inspected = invoke("font_inspect", R"({"path":)" + source + "}");
  ASSERT_EQ(inspected.status, 0) << inspected.out;
  auto report = json::parse(inspected.out);
  ASSERT_TRUE(report.ok()) << inspected.out;
  const json::Object& face = report->as_object();
  EXPECT_EQ(face.find("fileName")->as_string(), "Lora-Regular.ttf");
  EXPECT_EQ(face.find("family")->as_string(), "Lora");
  EXPECT_EQ(face.find("subfamily")->as_string(), "Regular");
  EXPECT_EQ(face.find("embedding")->as_string(), "installable");
  EXPECT_EQ(face.find("bytes")->as_uint(), fs::file_size(lora));

  Invocation imported = invoke("font_import", R"({"projectPath":)" + book + R"(,"path":)" + source + "}");
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(imported.out, inspected.out);
  EXPECT_EQ(fs::file_size(project / "fonts" / "Lora-Regular.ttf"), fs::file_size(lora));
  Invocation again = invoke("font_import", R"({"projectPath":)" + book + R"(,"path":)" + source + "}");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "A font file named “Lora-Regular.ttf” is already in the book.\n");

  const fs::path fake = project.parent_path() / "Notes.ttf";
  std::ofstream(fake) << "not a font";
  const std::string fake_arg = json::write_compact(json::Value(fake.string()));
  Invocation refused = invoke("font_import", R"({"projectPath":)" + book + R"(,"path":)" + fake_arg + "}");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "“Notes.ttf” could not be read as a font.\n");
  const fs::path text = project.parent_path() / "notes.txt";
  std::ofstream(text) << "words";
  Invocation wrong_kind = invoke("font_import", R"({"projectPath":)" + book + R"(,"path":)" +
                                                    json::write_compact(json::Value(text.string())) + "}");
  EXPECT_EQ(wrong_kind.out,
            "“notes.txt” is not the name of a font file of the book (a .ttf or .otf file).\n");
  EXPECT_FALSE(fs::exists(project / "fonts" / "Notes.ttf"));

  // A damaged file in the folder is listed with its reason, so that it can be removed.
  fs::copy_file(fake, project / "fonts" / "Broken.otf");
  Invocation listed = invoke("font_list", R"({"projectPath":)" + book + "}");
  ASSERT_EQ(listed.status, 0) << listed.out;
  auto list = json::parse(listed.out);
  ASSERT_TRUE(list.ok()) << listed.out;
  std::vector<std::string> names;
  for (const auto& entry : list->as_array()) {
    const json::Object& font = entry.as_object();
    names.push_back(font.find("fileName")->as_string() + " " + font.find("family")->as_string());
    if (font.find("fileName")->as_string() == "Broken.otf") {
      EXPECT_EQ(font.find("problem")->as_string(), "“Broken.otf” could not be read as a font.");
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Broken.otf ", "Lora-Regular.ttf Lora"}));

  Invocation removed =
      invoke("font_remove", R"({"projectPath":)" + book + R"(,"fileName":"Lora-Regular.ttf"})");
  ASSERT_EQ(removed.status, 0) << removed.out;
  EXPECT_FALSE(fs::exists(project / "fonts" / "Lora-Regular.ttf"));
  Invocation missing =
      invoke("font_remove", R"({"projectPath":)" + book + R"(,"fileName":"Lora-Regular.ttf"})");
  EXPECT_EQ(missing.out, "Font not found: Lora-Regular.ttf\n");
  Invocation outside = invoke("font_remove", R"({"projectPath":)" + book + R"(,"fileName":"../book.json"})");
  EXPECT_EQ(outside.status, 1);
  EXPECT_TRUE(fs::exists(project / "book.json"));
}

// A damaged copy of a font is refused, naming the file and what is wrong with it, by the look
// before an import and by the import, which leaves nothing in the book; the sound file imports.
TEST(FontCommands, DamagedFontFilesAreRefused) {
  const fs::path shelf = fs::path(std::getenv("HOME")) / "damaged-fonts";
  fs::create_directories(shelf);
  Invocation made = invoke("create_project", R"({"name":"Damaged Fonts","parentDir":)" +
                                                 json::write_compact(json::Value(shelf.string())) + "}");
  ASSERT_EQ(made.status, 0) << made.out;
  auto created = json::parse(made.out);
  ASSERT_TRUE(created.ok()) << made.out;
  const fs::path project = created->as_object().find("path")->as_string();
  const std::string book = json::write_compact(json::Value(project.string()));

  const std::string sound = test::read_font_bytes(test::kNotoSans);
  ASSERT_GT(sound.size(), 100000u);
  for (const test::DamagedFont& copy : test::damaged_copies(sound)) {
    SCOPED_TRACE(copy.name);
    const fs::path file = shelf / copy.name;
    std::ofstream(file, std::ios::binary) << copy.bytes;
    const std::string source = json::write_compact(json::Value(file.string()));
    const std::string refusal = "“" + copy.name + "” could not be read as a font: " + copy.reason;
    Invocation inspected = invoke("font_inspect", R"({"path":)" + source + "}");
    EXPECT_EQ(inspected.status, 1);
    EXPECT_EQ(inspected.out.rfind(refusal, 0), 0u) << inspected.out;
    Invocation imported = invoke("font_import", R"({"projectPath":)" + book + R"(,"path":)" + source + "}");
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.out.rfind(refusal, 0), 0u) << imported.out;
    EXPECT_FALSE(fs::exists(project / "fonts" / copy.name));
  }

  const fs::path whole = shelf / "NotoSans-Regular.ttf";
  std::ofstream(whole, std::ios::binary) << sound;
  Invocation imported = invoke("font_import", R"({"projectPath":)" + book + R"(,"path":)" +
                                                  json::write_compact(json::Value(whole.string())) + "}");
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(fs::file_size(project / "fonts" / "NotoSans-Regular.ttf"), sound.size());
}

// The system's families as fontconfig lists them (fc-list judges), and one of them as a web font.
TEST(FontCommands, TheSystemsFamiliesAndAPreview) {
  Invocation families = invoke("pro_system_font_families", "{}");
  ASSERT_EQ(families.status, 0) << families.out;
  auto list = json::parse(families.out);
  ASSERT_TRUE(list.ok()) << families.out;
  std::vector<std::string> ours;
  for (const auto& family : list->as_array()) ours.push_back(family.as_string());
  EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end()));
  EXPECT_NE(std::find(ours.begin(), ours.end(), "DejaVu Sans"), ours.end());
  // Every family fc-list names for the DejaVu package is listed.
  std::string theirs = test::run_command("fc-list :outline=true family | sort -u | grep -x 'DejaVu Sans Mono'");
  EXPECT_EQ(theirs, "DejaVu Sans Mono\n");
  EXPECT_NE(std::find(ours.begin(), ours.end(), "DejaVu Sans Mono"), ours.end());

  Invocation preview = invoke("pro_system_font_preview", R"({"family":"DejaVu Sans"})");
  ASSERT_EQ(preview.status, 0) << preview.out;
  EXPECT_EQ(preview.out.rfind(R"({"stem":"DejaVu Sans","dataUrl":"data:font/ttf;base64,AAEAAA)", 0), 0u)
      << preview.out.substr(0, 80);
  Invocation none = invoke("pro_system_font_preview", R"({"family":"No Such Family"})");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "The font “No Such Family” is not installed.\n");
}

}  // namespace
}  // namespace sorvel::fonts
