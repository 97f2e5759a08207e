// The audiobook export through `sorvel invoke`, killed part way as a crash or power cut would stop
// it: what it leaves in the exports folder, and what the next whole export makes of it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/projects/invoke_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using sorvel::json::Value;
using sorvel::test_support::json_string;
using sorvel::test_support::spit;

constexpr int kChapters = 300;
constexpr std::size_t kPackageFiles = 2 * kChapters + 4;  // and the credits, the sheet, the manifest

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Files written so far by every export in the folder, hidden or not.
std::size_t files_written(const fs::path& exports) {
  std::size_t count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(exports, ec))
    if (entry.is_directory(ec))
      for (auto it = fs::directory_iterator(entry.path(), ec); !ec && it != fs::directory_iterator();
           it.increment(ec))
        ++count;
  return count;
}

class AudiobookKill : public sorvel::test_support::InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    fs::create_directories(root_ / "shelf");
    auto created = ok("create_project",
                      "{\"name\":\"Long\",\"parentDir\":" + json_string((root_ / "shelf").string()) + "}");
    project_ = created["path"].as_string();
    std::string words;
    for (int w = 0; w < 400; ++w) words += "word ";
    std::string chapters;
    for (int k = 1; k <= kChapters; ++k)
      chapters += (k > 1 ? "," : "") + std::string(R"({"kind":"chapter","id":"c)") + std::to_string(k) +
                  R"(","title":"Chapter )" + std::to_string(k) +
                  R"(","labels":[],"nodes":[{"kind":"paragraph","id":"p)" + std::to_string(k) +
                  R"(","runs":[{"text":")" + words + R"("}]}]})";
    std::string book = sorvel::json::write_compact(created["book"]);
    const std::string empty = "\"sections\":[]";
    book.replace(book.find(empty), empty.size(), "\"sections\":[" + chapters + "]");
    ok("save_book", "{\"path\":" + json_string(project_.string()) + ",\"book\":" + book + "}");
    spit(root_ / "export.json", "{\"projectPath\":" + json_string(project_.string()) + "}");
  }

  // Starts an export and kills it once `share` of a package's files are written.
  void export_killed_at(double share) {
    const std::string program = SORVEL_PROGRAM, arg = "@" + (root_ / "export.json").string();
    const std::string home = "HOME=" + (root_ / "home").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("invoke"),
                    const_cast<char*>("export_audiobook"), const_cast<char*>(arg.c_str()), nullptr};
    char* envp[] = {const_cast<char*>(home.c_str()), nullptr};
    const std::size_t before = fs::exists(project_ / "exports") ? files_written(project_ / "exports") : 0;
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp), 0);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (files_written(project_ / "exports") - before >= share * kPackageFiles) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the export ended before its kill";
  }

  fs::path project_;
};

// Two exports killed at 30 % and at 60 % of their files once left two folders without a manifest
// under the dated names a finished package has, and the whole export after them went to "-3". A
// killed export now leaves only a hidden folder, which the next export clears.
TEST_F(AudiobookKill, AKilledExportLeavesNoHalfPackageUnderItsName) {
  export_killed_at(0.3);
  export_killed_at(0.6);
  for (const auto& name : names_in(project_ / "exports")) EXPECT_TRUE(name.starts_with(".")) << name;

  const Value exported = ok("export_audiobook", sorvel::test_support::slurp(root_ / "export.json"));
  const fs::path folder = exported["folder"].as_string();
  EXPECT_TRUE(folder.filename().string().ends_with("-audiobook")) << folder;
  EXPECT_EQ(names_in(project_ / "exports"), std::vector<std::string>{folder.filename()});
  EXPECT_TRUE(fs::is_regular_file(folder / "manifest.json"));
  EXPECT_EQ(names_in(folder).size(), kPackageFiles);
  for (const auto& f : exported["files"].as_array()) {
    EXPECT_TRUE(f["ok"].as_bool()) << f["file"].as_string();
    EXPECT_EQ(f["pathOrError"].as_string(), (folder / f["file"].as_string()).string());
  }
}

}  // namespace
