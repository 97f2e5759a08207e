// Hostile files and names through `sorvel invoke`: NUL bytes, FIFOs, devices, sparse giants, links
// in and out of a project, a full disk, kept modes and the leftovers of crashed writes. Each case
// answers within a few seconds, is refused with a sentence or handled, loses nothing and writes
// nothing outside the project.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "tests/projects/invoke_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using sorvel::json::Value;
using sorvel::test_support::json_string;
using sorvel::test_support::slurp;
using sorvel::test_support::spit;

const std::string kUuid = "0b5c1d1e-8a1b-4c4e-9b7e-3f2a1c0d9e8f";
const std::string kNotRegular = "” is not a regular file, so Sorvel will not read it.";

std::string with_nul(const std::string& before, const std::string& after) {
  return before + std::string(1, '\0') + after;
}

// The size the system reports for an entry, whatever it is.
std::uint64_t sizeof_entry(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(info.st_size);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class HostileFiles : public sorvel::test_support::InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    seconds_allowed_ = 20;  // every case answers long before; 124 would mean it hung
  }
  // A new project under `parent`; its path, its id and its book as created.
  struct Created {
    fs::path path;
    std::string id;
    Value book;
  };
  Created create(const fs::path& parent, const std::string& name = "Hostile") {
    auto created = ok("create_project", "{\"name\":" + json_string(name) +
                                            ",\"parentDir\":" + json_string(parent.string()) + "}");
    return {created["path"].as_string(), created["manifest"]["projectId"].as_string(), created["book"]};
  }
  std::string p(const fs::path& path) { return json_string(path.string()); }
  std::string save_args(const Created& project, const Value& book) {
    return "{\"path\":" + p(project.path) + ",\"book\":" + sorvel::json::write_compact(book) + "}";
  }
  static void make_old(const fs::path& path) {
    const timespec old[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  }
};

// A name or path with a NUL byte once passed the checks and was cut by the system call: the wrong
// picture deleted, stray folders created. Each is refused, naming the NUL: where it enters, or by
// the file layer inside a command that answers in its own words.
TEST_F(HostileFiles, NulBytesAreRefusedWhereTheyEnter) {
  const Created project = create(root_ / "shelf");
  spit(project.path / "assets/a.png", "picture");
  spit(root_ / "a.png", "outside");
  const std::string name_nul =
      "The file name “a.png\\0.jpg” holds a NUL byte, which no file or folder name may contain.";
  const std::string path_nul = " holds a NUL byte, which no file or folder name may contain.";
  struct Case {
    const char* command;
    std::string args;
    std::string error;  // whole, or the end of it when it starts with "…"
    std::string start = "The ";  // how an error given by its end begins
  };
  const Case cases[] = {
      {"delete_asset",
       "{\"projectPath\":" + p(project.path) + ",\"filename\":" + json_string(with_nul("a.png", ".jpg")) +
           "}",
       "Invalid manifest: " + name_nul},
      {"read_asset",
       "{\"projectPath\":" + p(project.path) + ",\"filename\":" + json_string(with_nul("a.png", ".jpg")) +
           "}",
       "…" + path_nul, "Could not read asset: The path "},
      {"import_asset",
       "{\"projectPath\":" + p(project.path) +
           ",\"sourcePath\":" + json_string(with_nul((root_ / "a.png").string(), ".jpg")) + "}",
       "…" + path_nul, "IO error: The path "},
      {"create_project",
       "{\"name\":\"Fine\",\"parentDir\":" + json_string(with_nul((root_ / "stray").string(), "/x")) + "}",
       "…" + path_nul, "IO error: The path "},
      {"write_text_file",
       "{\"path\":" + json_string(with_nul((root_ / "stray").string(), "/x.md")) + ",\"contents\":\"x\"}",
       "…" + path_nul},
      {"open_project", "{\"path\":" + json_string(with_nul(project.path.string(), "/x")) + "}",
       "…" + path_nul, "IO error: The path "},
      {"read_text_file", "{\"path\":" + json_string(with_nul((root_ / "a.png").string(), "x")) + "}",
       "…" + path_nul, "Cannot read file: The path "},
      {"drafts_get", "{\"projectPath\":" + json_string(with_nul(project.path.string(), "x")) + "}",
       "…" + path_nul},
      // A template name is never a path: its NUL is mapped with the file name, not refused. A
      // project's name is taken the same way (its folder name is made from it).
      {"load_template", "{\"name\":" + json_string(with_nul("Scene", "../x")) + "}",
       "TEMPLATE_NOT_FOUND:" + with_nul("Scene", "../x")},
  };
  for (const Case& c : cases) {
    const std::string error = refused(c.command, c.args);
    if (c.error.starts_with("…"))
      EXPECT_TRUE(error.ends_with(c.error.substr(3)) && error.starts_with(c.start))
          << c.command << ": " << error;
    else
      EXPECT_EQ(error, c.error) << c.command;
  }
  // A path holding NUL names no folder to delete: nothing goes.
  EXPECT_EQ(invoke("delete_project", "{\"path\":" + json_string(with_nul(project.path.string(), "x")) +
                                         ",\"projectId\":\"" + project.id + "\"}")
                .out,
            "null");
  EXPECT_EQ(slurp(project.path / "assets/a.png"), "picture");
  EXPECT_EQ(slurp(root_ / "a.png"), "outside");
  EXPECT_EQ(names_in(root_ / "shelf"), std::vector<std::string>{"Hostile.bookproj"});
  EXPECT_FALSE(fs::exists(root_ / "stray"));
  EXPECT_EQ(names_in(project.path / "assets"), std::vector<std::string>{"a.png"});
}

// FIFOs, devices and sparse giants are refused at once, without a read that hangs or never ends.
TEST_F(HostileFiles, SpecialFilesAndGiantsAreRefusedUnread) {
  const Created project = create(root_ / "shelf");
  const std::string book = slurp(project.path / "book.json");
  const fs::path config = root_ / "home/.config/sorvel";
  fs::create_directories(config);
  ASSERT_EQ(::mkfifo((root_ / "pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((project.path / "assets/pipe.png").c_str(), 0600), 0);
  fs::remove(config / "recent_projects.json");
  ASSERT_EQ(::mkfifo((config / "recent_projects.json").c_str(), 0600), 0);
  spit(root_ / "giant.md", "");
  fs::resize_file(root_ / "giant.md", 2ull << 30);

  EXPECT_EQ(refused("read_asset", "{\"projectPath\":" + p(project.path) + ",\"filename\":\"pipe.png\"}"),
            "Could not read asset: “" + (project.path / "assets/pipe.png").string() + kNotRegular);
  for (const fs::path& source : {root_ / "pipe.png", fs::path("/dev/zero")}) {
    EXPECT_EQ(
        refused("import_asset", "{\"projectPath\":" + p(project.path) + ",\"sourcePath\":" + p(source) + "}"),
        "IO error: “" + source.string() + kNotRegular);
  }
  EXPECT_EQ(refused("read_text_file", "{\"path\":\"/dev/zero\"}"),
            "Cannot read file: “/dev/zero" + kNotRegular);
  EXPECT_EQ(refused("read_text_file", "{\"path\":" + p(root_ / "giant.md") + "}"),
            "That file is too large to import (over 5 MB).");
  EXPECT_EQ(refused("get_recent_projects", "{}"),
            "IO error: “" + (config / "recent_projects.json").string() + kNotRegular);
  EXPECT_EQ(names_in(project.path / "assets"), std::vector<std::string>{"pipe.png"});

  // The book itself: a FIFO, a link to /dev/zero, a sparse file past 256 MB. Sorvel writes a
  // book of any size, so the last is read whole and refused for what it holds.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string error;
    std::string save_error;  // empty: the same as the opening's
  };
  const fs::path book_path = project.path / "book.json";
  const Case cases[] = {
      {"FIFO",
       [&] {
         fs::remove(book_path);
         ::mkfifo(book_path.c_str(), 0600);
       },
       "IO error: “" + book_path.string() + kNotRegular},
      {"link to a device",
       [&] {
         fs::remove(book_path);
         fs::create_symlink("/dev/zero", book_path);
       },
       "Invalid manifest: Project path 'book.json' must stay inside its folder without aliases: Transaction "
       "paths "
       "cannot contain symlinks"},
      {"sparse giant",
       [&] {
         fs::remove(book_path);
         spit(book_path, "");
         fs::resize_file(book_path, 300ull << 20);
       },
       "Damaged project file: book.json — expected value at line 1 column 1",
       "JSON error: expected value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(refused("open_project", "{\"path\":" + p(project.path) + "}"), c.error) << c.what;
    EXPECT_EQ(refused("save_book", save_args(project, project.book)),
              c.save_error.empty() ? c.error : c.save_error)
        << c.what;
  }
  fs::remove(book_path);
  spit(book_path, book);
  EXPECT_EQ(ok("open_project", "{\"path\":" + p(project.path) + "}")["book"], project.book);
}

// Links out of the project are not followed; a project named through a link is the folder it names.
TEST_F(HostileFiles, LinksInAndOutOfTheProject) {
  const Created project = create(root_ / "shelf");
  fs::create_directories(root_ / "outside");
  spit(root_ / "outside/Secret.ttf", "secret font");
  spit(root_ / "outside/secret.png", "secret picture");

  // The author's fonts and assets are listed as the author placed them: links are followed, and
  // a "fonts" that cannot be listed (a plain file here) holds no fonts rather than failing.
  fs::create_directories(project.path / "fonts");
  spit(project.path / "fonts/Own.ttf", "own");
  fs::create_symlink(root_ / "outside/Secret.ttf", project.path / "fonts/Linked.ttf");
  fs::create_symlink(root_ / "outside/nowhere.ttf", project.path / "fonts/Dangling.ttf");
  const auto stems = [&] {
    std::vector<std::string> out;
    const Value fonts = ok("list_project_fonts", "{\"projectPath\":" + p(project.path) + "}");
    for (std::size_t i = 0; i < fonts.size(); ++i) out.push_back(fonts[i]["stem"].as_string());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(stems(), (std::vector<std::string>{"Linked", "Own"}));
  fs::remove_all(project.path / "fonts");
  fs::create_directory_symlink(root_ / "outside", project.path / "fonts");
  EXPECT_EQ(stems(), (std::vector<std::string>{"Secret"}));
  Value report = ok("project_storage_report", "{\"projectPath\":" + p(project.path) + "}");
  ASSERT_EQ(report["fonts"].size(), 2u);  // every file of the folder, largest first
  EXPECT_EQ(report["fonts"][std::size_t{0}]["filename"].as_string(), "secret.png");
  EXPECT_EQ(report["fonts"][std::size_t{1}]["filename"].as_string(), "Secret.ttf");
  fs::remove(project.path / "fonts");
  spit(project.path / "fonts", "not a folder");
  EXPECT_EQ(stems(), std::vector<std::string>{});
  report = ok("project_storage_report", "{\"projectPath\":" + p(project.path) + "}");
  EXPECT_EQ(report["fonts"].size(), 0u);
  fs::remove(project.path / "fonts");

  // The report counts what lies in the folder itself: a link there is passed over, and so is a
  // folder, while any other entry (a FIFO here) counts with its size.
  spit(project.path / "assets/own.png", "own");
  fs::create_symlink(root_ / "outside/secret.png", project.path / "assets/linked.png");
  fs::create_directory(project.path / "assets/sub.png");
  ASSERT_EQ(::mkfifo((project.path / "assets/pipe.png").c_str(), 0600), 0);
  report = ok("project_storage_report", "{\"projectPath\":" + p(project.path) + "}");
  ASSERT_EQ(report["assets"].size(), 2u);
  EXPECT_EQ(report["assets"][std::size_t{0}]["filename"].as_string(), "own.png");
  EXPECT_EQ(report["assets"][std::size_t{0}]["bytes"].as_uint(), 3u);
  EXPECT_EQ(report["assets"][std::size_t{1}]["filename"].as_string(), "pipe.png");
  EXPECT_EQ(report["assets"][std::size_t{1}]["bytes"].as_uint(), 0u);
  fs::remove(project.path / "assets/pipe.png");

  // A link inside the project in place of book.json is refused as well.
  fs::rename(project.path / "book.json", project.path / "real-book.json");
  fs::create_symlink(project.path / "real-book.json", project.path / "book.json");
  EXPECT_EQ(
      refused("open_project", "{\"path\":" + p(project.path) + "}"),
      "Invalid manifest: Project path 'book.json' must stay inside its folder without aliases: Transaction "
      "paths cannot contain symlinks");
  // The storage report reads sizes through links, book.json's included.
  report = ok("project_storage_report", "{\"projectPath\":" + p(project.path) + "}");
  EXPECT_EQ(report["bookBytes"].as_uint(), fs::file_size(project.path / "real-book.json"));
  fs::remove(project.path / "book.json");
  // A folder in its place is counted by its own metadata, as any book.json whose metadata reads.
  fs::create_directory(project.path / "book.json");
  report = ok("project_storage_report", "{\"projectPath\":" + p(project.path) + "}");
  EXPECT_EQ(report["bookBytes"].as_uint(), sizeof_entry(project.path / "book.json"));
  fs::remove(project.path / "book.json");
  fs::rename(project.path / "real-book.json", project.path / "book.json");

  // Rename and delete through a link act on the book, not on the link.
  const fs::path link = root_ / "Linked.bookproj";
  fs::create_directory_symlink(project.path, link);
  // A folder that keeps its name is answered, and listed among the recent projects, by the path
  // the command was given.
  const Value kept =
      ok("rename_project",
         "{\"path\":" + p(link) + ",\"newName\":\"Kept\",\"applyToBookTitle\":false,\"renameFolder\":false}");
  EXPECT_EQ(kept["path"].as_string(), link.string());
  EXPECT_EQ(ok("get_recent_projects", "{}")[std::size_t{0}]["path"].as_string(), link.string());
  const Value renamed =
      ok("rename_project",
         "{\"path\":" + p(link) + ",\"newName\":\"Moved\",\"applyToBookTitle\":false,\"renameFolder\":true}");
  const fs::path moved = root_ / "shelf/Moved.bookproj";
  EXPECT_EQ(renamed["path"].as_string(), moved.string());
  EXPECT_TRUE(fs::exists(moved / "book.json"));
  EXPECT_FALSE(fs::exists(project.path));
  fs::remove(link);
  fs::create_directory_symlink(moved, link);
  EXPECT_EQ(
      ok("delete_project", "{\"path\":" + p(link) + ",\"projectId\":\"" + project.id + "\"}").as_string(),
      "trashed");
  EXPECT_FALSE(fs::exists(moved));
  EXPECT_TRUE(fs::exists(root_ / "outside/Secret.ttf"));
  EXPECT_TRUE(fs::exists(root_ / "outside/secret.png"));
}

// A full disk (a small tmpfs): every write fails whole, the old content stays and no partial file
// or temporary is left beside it.
TEST_F(HostileFiles, AFullDiskLeavesTheOldContentWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // A mount namespace of this process alone: the mount goes when the test process ends.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no private mount namespace here";
  const fs::path disk = root_ / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here";

  const Created project = create(disk);
  const std::string book = slurp(project.path / "book.json");
  spit(project.path / "notes.md", "old notes");
  spit(root_ / "big.png", std::string(2 << 20, 'x'));

  EXPECT_EQ(refused("import_asset",
                    "{\"projectPath\":" + p(project.path) + ",\"sourcePath\":" + p(root_ / "big.png") + "}"),
            "IO error: No space left on device (os error 28)");
  Value big = project.book;
  big.as_object()["metadata"].as_object().insert_or_assign("subtitle", Value(std::string(2 << 20, 'y')));
  EXPECT_EQ(refused("save_book", save_args(project, big)), "IO error: No space left on device (os error 28)");
  EXPECT_EQ(refused("write_text_file", "{\"path\":" + p(project.path / "notes.md") +
                                           ",\"contents\":" + json_string(std::string(2 << 20, 'z')) + "}"),
            "Cannot write file: No space left on device (os error 28)");

  EXPECT_EQ(slurp(project.path / "book.json"), book);
  EXPECT_EQ(slurp(project.path / "notes.md"), "old notes");
  EXPECT_TRUE(names_in(project.path / "assets").empty());
  EXPECT_EQ(names_in(project.path), (std::vector<std::string>{"assets", "book.json", "cache", "exports",
                                                              "manifest.json", "notes.md", "styles.json"}));
  EXPECT_EQ(ok("open_project", "{\"path\":" + p(project.path) + "}")["book"], project.book);
  ::umount2(disk.c_str(), MNT_DETACH);
}

// A save or a write keeps the mode of the file it replaces (and, as root, its owner).
TEST_F(HostileFiles, WritesKeepTheModeAndOwnerOfTheFileTheyReplace) {
  const Created project = create(root_ / "shelf");
  const fs::path book = project.path / "book.json";
  const fs::path notes = root_ / "private.md";
  spit(notes, "old");
  ASSERT_EQ(::chmod(book.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(book.c_str(), 4321, 4321), 0);
  }

  Value book_value = project.book;
  book_value.as_object()["metadata"].as_object().insert_or_assign("subtitle", Value("kept"));
  EXPECT_EQ(invoke("save_book", save_args(project, book_value)).out, "null");
  EXPECT_EQ(invoke("write_text_file", "{\"path\":" + p(notes) + ",\"contents\":\"new\"}").out, "null");

  struct stat info {};
  ASSERT_EQ(::stat(book.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, 4321u);
  }
  ASSERT_EQ(::stat(notes.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(slurp(notes), "new");
}

// Opening a project deletes nothing: temporaries of killed saves and retired transaction folders
// stay where a crash left them (each has a fresh name, so no later write trips over one).
TEST_F(HostileFiles, CrashLeftoversAreLeftAloneWhenTheProjectOpens) {
  const Created project = create(root_ / "shelf");
  const std::string stale = ".sorvel-write-" + kUuid + ".tmp";
  spit(project.path / stale, "half a book");
  spit(project.path / "assets" / stale, "half a picture");
  fs::create_directories(project.path / (".branch-retired-" + kUuid) / "inner");
  for (const fs::path& path :
       {project.path / stale, project.path / "assets" / stale, project.path / (".branch-retired-" + kUuid)})
    make_old(path);

  ok("open_project", "{\"path\":" + p(project.path) + "}");
  EXPECT_EQ(names_in(project.path),
            (std::vector<std::string>{".branch-retired-" + kUuid, stale, "assets", "book.json", "cache", "exports",
                                      "manifest.json", "styles.json"}));
  EXPECT_EQ(names_in(project.path / "assets"), (std::vector<std::string>{stale}));
  EXPECT_EQ(slurp(project.path / stale), "half a book");
}

}  // namespace
