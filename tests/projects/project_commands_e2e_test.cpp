// The project commands run by the real program: create, open, save, rename, reopen, delete, the
// sample book, and hostile input, each in a home of its own.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "tests/projects/invoke_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using sorvel::test_support::json_string;
using sorvel::test_support::slurp;
using sorvel::test_support::spit;

// The complete text that import_asset and delete_asset must answer once the assets folder is a
// symbolic link. It is compared whole, so a change in its wording fails the test. read_asset is
// not held to it: the same test reads a file through the linked folder and expects its contents.
const std::string kLinkedAssets =
    "Invalid manifest: Project path 'assets' must stay inside its folder without aliases: Transaction paths "
    "cannot "
    "contain symlinks";

// Adds nothing to the fixture but a suite name. Every test starts with a fresh root_ and an empty
// home, so the recent list, settings, Trash and series registry hold just what that test put
// there. Each command is a process of its own, so what one call leaves for the next has to go
// through the disk.
class ProjectCommands : public sorvel::test_support::InvokeTest {};

// One book followed through its whole life. The steps depend on their order: the rename needs the
// saved subtitle to prove it survives, the deletion needs the renamed folder, and the argument
// errors at the end use a path that no longer exists.
TEST_F(ProjectCommands, CreateOpenSaveRenameReopenDelete) {
  // The shelf folder is not there yet, since SetUp makes nothing but home, so create_project also
  // has to make the parent it is given.
  const std::string shelf = (root_ / "shelf").string();
  auto created = ok("create_project", "{\"name\":\"Harbour Book\",\"parentDir\":" + json_string(shelf) + "}");
  const std::string path = created["path"].as_string();
  // The folder name is derived from the project name: the space in "Harbour Book" becomes a hyphen
  // and ".bookproj" is added, giving Harbour-Book.bookproj.
  EXPECT_EQ(path, shelf + "/Harbour-Book.bookproj");
  EXPECT_EQ(created["manifest"]["version"].as_string(), "1");
  EXPECT_EQ(created["book"]["metadata"]["writingDirection"].as_string(), "ltr");

  // A second process reads the folder back, so equal ids and an equal book show that what
  // create_project answered is what it stored.
  auto opened = ok("open_project", "{\"path\":" + json_string(path) + "}");
  EXPECT_EQ(opened["manifest"]["projectId"], created["manifest"]["projectId"]);
  EXPECT_EQ(opened["book"], created["book"]);

  // The edit is made on a copy of the opened book, which then goes into the arguments as raw JSON.
  // Paths and names go through json_string instead, because they need quotes and escapes.
  sorvel::json::Value book = opened["book"];
  book.as_object()["metadata"].as_object().insert_or_assign("subtitle", sorvel::json::Value("A Tide"));
  // The raw output is compared because a command with nothing to report prints the JSON word null.
  // invoke has already dropped the newline at its end, so the text has to match exactly.
  EXPECT_EQ(invoke("save_book",
                   "{\"path\":" + json_string(path) + ",\"book\":" + sorvel::json::write_compact(book) + "}")
                .out,
            "null");

  // The blanks around " Tide Book " must be trimmed before the name is used, since neither the
  // folder name nor the title below has them. The two flags carry the new name to the book's title
  // and to the folder as well as to the manifest.
  auto renamed = ok("rename_project",
                    "{\"path\":" + json_string(path) +
                        ",\"newName\":\" Tide Book \",\"applyToBookTitle\":true,\"renameFolder\":true}");
  const std::string new_path = shelf + "/Tide-Book.bookproj";
  EXPECT_EQ(renamed["path"].as_string(), new_path);
  EXPECT_TRUE(renamed["folderRenamed"].as_bool());
  EXPECT_EQ(renamed["bookTitle"].as_string(), "Tide Book");
  EXPECT_EQ(renamed["warnings"].size(), 0u);

  // Opening under the new path checks the stored files and not just the answer of the rename. The
  // subtitle is the one saved earlier, so the rename must change the title inside the current book
  // without putting back an older copy.
  auto reopened = ok("open_project", "{\"path\":" + json_string(new_path) + "}");
  EXPECT_EQ(reopened["manifest"]["name"].as_string(), "Tide Book");
  EXPECT_EQ(reopened["book"]["metadata"]["title"].as_string(), "Tide Book");
  EXPECT_EQ(reopened["book"]["metadata"]["subtitle"].as_string(), "A Tide");

  // One entry, not two: the rename has to replace the old path in the list, because an entry left
  // for Harbour-Book.bookproj would point to a folder that is gone.
  auto recent = ok("get_recent_projects");
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[std::size_t{0}]["path"].as_string(), new_path);
  EXPECT_EQ(recent[std::size_t{0}]["name"].as_string(), "Tide Book");

  // json_string has already put the quotes around the id, so it is joined to the arguments below
  // without quotes of its own.
  const std::string id = json_string(created["manifest"]["projectId"].as_string());
  // The wrong id comes first, while the folder still exists. The refusal must leave the folder
  // alone, or the deletion that follows would have nothing to trash and could not answer
  // "trashed".
  EXPECT_EQ(refused("delete_project", "{\"path\":" + json_string(new_path) + ",\"projectId\":\"another\"}"),
            "This folder now holds a different book. Refresh your library before deleting.");
  EXPECT_EQ(invoke("delete_project", "{\"path\":" + json_string(new_path) + ",\"projectId\":" + id + "}").out,
            "\"trashed\"");
  EXPECT_FALSE(fs::exists(new_path));
  // The Trash lies under the test's home because invoke sets HOME and clears XDG_DATA_HOME, which
  // leaves the default of .local/share. Looking for book.json inside shows that the folder was
  // moved there with its contents.
  EXPECT_TRUE(fs::exists(root_ / "home/.local/share/Trash/files/Tide-Book.bookproj/book.json"));
  EXPECT_EQ(ok("get_recent_projects").size(), 0u);
  // Deleting the same book again is no error: with the folder gone and the list empty, the answer
  // is null instead of "trashed".
  EXPECT_EQ(invoke("delete_project", "{\"path\":" + json_string(new_path) + ",\"projectId\":" + id + "}").out,
            "null");

  // A book argument that does not read is refused by the ordinary argument readers, naming it.
  EXPECT_EQ(refused("save_book", "{\"path\":" + json_string(path) + "}"),
            "invalid args `book` for command `save_book`: command save_book missing required key book");
  // The first 45 characters are the whole prefix with its last blank, and the reader's own words
  // after it are left open. The path here is the one the book had before its rename, so the bad
  // argument is reported ahead of the missing folder.
  EXPECT_EQ(refused("save_book", "{\"path\":" + json_string(path) + ",\"book\":[]}").substr(0, 45),
            "invalid args `book` for command `save_book`: ");
  EXPECT_EQ(
      refused("create_project", "{\"name\":\"x\"}"),
      "invalid args `parentDir` for command `create_project`: command create_project missing required key "
      "parentDir");
}

// A book handed to save_book with a key given twice is refused as the book file's reader refuses
// it, whichever road reads the argument, and the stored book stays as it was.
TEST_F(ProjectCommands, SaveBookRefusesABookKeyGivenTwice) {
  const std::string shelf = (root_ / "shelf").string();
  auto created = ok("create_project", "{\"name\":\"Twice\",\"parentDir\":" + json_string(shelf) + "}");
  const std::string path = created["path"].as_string();
  const std::string stored = slurp(fs::path(path) / "book.json");
  std::string book = sorvel::json::write_compact(created["book"]);
  // The last character of the compact text is the closing brace, so inserting at size() - 1 adds a
  // second id as the final key. It has to be done on the text, because insert_or_assign on the
  // parsed value would replace the first id instead of repeating it.
  book.insert(book.size() - 1, ",\"id\":\"another\"");
  EXPECT_EQ(refused("save_book", "{\"path\":" + json_string(path) + ",\"book\":" + book + "}"),
            "invalid args `book` for command `save_book`: duplicate field `id`");
  // The file is compared byte for byte with the copy read before the call, so even a rewrite with
  // the same meaning but another layout would fail.
  EXPECT_EQ(slurp(fs::path(path) / "book.json"), stored);
}

// The arguments come by key: the two given as a list are refused, and the stored book stays.
TEST_F(ProjectCommands, SaveBookTakesItsArgumentsOnlyByKey) {
  const std::string shelf = (root_ / "shelf").string();
  auto created = ok("create_project", "{\"name\":\"Listed\",\"parentDir\":" + json_string(shelf) + "}");
  const std::string path = created["path"].as_string();
  const std::string stored = slurp(fs::path(path) / "book.json");
  // The title is changed so that a save that went through would show in the stored bytes. With the
  // book unchanged, a wrongly accepted list could leave the file equal and pass unnoticed.
  sorvel::json::Value book = created["book"];
  book.as_object()["metadata"].as_object().insert_or_assign("title", sorvel::json::Value("Changed"));
  // The list opens with a blank, so the refusal cannot depend on the bracket being the very first
  // character. rfind with position 0 looks at the start alone and gives 0 just when the text
  // begins with the prefix. The key named is path, the first of the two.
  EXPECT_EQ(refused("save_book", " [" + json_string(path) + "," + sorvel::json::write_compact(book) + "]")
                .rfind("invalid args `path` for command `save_book`: ", 0),
            0u);
  EXPECT_EQ(slurp(fs::path(path) / "book.json"), stored);
}

// With no settings folder yet there is no list to clear: the book goes to the Trash and the
// deletion is answered as done, without making the folder.
TEST_F(ProjectCommands, DeletingWithNoSettingsFolderAnswersTheTrashing) {
  const std::string shelf = (root_ / "shelf").string();
  auto created = ok("create_project", "{\"name\":\"Gone\",\"parentDir\":" + json_string(shelf) + "}");
  const std::string path = created["path"].as_string();
  // Removed after the creation, so whatever that command wrote there goes too. remove_all does not
  // fail when there is nothing to remove.
  fs::remove_all(root_ / "home/.config/sorvel");
  EXPECT_EQ(invoke("delete_project", "{\"path\":" + json_string(path) + ",\"projectId\":" +
                                         json_string(created["manifest"]["projectId"].as_string()) + "}")
                .out,
            "\"trashed\"");
  EXPECT_FALSE(fs::exists(path));
  // The deletion must not bring the folder back merely to store an empty list.
  EXPECT_FALSE(fs::exists(root_ / "home/.config/sorvel"));
}

// A series that lists a book follows the book to its renamed folder; a registry that cannot be
// read leaves the rename standing with a warning that says so.
TEST_F(ProjectCommands, RenamingTheFolderMovesTheBooksSeriesEntry) {
  const std::string shelf = (root_ / "shelf").string();
  const std::string path =
      ok("create_project", "{\"name\":\"Harbour Book\",\"parentDir\":" + json_string(shelf) + "}")["path"]
          .as_string();
  const fs::path registry = root_ / "home/.sorvel/series.json";
  fs::create_directories(registry.parent_path());
  // The registry spells the path with a slash at its end while the rename is given the path
  // without one. The entry must still be found, and it is written back without the slash.
  // forget_recent_project is stricter and refuses such a difference.
  spit(registry, "[{\"id\":\"s1\",\"name\":\"Harbour Saga\",\"books\":[{\"projectPath\":" +
                     json_string(path + "/") + ",\"position\":1}]}]");
  // Goes through ok, so every rename made with it must exit with 0, the one with the damaged
  // registry included. The book's title is left out, and the new folder name is what moves the
  // series entry.
  auto rename = [&](const std::string& from, const std::string& name) {
    return ok("rename_project", "{\"path\":" + json_string(from) + ",\"newName\":" + json_string(name) +
                                    ",\"applyToBookTitle\":false,\"renameFolder\":true}");
  };

  auto renamed = rename(path, "Tide Book");
  const std::string tide = shelf + "/Tide-Book.bookproj";
  EXPECT_EQ(renamed["path"].as_string(), tide);
  EXPECT_EQ(renamed["warnings"].size(), 0u);
  auto series = sorvel::json::parse(slurp(registry));
  ASSERT_TRUE(series);
  EXPECT_EQ((*series)[std::size_t{0}]["books"][std::size_t{0}]["projectPath"].as_string(), tide);

  // The JSON breaks off after a key. By the time the registry matters the folder has its new name,
  // so the command reports success at the new path and puts the failure in warnings instead of
  // refusing.
  spit(registry, "[{\"id\":");
  auto damaged = rename(tide, "Storm Book");
  EXPECT_EQ(damaged["path"].as_string(), shelf + "/Storm-Book.bookproj");
  ASSERT_EQ(damaged["warnings"].size(), 1u);
  EXPECT_EQ(
      sorvel::json::write_compact(damaged["warnings"]),
      "[{\"code\":\"RENAME_SERIES_NOT_UPDATED\",\"detail\":\"Your series list file appears to be damaged "
      "and could not be read.\"}]");
  // The damaged file must stay exactly as it was. Writing a fresh registry over it would lose
  // whatever could still be recovered by hand.
  EXPECT_EQ(slurp(registry), "[{\"id\":");

  // A book in no series, renamed without a registry, carries no warning.
  fs::remove(registry);
  // The start path is the folder made by the rename with the damaged registry, so this also shows
  // that the earlier rename really took place on disk.
  EXPECT_EQ(rename(shelf + "/Storm-Book.bookproj", "Calm Book")["warnings"].size(), 0u);
}

// A relinked book takes its series entries along; a folder holding another book changes nothing.
TEST_F(ProjectCommands, RelinkingAMovedBookMovesItsSeriesEntry) {
  const std::string shelf = (root_ / "shelf").string();
  auto created = ok("create_project", "{\"name\":\"Reef\",\"parentDir\":" + json_string(shelf) + "}");
  const std::string path = created["path"].as_string();
  const std::string id = json_string(created["manifest"]["projectId"].as_string());
  // A second real project on the same shelf. It opens as well as the first and differs in its
  // project id, so the refusal below has to come from comparing ids and not from a missing folder.
  const std::string other =
      ok("create_project", "{\"name\":\"Other\",\"parentDir\":" + json_string(shelf) + "}")["path"]
          .as_string();
  const fs::path registry = root_ / "home/.sorvel/series.json";
  fs::create_directories(registry.parent_path());
  const std::string listed = "[{\"id\":\"s1\",\"name\":\"Reef Saga\",\"books\":[{\"projectPath\":" +
                             json_string(path + "/") + ",\"position\":1}]}]";
  spit(registry, listed);
  const std::string moved = (root_ / "moved/Reef.bookproj").string();
  fs::create_directories(root_ / "moved");
  // The move is made behind the program's back, so the recent list and the registry both still
  // name the old path when relinking starts.
  fs::rename(path, moved);
  // Returns the bare Outcome, since the success case is judged by its output. The refusal below
  // builds the same arguments itself so that it can go through refused, which also checks the exit
  // status.
  auto relink = [&](const std::string& to) {
    return invoke("relink_recent_project", "{\"oldPath\":" + json_string(path) +
                                               ",\"newPath\":" + json_string(to) + ",\"projectId\":" + id + "}");
  };

  EXPECT_EQ(refused("relink_recent_project", "{\"oldPath\":" + json_string(path) + ",\"newPath\":" +
                                                 json_string(other) + ",\"projectId\":" + id + "}"),
            "That folder belongs to a different book. Choose the moved copy of this book.");
  // The refusal must come before the registry is touched: an entry already changed to the other
  // book's folder would show here as different text.
  EXPECT_EQ(slurp(registry), listed);

  EXPECT_EQ(relink(moved).out, "null");
  auto series = sorvel::json::parse(slurp(registry));
  ASSERT_TRUE(series);
  EXPECT_EQ((*series)[std::size_t{0}]["books"][std::size_t{0}]["projectPath"].as_string(), moved);
  // Two books have been created by now, Reef and then Other, and the relinked one must be the
  // first in the list, under its new path.
  EXPECT_EQ(ok("get_recent_projects")[std::size_t{0}]["path"].as_string(), moved);
}

TEST_F(ProjectCommands, TheSampleBookOpensAndSavesBackUnchanged) {
  fs::create_directories(root_ / "home/.config");
  fs::create_directories(root_ / "home/Papers");
  // The file holds the letters $HOME, which the program has to replace with the home it runs in.
  // The folder is called Papers so that a fixed "Documents" could not give the expected path. The
  // file is looked for in home/.config because invoke clears XDG_CONFIG_HOME.
  spit(root_ / "home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  auto sample = ok("create_sample_project");
  const std::string path = sample["path"].as_string();
  EXPECT_EQ(path, (root_ / "home/Papers/Sorvel/The-Specimen-Book.bookproj").string());
  EXPECT_EQ(sample["manifest"]["version"].as_string(), "2");
  EXPECT_EQ(sample["book"]["createdAt"].as_string(), "");
  EXPECT_GT(fs::file_size(fs::path(path) / "assets/specimen-swatch.png"), 1000u);
  EXPECT_GT(fs::file_size(fs::path(path) / "assets/specimen-map.png"), 1000u);
  // A PNG file starts with one byte that is not text, followed by the letters PNG, so the three
  // characters from index 1 tell a real image from a file that merely has the extension.
  EXPECT_EQ(slurp(fs::path(path) / "assets/specimen-map.png").substr(1, 3), "PNG");

  auto opened = ok("open_project", "{\"path\":" + json_string(path) + "}");
  EXPECT_EQ(opened["book"]["metadata"]["title"].as_string(), "The Specimen Book");
  EXPECT_EQ(opened["book"]["sections"].size(), 13u);
  // Taken after the open and before the save, so the comparison covers the full round trip: the
  // book is parsed, written compactly, passed as an argument and stored again. Equal bytes need a
  // stable key order and layout, and fields such as the empty createdAt must come back as they
  // were.
  const std::string before = slurp(fs::path(path) / "book.json");
  EXPECT_EQ(invoke("save_book", "{\"path\":" + json_string(path) +
                                    ",\"book\":" + sorvel::json::write_compact(opened["book"]) + "}")
                .out,
            "null");
  EXPECT_EQ(slurp(fs::path(path) / "book.json"), before);

  // The first sample still holds the name, so the second takes the number 2 in its folder, its
  // title and its manifest name together. Its ids must be new as well, since commands such as
  // delete_project tell books apart by their project id.
  auto second = ok("create_sample_project");
  EXPECT_EQ(second["path"].as_string(), (root_ / "home/Papers/Sorvel/The-Specimen-Book-2.bookproj").string());
  EXPECT_EQ(second["book"]["metadata"]["title"].as_string(), "The Specimen Book 2");
  EXPECT_EQ(second["manifest"]["name"].as_string(), "The Specimen Book 2");
  EXPECT_NE(second["book"]["id"], sample["book"]["id"]);
  EXPECT_NE(second["manifest"]["projectId"], sample["manifest"]["projectId"]);
}

// The cases share one project, and damage to book.json and manifest.json is put right before the
// next case. Where damage is left in place, as with the linked assets folder, the later cases
// build on it.
TEST_F(ProjectCommands, HostileInputIsRefusedAndNothingLeavesTheProject) {
  auto created =
      ok("create_project", "{\"name\":\"H\",\"parentDir\":" + json_string((root_ / "shelf").string()) + "}");
  const fs::path project = created["path"].as_string();
  const std::string p = json_string(project.string());
  const std::string book = slurp(project / "book.json");

  // The brackets balance, so the text is well formed and 10000 levels deep. A reader that calls
  // itself for each level could run out of stack, and a process killed by a signal does not exit
  // with the status 1 that refused demands.
  spit(project / "book.json", std::string(10000, '[') + std::string(10000, ']'));
  EXPECT_TRUE(
      refused("open_project", "{\"path\":" + p + "}").starts_with("Damaged project file: book.json — "));
  spit(project / "book.json", book);

  const std::string manifest = slurp(project / "manifest.json");
  // The quoted name "book.json" is 11 characters long, 9 and two quotes, so exactly that value is
  // swapped. The change is made on a copy, because the original text is needed to repair the
  // manifest afterwards.
  spit(project / "manifest.json",
       std::string(manifest).replace(manifest.find("\"book.json\""), 11, "\"../outside.json\""));
  EXPECT_EQ(refused("open_project", "{\"path\":" + p + "}").substr(0, 66),
            "Invalid manifest: Project path '../outside.json' must stay inside ");
  EXPECT_EQ(refused("save_book",
                    "{\"path\":" + p + ",\"book\":" + sorvel::json::write_compact(created["book"]) + "}")
                .substr(0, 31),
            "Invalid manifest: Project path ");
  // The name ../outside.json, taken from the project folder, would land here beside it. The save
  // was refused, so the file must not exist.
  EXPECT_FALSE(fs::exists(root_ / "shelf/outside.json"));
  spit(project / "manifest.json", manifest);

  // Asset names: directory parts are dropped, "..", "." and "" are no names.
  spit(project / "assets/pic.png", "PNG");
  // Only the last component of the name counts, so this reads assets/pic.png. The three bytes
  // "PNG" encode as UE5H, and the type comes from the extension, as the file holds no real image.
  EXPECT_EQ(ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"../../assets/pic.png\"}").as_string(),
            "data:image/png;base64,UE5H");
  // Trailing separators and "." components name nothing, as in any path.
  for (const char* name : {"pic.png/", "sub\\pic.png\\.", "./pic.png"}) {
    // The second name uses backslashes, which must divide components just as slashes do:
    // sub\pic.png\. loses its final dot and then its folder, leaving pic.png.
    EXPECT_EQ(
        ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":" + json_string(name) + "}").as_string(),
        "data:image/png;base64,UE5H")
        << name;
  }
  for (const char* name : {"..", ".", "", "a/..", "a/../", "/"}) {
    // Here nothing usable is left once the name is cut down. For "a/../" the final slash goes
    // first, then ".." is the last component, and that is no file name. Reading and deleting must
    // agree on this.
    EXPECT_EQ(refused("read_asset", "{\"projectPath\":" + p + ",\"filename\":" + json_string(name) + "}"),
              "Invalid filename");
    EXPECT_EQ(refused("delete_asset", "{\"projectPath\":" + p + ",\"filename\":" + json_string(name) + "}"),
              "Invalid filename");
  }
  // The directory part is dropped, so the name becomes book.json inside assets, where there is no
  // such file. It is a valid name that cannot be read, hence this error and not "Invalid
  // filename".
  EXPECT_EQ(refused("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"../book.json\"}").substr(0, 22),
            "Could not read asset: ");
  EXPECT_TRUE(fs::exists(project / "book.json"));

  // An asset that is a link, or one in a linked assets folder, is shown as the file it leads to;
  // a linked assets folder takes no copy and loses nothing.
  spit(root_ / "secret.txt", "secret");
  fs::create_symlink(root_ / "secret.txt", project / "assets/link.png");
  // The bytes are those of secret.txt, while the type follows the link's own name, link.png.
  EXPECT_EQ(ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"link.png\"}").as_string(),
            "data:image/png;base64,c2VjcmV0");
  // remove_all takes away the link itself and not the file it leads to. secret.txt therefore still
  // exists as the source of the import below, and the refusal there is about the linked folder.
  fs::remove_all(project / "assets");
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", project / "assets");
  EXPECT_EQ(refused("import_asset", "{\"projectPath\":" + p + ",\"sourcePath\":" +
                                        json_string((root_ / "secret.txt").string()) + "}"),
            kLinkedAssets);
  spit(root_ / "elsewhere/keep.png", "keep");
  EXPECT_EQ(refused("delete_asset", "{\"projectPath\":" + p + ",\"filename\":\"keep.png\"}"), kLinkedAssets);
  EXPECT_EQ(ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"keep.png\"}").as_string(),
            "data:image/png;base64,a2VlcA==");
  EXPECT_TRUE(fs::exists(root_ / "elsewhere/keep.png"));
  // Just keep.png is in the folder, so the refused import left no copy, not even a partial one.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "elsewhere"), fs::directory_iterator()), 1);

  // A pending recovery is told first, before anything about the folder is looked at.
  spit(project / ".session-suggestions-transaction", "{}");
  // The assets folder is still a link at this point, so both refusals would apply. Getting this
  // text instead of kLinkedAssets proves the order of the two checks.
  const std::string pending =
      "Invalid manifest: Reopen this book to finish recovering its suggested edits before saving.";
  EXPECT_EQ(refused("import_asset", "{\"projectPath\":" + p + ",\"sourcePath\":" +
                                        json_string((root_ / "secret.txt").string()) + "}"),
            pending);
  EXPECT_EQ(refused("delete_asset", "{\"projectPath\":" + p + ",\"filename\":\"keep.png\"}"), pending);
}

// A FIFO in place of manifest.json, which once hung the open until its deadline, is refused at
// once: the file layer never waits on anything that is not a regular file.
TEST_F(ProjectCommands, AFifoInPlaceOfTheManifestIsRefusedAtOnce) {
  auto created = ok("create_project",
                    "{\"name\":\"Hung\",\"parentDir\":" + json_string((root_ / "shelf").string()) + "}");
  const fs::path project = created["path"].as_string();
  fs::remove(project / "manifest.json");
  // An ASSERT, because without the FIFO the open would fail for a missing manifest and the test
  // would say nothing about waiting. Opening a FIFO to read normally blocks until a writer comes,
  // and none does here, so a waiting program would run into the time limit and exit with 124.
  ASSERT_EQ(::mkfifo((project / "manifest.json").c_str(), 0600), 0);
  EXPECT_EQ(refused("open_project", "{\"path\":" + json_string(project.string()) + "}"),
            "IO error: “" + (project / "manifest.json").string() +
                "” is not a regular file, so Sorvel will not read it.");
}

TEST_F(ProjectCommands, AssetsFontsAndPlainFiles) {
  auto created =
      ok("create_project", "{\"name\":\"F\",\"parentDir\":" + json_string((root_ / "shelf").string()) + "}");
  const fs::path project = created["path"].as_string();
  const std::string p = json_string(project.string());
  spit(root_ / "Cover.PNG", "abc");
  const std::string stored =
      ok("import_asset",
         "{\"projectPath\":" + p + ",\"sourcePath\":" + json_string((root_ / "Cover.PNG").string()) + "}")
          .as_string();
  // The stored name is eight characters, an underscore and the original name: 8 + 1 + 9 = 18 for
  // Cover.PNG. The eight characters are not fixed by the test, so the name has to be taken from
  // the answer.
  EXPECT_EQ(stored.size(), 8 + 1 + 9u);
  EXPECT_EQ(stored.substr(8), "_Cover.PNG");
  // The extension is in capitals and gets the general type, so asset types are matched by case.
  // Fonts are not: Serif.TTF below is answered as font/ttf.
  EXPECT_EQ(
      ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":" + json_string(stored) + "}").as_string(),
      "data:application/octet-stream;base64,YWJj");
  EXPECT_EQ(
      invoke("delete_asset", "{\"projectPath\":" + p + ",\"filename\":" + json_string(stored) + "}").out,
      "null");
  EXPECT_EQ(refused("delete_asset", "{\"projectPath\":" + p + ",\"filename\":\"gone.png\"}"),
            "Project not found: Asset not found: gone.png");

  // An asset is answered whole, whatever its size: 33 MiB of zero bytes come back encoded.
  fs::resize_file((spit(project / "assets/huge.png", ""), project / "assets/huge.png"), 33u * 1024 * 1024);
  const std::string huge =
      ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"huge.png\"}").as_string();
  EXPECT_EQ(huge.rfind("data:image/png;base64,AAAA", 0), 0u);
  // Base64 turns every started group of three bytes into four characters, and adding 2 before
  // dividing rounds up. 33 MiB are 34603008 bytes, which make 11534336 full groups and 46137344
  // characters.
  EXPECT_EQ(huge.size(), std::string("data:image/png;base64,").size() + (33u * 1024 * 1024 + 2) / 3 * 4);
  fs::create_directories(project / "fonts");
  spit(project / "fonts/Serif.TTF", "font");
  spit(project / "fonts/skip.woff", "font");
  // The folder holds two files, but .woff is not among the listed kinds. Serif.TTF is, whatever
  // the case of its extension, and its stem comes back without it.
  auto fonts = ok("list_project_fonts", "{\"projectPath\":" + p + "}");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[std::size_t{0}]["stem"].as_string(), "Serif");
  EXPECT_EQ(fonts[std::size_t{0}]["dataUrl"].as_string(), "data:font/ttf;base64,Zm9udA==");
  // Fonts have no size limit: a large one is answered whole beside the others.
  fs::resize_file((spit(project / "fonts/Big.otf", ""), project / "fonts/Big.otf"), 17u * 1024 * 1024);
  fonts = ok("list_project_fonts", "{\"projectPath\":" + p + "}");
  ASSERT_EQ(fonts.size(), 2u);
  // The order of the list is not assumed, so the large font is looked up by its stem. Its 17825792
  // bytes leave a last group of two, which still takes four characters: 5941931 groups make
  // 23767724.
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i]["stem"].as_string() != "Big") continue;
    const std::string prefix = "data:font/otf;base64,";
    EXPECT_EQ(fonts[i]["dataUrl"].as_string().size(), prefix.size() + (17u * 1024 * 1024 + 2) / 3 * 4);
  }

  auto report = ok("project_storage_report", "{\"projectPath\":" + p + "}");
  // The imported cover has been deleted by now, which leaves huge.png in the assets folder.
  EXPECT_EQ(report["assets"][std::size_t{0}]["filename"].as_string(), "huge.png");
  EXPECT_EQ(report["fonts"][std::size_t{0}]["filename"].as_string(), "Big.otf");
  EXPECT_EQ(report["bookBytes"].as_uint(), fs::file_size(project / "book.json"));

  // Plain files: the 5 MB limit is inclusive; writes replace the whole file.
  const fs::path text = root_ / "notes/deep/text.md";
  const std::string t = json_string(text.string());
  // Neither notes nor notes/deep exists yet, so the command has to create the missing parent
  // folders before it writes.
  EXPECT_EQ(invoke("write_text_file", "{\"path\":" + t + ",\"contents\":\"Hello\"}").out, "null");
  EXPECT_EQ(ok("read_text_file", "{\"path\":" + t + "}").as_string(), "Hello");
  EXPECT_EQ(ok("file_size", "{\"path\":" + t + "}").as_uint(), 5u);
  EXPECT_EQ(refused("file_size", "{\"path\":" + json_string(root_.string()) + "}"),
            "That path is not a file.");
  // 5242880 is 5 * 1024 * 1024, the largest size accepted. One more byte, written over the same
  // file below, must be refused.
  spit(root_ / "limit.txt", std::string(5242880, 'a'));
  EXPECT_EQ(invoke("read_text_file", "{\"path\":" + json_string((root_ / "limit.txt").string()) + "}").status,
            0);
  spit(root_ / "limit.txt", std::string(5242881, 'a'));
  EXPECT_EQ(refused("read_text_file", "{\"path\":" + json_string((root_ / "limit.txt").string()) + "}"),
            "That file is too large to import (over 5 MB).");
  // In UTF-8 the byte e9 opens a sequence of three bytes, and here the text ends right after it.
  // The file is used again below as the target of a link.
  spit(root_ / "latin1.txt", "caf\xe9");
  EXPECT_EQ(refused("read_text_file", "{\"path\":" + json_string((root_ / "latin1.txt").string()) + "}"),
            "That file is not valid UTF-8 text.");
  fs::create_directories(root_ / "notes/deep/folder.md");
  EXPECT_EQ(refused("write_text_file", "{\"path\":" + json_string((root_ / "notes/deep/folder.md").string()) +
                                           ",\"contents\":\"x\"}")
                .substr(0, 19),
            "Cannot write file: ");
  // The folder must still be a folder: a write that swaps a finished file into place must not
  // replace it.
  EXPECT_TRUE(fs::is_directory(root_ / "notes/deep/folder.md"));
  // A link at the path is written through: it stays a link, and the file it names gets the text.
  fs::create_directories(root_ / "linked");
  // The old text is longer than the new one, so a write that did not replace the whole file would
  // leave some of the old text behind "new".
  spit(root_ / "linked/real.md", "the old, longer text");
  fs::create_symlink(root_ / "linked/real.md", root_ / "linked/link.md");
  EXPECT_EQ(invoke("write_text_file",
                   "{\"path\":" + json_string((root_ / "linked/link.md").string()) + ",\"contents\":\"new\"}")
                .out,
            "null");
  EXPECT_TRUE(fs::is_symlink(root_ / "linked/link.md"));
  EXPECT_EQ(slurp(root_ / "linked/real.md"), "new");

  spit(root_ / "notes/Chapter.MD", "");
  spit(root_ / "notes/.hidden.md", "");
  spit(root_ / "notes/scan.pdf", "");
  // A link to a manuscript is the manuscript; one to a folder or to nothing is not.
  fs::create_symlink(root_ / "latin1.txt", root_ / "notes/Linked.txt");
  fs::create_symlink(root_ / "notes/deep", root_ / "notes/Folder.md");
  fs::create_symlink(root_ / "gone.md", root_ / "notes/Gone.md");
  // The notes folder now holds seven entries and two of them count. The extension may be in any
  // case, names starting with a dot and other kinds are skipped, and the subfolder is not
  // searched, or deep/text.md would appear. Linked.txt counts although its target is not valid
  // UTF-8, so listing does not judge the contents.
  auto manuscripts =
      ok("list_folder_manuscripts", "{\"folderPath\":" + json_string((root_ / "notes").string()) + "}");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < manuscripts.size(); ++i) names.push_back(manuscripts[i]["filename"].as_string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Chapter.MD", "Linked.txt"}));
  EXPECT_EQ(refused("list_folder_manuscripts", "{\"folderPath\":" + t + "}"), "Not a folder.");
}

// Paths and names are the texts they are: one holding NUL names no file, never the one before the
// NUL, and each command answers it as it answers any path it cannot use.
TEST_F(ProjectCommands, APathHoldingNulNamesNoFile) {
  auto created =
      ok("create_project", "{\"name\":\"N\",\"parentDir\":" + json_string((root_ / "shelf").string()) + "}");
  const fs::path project = created["path"].as_string();
  const std::string p = json_string(project.string());
  // The NUL is added as a single character, since a literal read as a C string would end there.
  // json_string must turn it into an escape: a raw NUL would cut off the command line that invoke
  // hands to the shell.
  const std::string np = json_string(project.string() + '\0' + "x");
  spit(project / "assets/pic.png", "PNG");
  fs::create_directories(project / "fonts");
  spit(project / "fonts/Serif.ttf", "font");
  spit(root_ / "notes.md", "kept");
  spit(root_ / "Cover.png", "abc");
  // The part before the NUL is a real file with known contents. If the path were cut there, the
  // read would succeed and the write would replace "kept".
  const std::string nul_file = json_string((root_ / "notes.md").string() + '\0' + "x");
  const std::string nul_refusal = " holds a NUL byte, which no file or folder name may contain.";
  // Checks the start and the end of the message and leaves the middle open, because that is where
  // the path is shown.
  const auto ends_with_refusal = [&](const std::string& text, const std::string& start) {
    return text.starts_with(start) && text.ends_with(nul_refusal);
  };

  EXPECT_TRUE(
      ends_with_refusal(refused("read_text_file", "{\"path\":" + nul_file + "}"), "Cannot read file: "));
  EXPECT_TRUE(
      ends_with_refusal(refused("file_size", "{\"path\":" + nul_file + "}"), "Cannot read file size: "));
  EXPECT_TRUE(ends_with_refusal(
      refused("write_text_file", "{\"path\":" + nul_file + ",\"contents\":\"new\"}"), "The path "));
  EXPECT_EQ(slurp(root_ / "notes.md"), "kept");
  EXPECT_EQ(refused("list_folder_manuscripts", "{\"folderPath\":" + json_string(root_.string() + '\0') + "}"),
            "Not a folder.");
  // The real project has a font, so a path cut at the NUL would list one. This command answers an
  // unusable folder with an empty list, not with an error.
  EXPECT_EQ(ok("list_project_fonts", "{\"projectPath\":" + np + "}").size(), 0u);

  EXPECT_TRUE(
      ends_with_refusal(refused("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"pic.png\\u0000x\"}"),
                        "Could not read asset: "));
  // Only the last component is the name, whatever stands before it.
  EXPECT_EQ(ok("read_asset", "{\"projectPath\":" + p + ",\"filename\":\"x\\u0000/pic.png\"}").as_string(),
            "data:image/png;base64,UE5H");
  EXPECT_TRUE(ends_with_refusal(
      refused("delete_asset", "{\"projectPath\":" + p + ",\"filename\":\"pic.png\\u0000x\"}"),
      "Invalid manifest: "));
  // A source holding NUL is a source that cannot be read.
  EXPECT_TRUE(
      ends_with_refusal(refused("delete_asset", "{\"projectPath\":" + np + ",\"filename\":\"pic.png\"}"),
                        "Invalid manifest: "));
  EXPECT_TRUE(
      ends_with_refusal(refused("import_asset", "{\"projectPath\":" + p + ",\"sourcePath\":" +
                                                    json_string((root_ / "Cover.png").string() + '\0') + "}"),
                        "IO error: "));
  // pic.png is alone in the folder: the refused import added nothing and the refused deletions
  // took nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(project / "assets"), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(project / "assets/pic.png"));
}

// The project commands take their paths as text too: a path holding NUL is a folder that is not
// there, a shelf entry that does not match or a path that resolves to nothing, each command
// answering with its own words, and the folder before the NUL is never touched.
TEST_F(ProjectCommands, AProjectPathHoldingNulIsNoFolder) {
  const fs::path shelf = root_ / "shelf";
  auto created = ok("create_project", "{\"name\":\"N\",\"parentDir\":" + json_string(shelf.string()) + "}");
  const std::string path = created["path"].as_string();
  const std::string nul_path = path + '\0' + "x";
  const std::string p = json_string(path);
  const std::string np = json_string(nul_path);
  const std::string id = json_string(created["manifest"]["projectId"].as_string());
  const std::string book = sorvel::json::write_compact(created["book"]);
  const std::string stored = slurp(fs::path(path) / "book.json");
  // This text holds a raw NUL, which reaches the comparison because the error is read from a file
  // into a string with its own length. The refusal built next differs: there the NUL is spelled
  // out as a backslash and a zero.
  const std::string not_found = "Project not found: " + nul_path;
  const auto nul_refusal = [](const std::string& before) {
    return "IO error: The path \u201c" + before + "\\0x\u201d holds a NUL byte, which no file or folder name "
           "may contain.";
  };
  const fs::path file = root_ / "plain.txt";
  spit(file, "text");
  // A path below a regular file. Looking it up fails because a parent is not a folder, which is a
  // different system error from a missing name, yet the answer has to be the same "Project not
  // found".
  const std::string beneath_file = (file / "x").string();
  const auto rename_of = [](const std::string& at) {
    return "{\"path\":" + json_string(at) + ",\"newName\":\"Z\",\"applyToBookTitle\":true,\"renameFolder\":true}";
  };

  // Each row gives a command, its arguments and the complete error text. The rows run in this
  // order against one project, and several use its real path as well, so a refusal that changed
  // the book or its shelf entry would upset the rows after it.
  const struct {
    const char* command;
    std::string args;
    std::string answer;
  } refusals[] = {
      // Its manifest cannot be read.
      {"open_project", "{\"path\":" + np + "}", nul_refusal(path)},
      {"save_book", "{\"path\":" + np + ",\"book\":" + book + "}", not_found},
      {"create_project",
       "{\"name\":\"M\",\"fromImport\":true,\"parentDir\":" + json_string(shelf.string() + '\0' + "x") + "}",
       nul_refusal(shelf.string())},
      {"forget_recent_project", "{\"path\":" + np + ",\"projectId\":" + id + "}",
       "The shelf entry changed. Refresh and try again."},
      {"relink_recent_project", "{\"oldPath\":" + np + ",\"newPath\":" + p + ",\"projectId\":" + id + "}",
       "The shelf entry changed. Refresh and try again."},
      {"relink_recent_project", "{\"oldPath\":" + p + ",\"newPath\":" + np + ",\"projectId\":" + id + "}",
       not_found},
      {"rename_project", rename_of(nul_path), not_found},
      {"rename_project", rename_of(beneath_file), "Project not found: " + beneath_file},
      {"rename_project", rename_of((root_ / std::string(300, 'b')).string()),
       "Project not found: " + (root_ / std::string(300, 'b')).string()},
      {"project_storage_report", "{\"projectPath\":" + np + "}", "Project folder not found: " + nul_path},
      {"load_book_meta_for_shelf", "{\"projectPath\":" + np + "}", not_found},
      {"load_book_for_boxset", "{\"projectPath\":" + np + "}", not_found},
  };
  for (const auto& row : refusals) EXPECT_EQ(refused(row.command, row.args), row.answer) << row.command;

  // Only entries whose texts match go; the folder stays.
  EXPECT_EQ(invoke("delete_project", "{\"path\":" + np + ",\"projectId\":" + id + "}").out, "null");
  // Two equal texts count as the same path even when they lead to no folder. The path with the NUL
  // and the real one differ as texts, and the first cannot be resolved to match the second.
  EXPECT_FALSE(ok("same_project_path", "{\"first\":" + np + ",\"second\":" + p + "}").as_bool());
  EXPECT_TRUE(ok("same_project_path", "{\"first\":" + np + ",\"second\":" + np + "}").as_bool());

  EXPECT_EQ(slurp(fs::path(path) / "book.json"), stored);
  EXPECT_FALSE(fs::exists(shelf / "M.bookproj"));
  // One entry on the shelf shows that no row made a folder beside the book, renamed a copy or left
  // a temporary file there.
  EXPECT_EQ(std::distance(fs::directory_iterator(shelf), fs::directory_iterator()), 1);
  auto recent = ok("get_recent_projects");
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[std::size_t{0}]["path"].as_string(), path);

  // The recovery gates and the output guard come before the path is looked at: pending work
  // above the parent, or in the series registry, refuses first.
  const fs::path held = root_ / "held";
  fs::create_directories(held);
  fs::create_directories(root_ / "home/.sorvel");
  // The marker lies in held, while the parent asked for is a folder below it that does not exist.
  // The check therefore has to walk up from the requested parent, and it answers ahead of the
  // complaint about the NUL.
  spit(held / ".manuscript-import-transaction", "{}");
  EXPECT_EQ(refused("create_project", "{\"name\":\"M\",\"parentDir\":" +
                                          json_string((held / "shelf").string() + '\0' + "x") + "}"),
            "Invalid manifest: Reopen this book to finish its pending manuscript image recovery before editing.");
  // Must come after the table above: with this file in place the rename rows would answer with the
  // pending transfer instead of "Project not found".
  spit(root_ / "home/.sorvel/.world-series-transfer.json", "{}");
  // A link that leads nowhere and a name too long to look up are no folder either.
  const fs::path dangling = root_ / "dangling";
  fs::create_symlink(root_ / "gone", dangling);
  const std::string too_long = (root_ / std::string(300, 'a')).string();
  // Five kinds of path that cannot be renamed: one with a NUL, one below a file, a plain file, a
  // dangling link and a name of 300 characters, longer than the 255 bytes that common Linux file
  // systems accept. All get the same refusal, so the pending transfer is checked before the path.
  for (const std::string& at : {nul_path, beneath_file, file.string(), dangling.string(), too_long}) {
    EXPECT_EQ(refused("rename_project", rename_of(at)),
              "Invalid manifest: Reopen the series to finish its pending World transfer before editing.")
        << at;
  }
  EXPECT_FALSE(fs::exists(held / "shelf"));
}

// A project's name is the author's text, taken as received: a NUL in it names no file, since
// the folder's name is made from the name, not the name itself.
TEST_F(ProjectCommands, ANameHoldingNulIsTakenAndTheFolderNameMadeSafe) {
  const std::string shelf = json_string((root_ / "shelf").string());
  // The escape takes exactly four hex digits, so the B of Book is not drawn into it, and the name
  // received is Sea, NUL, Book.
  auto created = ok("create_project", "{\"name\":\"Sea\\u0000Book\",\"parentDir\":" + shelf + "}");
  const fs::path folder = created["path"].as_string();
  EXPECT_EQ(folder.parent_path(), root_ / "shelf");
  EXPECT_EQ(folder.filename().string().find('\0'), std::string::npos) << folder;
  EXPECT_TRUE(fs::is_directory(folder));
  // The length is given because a string made from the literal alone would stop at the NUL and
  // hold just "Sea". The full name has 3 + 1 + 4 = 8 characters.
  EXPECT_EQ(created["manifest"]["name"].as_string(), std::string("Sea\0Book", 8));

  auto renamed = ok("rename_project", "{\"path\":" + json_string(folder.string()) +
                                          ",\"newName\":\"Reef\\u0000Two\",\"applyToBookTitle\":true,"
                                          "\"renameFolder\":true}");
  const fs::path moved = renamed["path"].as_string();
  EXPECT_EQ(moved.filename().string().find('\0'), std::string::npos) << moved;
  EXPECT_TRUE(fs::is_directory(moved));
  EXPECT_FALSE(fs::exists(folder));
  // A single entry is left, so the rename moved the folder instead of leaving the old one or a
  // copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "shelf"), fs::directory_iterator()), 1);
}

// The settings are their eight keys, answered and saved alone: the address file beside them
// neither adds to the answer nor, when it cannot even be looked at, stops a save.
TEST_F(ProjectCommands, TheSettingsAreTheirEightKeysWhateverTheAddressFileHolds) {
  const fs::path folder = root_ / "home/.config/sorvel";
  fs::create_directories(folder);
  spit(folder / "service_addresses.json", R"({"certificateService":"https://cert.example.org"})");
  EXPECT_EQ(ok("get_app_settings").as_object().size(), 8u);
  fs::remove(folder / "service_addresses.json");
  // The link names itself, so following it runs in a loop and even asking for the file's status
  // fails. The plain file had to be removed first, since a link cannot be created over an existing
  // name.
  fs::create_symlink("service_addresses.json", folder / "service_addresses.json");
  EXPECT_EQ(invoke("save_app_settings",
                   R"({"settings":{"theme":"dark","recentProjectPaths":[],"maxRecentProjects":4}})")
                .out,
            "null");
  // Three keys were sent and eight come back, so the keys left out are filled in and the saved
  // values stand beside them.
  const auto answer = ok("get_app_settings");
  EXPECT_EQ(answer.as_object().size(), 8u);
  EXPECT_EQ(answer["theme"].as_string(), "dark");
  EXPECT_EQ(answer["maxRecentProjects"].as_uint(), 4u);
}

TEST_F(ProjectCommands, SettingsRecentsAndIdentity) {
  // The raw text is compared, which fixes the order of the keys and every default as well as their
  // names. No settings file exists yet, and the check below shows that reading does not create
  // one.
  EXPECT_EQ(invoke("get_app_settings").out,
            "{\"theme\":\"system\",\"recentProjectPaths\":[],\"maxRecentProjects\":10,\"aiEnabled\":false,"
            "\"aiMode\":null,\"bookRenderQuality\":null,\"uiLanguage\":\"en\",\"defaultWritingDirection\":"
            "\"ltr\"}");
  EXPECT_FALSE(fs::exists(root_ / "home/.config/sorvel/app_settings.json"));
  // Without a list, forgetting changes nothing and creates no file; a damaged settings file reads
  // as the defaults and stays as it is until the next save replaces it.
  EXPECT_EQ(refused("forget_recent_project", "{\"path\":\"/x\",\"projectId\":\"y\"}"),
            "The shelf entry changed. Refresh and try again.");
  EXPECT_FALSE(fs::exists(root_ / "home/.config/sorvel/recent_projects.json"));
  fs::create_directories(root_ / "home/.config/sorvel");
  spit(root_ / "home/.config/sorvel/app_settings.json", "{\"theme\":");
  EXPECT_EQ(ok("get_app_settings")["theme"].as_string(), "system");
  EXPECT_EQ(slurp(root_ / "home/.config/sorvel/app_settings.json"), "{\"theme\":");
  EXPECT_EQ(invoke("save_app_settings",
                   "{\"settings\":{\"theme\":\"dark\",\"recentProjectPaths\":[],"
                   "\"maxRecentProjects\":0,\"defaultWritingDirection\":\"rtl\"}}")
                .out,
            "null");
  // Zero is kept as a value of its own and is not taken for a missing setting, which would give
  // 10. With it in force, the book created below is still found in the recent list.
  EXPECT_EQ(ok("get_app_settings")["maxRecentProjects"].as_uint(), 0u);
  // A key given twice is refused as the settings file's reader refuses it; nothing is written.
  EXPECT_EQ(refused("save_app_settings",
                    "{\"settings\":{\"theme\":\"t\",\"recentProjectPaths\":[],\"maxRecentProjects\":1,"
                    "\"theme\":\"u\"}}"),
            "invalid args `settings` for command `save_app_settings`: duplicate field `theme`");
  EXPECT_EQ(ok("get_app_settings")["theme"].as_string(), "dark");
  // A settings object without theme is refused, unlike one without uiLanguage, which was accepted
  // above. Only the part naming the argument is checked, and the rest of the message is left open.
  EXPECT_NE(refused("save_app_settings", "{\"settings\":{\"recentProjectPaths\":[],\"maxRecentProjects\":0}}")
                .find("invalid args `settings`"),
            std::string::npos);
  auto created =
      ok("create_project", "{\"name\":\"R\",\"parentDir\":" + json_string((root_ / "shelf").string()) + "}");
  // The direction comes from defaultWritingDirection as saved above, so a new book follows the
  // settings. Without that save it would be ltr.
  EXPECT_EQ(created["book"]["metadata"]["writingDirection"].as_string(), "rtl");

  const std::string path = created["path"].as_string();
  const std::string id = json_string(created["manifest"]["projectId"].as_string());
  // The folder exists and the slash does not change which folder is meant, yet the entry must
  // match as text.
  EXPECT_EQ(
      refused("forget_recent_project", "{\"path\":" + json_string(path + "/") + ",\"projectId\":" + id + "}"),
      "The shelf entry changed. Refresh and try again.");
  fs::rename(path, root_ / "moved.bookproj");
  EXPECT_EQ(invoke("relink_recent_project", "{\"oldPath\":" + json_string(path) + ",\"newPath\":" +
                                                json_string((root_ / "moved.bookproj").string()) +
                                                ",\"projectId\":" + id + "}")
                .out,
            "null");
  auto recent = ok("get_recent_projects");
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[std::size_t{0}]["path"].as_string(), (root_ / "moved.bookproj").string());
  EXPECT_EQ(invoke("forget_recent_project", "{\"path\":" + json_string((root_ / "moved.bookproj").string()) +
                                                ",\"projectId\":" + id + "}")
                .out,
            "null");
  EXPECT_EQ(ok("get_recent_projects").size(), 0u);

  // Paths that do not exist are compared as texts, so the same text matches and a slash at the end
  // makes a difference. An existing folder is resolved first, which is why the spelling with "/./"
  // still matches.
  EXPECT_EQ(invoke("same_project_path", "{\"first\":\"/nowhere\",\"second\":\"/nowhere\"}").out, "true");
  EXPECT_EQ(invoke("same_project_path", "{\"first\":\"/nowhere\",\"second\":\"/nowhere/\"}").out, "false");
  EXPECT_EQ(invoke("same_project_path", "{\"first\":" + json_string(root_.string()) +
                                            ",\"second\":" + json_string(root_.string() + "/./") + "}")
                .out,
            "true");
  // A deadline of 1 lies one millisecond after the start of 1970 and has long passed. The folder
  // is not a project either, so the expired request is answered before the folder is judged.
  EXPECT_EQ(refused("open_project", "{\"path\":" + json_string(root_.string()) + ",\"deadlineUnixMs\":1}"),
            "PROJECT_UNAVAILABLE: The project opening request expired.");
  // The settings file exists because of the save above, so the path leads to a regular file. It
  // gets a short code of its own instead of a message about a missing or damaged project.
  EXPECT_EQ(
      refused("open_project",
              "{\"path\":" + json_string((root_ / "home/.config/sorvel/app_settings.json").string()) + "}"),
      "PROJECT_IS_FILE");
}

}  // namespace
