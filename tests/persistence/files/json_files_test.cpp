// Stored JSON documents, the project manifest, and resolving a project folder from it.
#include "src/persistence/files/reads/json_files.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "json/value.hpp"
#include "model/style/style_profile.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::ProjectManifest;
using testing::read_text;
using testing::write_text;

ProjectManifest sample_manifest() {
  return ProjectManifest{"1",
                         "0b7e2c1a-1111-4222-8333-444455556666",
                         "My Book",
                         false,
                         "2025-01-02T03:04:05+00:00",
                         "2025-01-02T03:04:05.500+00:00",
                         "book.json",
                         "styles.json",
                         "assets/",
                         "exports/"};
}

const char* kStoredManifest = R"({
  "version": "1",
  "projectId": "0b7e2c1a-1111-4222-8333-444455556666",
  "name": "My Book",
  "titleFromImport": false,
  "createdAt": "2025-01-02T03:04:05+00:00",
  "updatedAt": "2025-01-02T03:04:05.500+00:00",
  "bookFile": "book.json",
  "stylesFile": "styles.json",
  "assetsDir": "assets/",
  "exportsDir": "exports/"
})";

class JsonFiles : public testing::TempFolderTest {};

TEST_F(JsonFiles, ManifestIsStoredPrettyAndReadBackTheSame) {
  const fs::path path = root() / "manifest.json";
  ASSERT_TRUE(write_json_file(path, sample_manifest()));
  EXPECT_EQ(read_text(path), kStoredManifest);
  auto back = read_json_file<ProjectManifest>(path);
  ASSERT_TRUE(back) << back.error_text();
  EXPECT_EQ(*back, sample_manifest());
  ASSERT_TRUE(write_json_file(path, *back));
  EXPECT_EQ(read_text(path), kStoredManifest);  // twice the same content: the same bytes
}

TEST_F(JsonFiles, ReadFailuresHaveTheirKinds) {
  struct Case {
    const char* name;
    std::string content;  // empty name: no file
    ProjectErrorKind kind;
    std::string text;
  } cases[] = {
      {"missing", "", ProjectErrorKind::Io, "IO error: No such file or directory (os error 2)"},
      {"not utf8", "{\"version\": \"\xff\"}", ProjectErrorKind::Io,
       "IO error: stream did not contain valid UTF-8"},
      {"trailing", std::string(kStoredManifest) + " x", ProjectErrorKind::Json,
       "JSON error: trailing characters"},
      {"empty", " ", ProjectErrorKind::Json, "JSON error: EOF while parsing a value"},
      {"not an object", "12", ProjectErrorKind::Json,
       "JSON error: invalid type: integer `12`, expected struct ProjectManifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root() / (std::string(c.name) + ".json");
    if (std::string(c.name) != "missing") write_text(path, c.content);
    auto read = read_json_file<ProjectManifest>(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_EQ(read.error_text().substr(0, c.text.size()), c.text);
  }
}

// JSON has no form for NaN or infinity: such a number refuses the write rather than turning
// into a null the record cannot read back.
// A stored record is read whole at any size: past the cap of its kind it still reaches the parser
// (a sparse file of zero bytes, which the parser refuses), instead of failing as too large.
TEST_F(JsonFiles, ARecordPastItsKindsCapIsReadWhole) {
  const fs::path path = root() / "drafts.json";
  write_text(path, "");
  fs::resize_file(path, size_cap(FileKind::Record) + 1);
  for (bool locked : {true, false}) {
    auto read = locked ? read_json_file<json::Value>(path) : parse_json_file<json::Value>(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ProjectErrorKind::Json) << read.error_text();
  }
}

TEST_F(JsonFiles, ANumberThatIsNotFiniteRefusesTheWriteAndKeepsTheFile) {
  const fs::path path = root() / "settings.json";
  write_text(path, "old");
  struct Case {
    const char* name;
    std::function<ProjectStatus()> write;
  } cases[] = {{"float field NaN",
                [&] {
                  model::TypographySettings typography;
                  typography.base_font_size_pt = std::numeric_limits<float>::quiet_NaN();
                  return write_json_file(path, typography);
                }},
               {"untyped infinity", [&] {
                  json::Object object;
                  object.insert_or_assign("x", json::Value(-std::numeric_limits<double>::infinity()));
                  return write_json_file(path, json::Value(std::move(object)));
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectStatus written = c.write();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ProjectErrorKind::Json);
    EXPECT_EQ(read_text(path), "old");
  }
  for (const auto& entry : fs::directory_iterator(root()))
    EXPECT_NE(entry.path().filename().string().rfind(".sorvel-write-", 0), 0u) << entry.path();
  // The writers that answer the atomic writer's own texts refuse it the same way.
  model::TypographySettings typography;
  typography.line_height_multiplier = std::numeric_limits<float>::infinity();
  const Result<void> atomically = write_json_atomically(path, typography);
  ASSERT_FALSE(atomically);
  EXPECT_EQ(atomically.error(), "JSON error: a number that is not finite cannot be written as JSON");
  EXPECT_EQ(read_text(path), "old");
  model::TypographySettings finite;
  finite.base_font_size_pt = 11.5f;
  ASSERT_TRUE(write_json_file(path, finite));
}

TEST(ProjectManifestRecord, ReadingRules) {
  struct Case {
    std::string text;
    std::string outcome;  // "ok" or the start of the error
  } cases[] = {
      {R"({"version":"3","projectId":"p","name":"n","createdAt":"c","updatedAt":"u","bookFile":"b","stylesFile":"s","assetsDir":"a","exportsDir":"e","extra":[1]})",
       "ok"},
      {R"({"version":"1","projectId":"p","name":"n","titleFromImport":null,"createdAt":"c","updatedAt":"u","bookFile":"b","stylesFile":"s","assetsDir":"a","exportsDir":"e"})",
       "invalid type: null, expected a boolean"},
      {R"({"version":2,"projectId":"p"})", "invalid type: integer `2`, expected a string"},
      {R"({"version":"1","projectid":"p","name":"n","createdAt":"c","updatedAt":"u","bookFile":"b","stylesFile":"s","assetsDir":"a","exportsDir":"e"})",
       "missing field `projectId`"},
      {R"({"version":"1","version":"1"})", "duplicate field `version`"},
      {R"(["1","p","n"])", "invalid length 4, expected struct ProjectManifest with 10 elements"},
  };
  for (const auto& c : cases) {
    auto manifest = json::read_text<model::ProjectManifest>(c.text);
    EXPECT_EQ(manifest.ok() ? "ok" : manifest.error().substr(0, c.outcome.size()), c.outcome) << c.text;
  }
  auto positional = json::read_text<model::ProjectManifest>(R"(["1","p","n",true,"c","u","b","s","a","e"])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_TRUE(positional->title_from_import);
}

class ResolveProject : public testing::TempFolderTest {
 protected:
  fs::path make_project(const fs::path& folder, const ProjectManifest& manifest) {
    fs::create_directories(folder / "assets");
    EXPECT_TRUE(write_json_file(folder / "manifest.json", manifest));
    return folder;
  }
};

TEST_F(ResolveProject, ManifestChecks) {
  struct Case {
    const char* name;
    std::function<void(ProjectManifest&)> change;
    std::string text;  // empty: resolves
  } cases[] = {
      {"plain", [](ProjectManifest&) {}, ""},
      {"version 3", [](ProjectManifest& m) { m.version = "3"; },
       "Invalid manifest: unsupported version '3', supported versions are 1 and 2"},
      {"version 01", [](ProjectManifest& m) { m.version = "01"; },
       "Invalid manifest: unsupported version '01', supported versions are 1 and 2"},
      {"version empty", [](ProjectManifest& m) { m.version = ""; },
       "Invalid manifest: unsupported version '', supported versions are 1 and 2"},
      {"shared book and styles", [](ProjectManifest& m) { m.styles_file = "book.json"; },
       "Invalid manifest: The book, styles and manifest must be separate project files"},
      {"book is the manifest", [](ProjectManifest& m) { m.book_file = "manifest.json"; },
       "Invalid manifest: The book, styles and manifest must be separate project files"},
      {"book climbs out", [](ProjectManifest& m) { m.book_file = "../book.json"; },
       "Invalid manifest: Project path '../book.json' must stay inside its folder without aliases: Invalid "
       "transaction path"},
      {"assets dir is a file", [](ProjectManifest& m) { m.assets_dir = "book.json/"; },
       "Invalid manifest: Project path 'book.json' has the wrong file type"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectManifest manifest = sample_manifest();
    c.change(manifest);
    const fs::path folder = make_project(root() / ("P" + std::to_string(++n) + ".bookproj"), manifest);
    write_text(folder / "book.json", "{}");
    auto resolved = resolve_project_files_locked(folder);
    EXPECT_EQ(resolved.ok() ? "" : resolved.error_text(), c.text);
  }
  EXPECT_EQ(resolve_project_files_locked(root() / "Missing.bookproj").error_text(),
            "Project not found: " + (root() / "Missing.bookproj").string());
  fs::create_directory(root() / "Damaged.bookproj");
  write_text(root() / "Damaged.bookproj" / "manifest.json", "");
  EXPECT_EQ(resolve_project_files_locked(root() / "Damaged.bookproj").error_text(),
            "Damaged project file: manifest.json \u2014 EOF while parsing a value at line 1 column 0");
  // A manifest that is neither object nor array names the record's array form.
  write_text(root() / "Damaged.bookproj" / "manifest.json", "\"x\"");
  EXPECT_EQ(resolve_project_files_locked(root() / "Damaged.bookproj").error_text(),
            "Damaged project file: manifest.json \u2014 invalid type: string \"x\", expected struct "
            "ProjectManifest with 10 elements at line 1 column 3");
}

TEST_F(ResolveProject, BranchWorkingCopies) {
  // An ordinary folder called Working.bookproj, with no branch.json beside it.
  EXPECT_TRUE(resolve_project_files(make_project(root() / "plain" / "Working.bookproj", sample_manifest())));

  const fs::path branch = root() / "b-1";
  const fs::path working = make_project(branch / "Working.bookproj", sample_manifest());
  make_project(branch / "base" / "book", sample_manifest());
  write_text(branch / "branch.json",
             R"({"version":1,"bookFile":"book.json","branchBookId":"bk","identity":)"
             R"({"id":"b-1","name":"Try","baseBookId":"x","baseWorldId":"w"},"other":1})");
  auto binding = find_branch_of_project(working);
  ASSERT_TRUE(binding) << binding.error_text();
  ASSERT_TRUE(binding->has_value());
  EXPECT_EQ((*binding)->identity.name, "Try");
  EXPECT_TRUE(resolve_project_files(working));
  EXPECT_TRUE(*is_branch_working_folder(working));
  EXPECT_FALSE(*is_branch_working_folder(root() / "plain" / "Working.bookproj"));
  // A record beside the working copy that names another branch is no answer either way.
  const fs::path elsewhere = make_project(root() / "b-9" / "Working.bookproj", sample_manifest());
  fs::copy_file(branch / "branch.json", root() / "b-9" / "branch.json");
  EXPECT_EQ(is_branch_working_folder(elsewhere).error_text(),
            "Invalid manifest: The branch identity does not match its snapshot folder");

  // A skipped key still counts its arrays against the nesting budget: 127 levels read, 128 do not.
  const std::string head = R"({"version":1,"bookFile":"book.json","branchBookId":"bk","identity":)"
                           R"({"id":"b-1","name":"Try","baseBookId":"x","baseWorldId":"w"},"deep":)";
  EXPECT_TRUE(read_branch_binding_text(head + std::string(126, '[') + std::string(126, ']') + "}"));
  EXPECT_EQ(read_branch_binding_text(head + std::string(127, '[') + std::string(127, ']') + "}").error(),
            "recursion limit exceeded at line 1 column " + std::to_string(head.size() + 127));

  const fs::path wrong_name = make_project(branch / "Other.bookproj", sample_manifest());
  EXPECT_EQ(resolve_project_files(wrong_name).error_text(),
            "Invalid manifest: The branch working folder does not match its snapshot");

  ProjectManifest moved = sample_manifest();
  moved.exports_dir = "out/";
  make_project(working, moved);
  EXPECT_EQ(resolve_project_files(working).error_text(),
            "Invalid manifest: The branch manifest paths do not match its snapshot");

  fs::rename(branch, root() / "b-2");
  EXPECT_EQ(resolve_project_files(root() / "b-2" / "Working.bookproj").error_text(),
            "Invalid manifest: The branch identity does not match its snapshot folder");
}

// The manifest, the base manifest and the branch binding are read whole: white space past the
// size caps of their kinds leaves a project that resolves.
TEST_F(ResolveProject, RecordsPastTheirKindsCapsStillResolve) {
  const fs::path branch = root() / "b-1";
  const fs::path working = make_project(branch / "Working.bookproj", sample_manifest());
  make_project(branch / "base" / "book", sample_manifest());
  const std::string binding = R"({"version":1,"bookFile":"book.json","branchBookId":"bk","identity":)"
                              R"({"id":"b-1","name":"Try","baseBookId":"x","baseWorldId":"w"}})";
  write_text(branch / "branch.json", binding + std::string(size_cap(FileKind::Record) + 1, ' '));
  for (const fs::path& manifest : {working / "manifest.json", branch / "base" / "book" / "manifest.json"}) {
    write_text(manifest, read_text(manifest) + std::string(size_cap(FileKind::Manifest) + 1, ' '));
  }
  auto resolved = resolve_project_files_locked(working);
  EXPECT_TRUE(resolved.ok()) << resolved.error_text();
}

}  // namespace
}  // namespace sorvel::persistence
