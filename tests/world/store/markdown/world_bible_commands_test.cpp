// The series bible's commands as the front end calls them: its pictures, its Markdown export and
// its sources among the books of a series.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "src/commands/world/exports/world_bible_images.hpp"
#include "src/commands/world_bible_sources/bible_sources.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "tests/world/store/markdown/bible_fixture.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// The macro must be a string literal supplied by the build. Only the JPEG fixture is read through
// this path, while the other inputs are made by the tests under root().
const std::string kSource = SORVEL_SOURCE_DIR;

// The argument helpers splice `names`, `label`, `bible` and `owner` into the request as raw JSON,
// so a caller must pass text that is already valid JSON. Paths and ids go through quoted() and are
// passed plain.
class BibleCommandTest : public WorldCommandTest {
 protected:
  // A World of its own folder, outside any book, with the bible given (JSON) or none.
  fs::path world_with(const std::string& bible = "") {
    // The folder is the same on every call, so a second world_with() in one test rewrites the
    // world.json that an earlier returned path still names. The export test relies on this to
    // change the saved bible between calls.
    const fs::path folder = root() / "Saga World";
    fs::create_directories(folder / "world");
    // An empty argument leaves the "bible" key out altogether. Otherwise the text begins with a
    // comma, because it continues the members world_text() has already written.
    write_text(folder / "world.json", world_text("w1", "Saga", bible.empty() ? "" : R"(,"bible":)" + bible));
    return folder / "world.json";
  }
  // `label` is JSON too: the default becomes a real null, meaning no branch is expected, while a
  // branch label must bring its own quotes, as in R"("Branch: B")".
  std::string pictures_args(const fs::path& world_file, const std::string& names,
                            const std::string& label = "null", const std::string& id = "w1") {
    return R"({"worldFile":)" + quoted(world_file.string()) + R"(,"worldId":)" + quoted(id) + R"(,"names":)" +
           names + R"(,"expectedLabel":)" + label + "}";
  }
  // `expected` is the bible the front end reviewed, which a test may make different from the one
  // on disk. The fixed title and horizon line are what later appear as "# Saga" and "Up to: Book
  // 1".
  std::string export_args(const fs::path& world_file, const std::string& bible, const fs::path& out) {
    return R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" + bible + R"(,"path":)" +
           quoted(out.string()) + R"(,"title":"Saga","horizonLine":"Up to"})";
  }
};

// Checks a data URL's type and returns its decoded bytes. A wrong prefix is reported with EXPECT
// because an ASSERT cannot return from a function with a result. Text that does not decode gives
// an empty string, which then fails the caller's comparison with the stored bytes.
std::string data_of(const json::Value& url, std::string_view kind) {
  const std::string prefix = "data:" + std::string(kind) + ";base64,";
  const std::string& text = url.as_string();
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text.substr(0, 40);
  // substr() throws when its start lies past the end, so the start is capped at the text's length.
  // For image/png the prefix is 22 characters: an answer of 10 characters gives substr(10), which
  // is empty, and the test fails without an exception.
  auto bytes = exporting::base64_decode(text.substr(std::min(prefix.size(), text.size())));
  return bytes ? *bytes : std::string();
}

// Every picture comes back as stored, under the type its name's extension gives; the bytes are
// not looked at.
TEST_F(BibleCommandTest, PicturesComeBackAsStoredUnderTheTypeOfTheirName) {
  const fs::path world_file = world_with();
  const fs::path images = world_file.parent_path() / "world";
  const std::string png = png_picture(90);
  const std::string jpeg = read_text(kSource + "/tests/fixtures/book/assets/ann.jpg");
  auto webp = exporting::base64_decode("UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA==");
  ASSERT_TRUE(webp);
  const std::string svg =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)svg";
  const std::string gif = "GIF89a\x01\x00\x01\x00";
  // The upper-case extension must still be answered as image/png, and under the name exactly as it
  // was asked for.
  write_text(images / "Cover.PNG", png);
  write_text(images / "ann.jpeg", jpeg);
  write_text(images / "sea.webp", *webp);
  write_text(images / "map.svg", svg);
  // The content disagrees with the extension on purpose: the answer must say image/png because the
  // type comes from the name alone.
  write_text(images / "old.png", gif);

  // Six names are asked for, with Cover.PNG given twice, and the answer must hold five entries.
  auto answer = ok(call(
      "world_read_bible_images",
      pictures_args(world_file, R"(["sea.webp","Cover.PNG","ann.jpeg","map.svg","old.png","Cover.PNG"])")));
  ASSERT_TRUE(answer.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.as_object()) keys.push_back(key);
  // The keys come in byte order, not in the order asked: "Cover.PNG" stands first because an
  // upper-case C sorts before a lower-case a.
  EXPECT_EQ(keys, (std::vector<std::string>{"Cover.PNG", "ann.jpeg", "map.svg", "old.png", "sea.webp"}));
  const struct {
    const char* name;
    const char* kind;
    std::string bytes;
  } cases[] = {
      {"Cover.PNG", "image/png", png},   {"ann.jpeg", "image/jpeg", jpeg}, {"sea.webp", "image/webp", *webp},
      {"map.svg", "image/svg+xml", svg}, {"old.png", "image/png", gif},
  };
  for (const auto& c : cases) EXPECT_EQ(data_of(answer[c.name], c.kind), c.bytes) << c.name;
}

TEST_F(BibleCommandTest, HostilePicturesAreRefusedInASentence) {
  const fs::path world_file = world_with();
  const fs::path images = world_file.parent_path() / "world";
  // Opening a FIFO for reading normally blocks until a writer appears. If the command ever opened
  // this one in the ordinary way before checking its kind, the test would hang instead of failing.
  ASSERT_EQ(::mkfifo((images / "pipe.png").c_str(), 0600), 0);
  fs::create_directories(images / "folder.png");
  // The link leads to a regular file that exists, so the refusal can only come from its being a
  // link, not from a missing target.
  fs::create_symlink(world_file, images / "link.png");
  {
    write_text(images / "big.png", "");
    // truncate() needs a file that is already there, hence the empty write before it. The size is
    // one byte over the 32,000,000 that the next test shows to be accepted, and the file is
    // sparse, so it takes almost no disk space.
    ASSERT_EQ(::truncate((images / "big.png").c_str(), 32'000'001), 0);
  }
  // Names that are only an extension: the file is there, but its name has no extension.
  write_text(images / ".png", png_picture(4));
  write_text(images / ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // The name is judged before the file is looked for: notes.txt and map.gif do not exist, yet they
  // are called unsupported, while gone.png, whose name is acceptable, is called missing. A path
  // separator, a colon or a leading tilde refuses a name even when its extension is a supported
  // one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pipe.png", "The Bible picture is not a regular file: pipe.png"},
      {"folder.png", "The Bible picture is not a regular file: folder.png"},
      {"link.png", "Transaction paths cannot contain symlinks"},
      {"big.png", "Select fewer Bible pictures or reduce their image size."},
      {"gone.png", "The Bible picture is missing or unreadable: gone.png"},
      {"notes.txt", "Unsupported Bible picture: notes.txt"},
      {"map.gif", "Unsupported Bible picture: map.gif"},
      {"../world.png", "Unsupported Bible picture: ../world.png"},
      {"a:b.png", "Unsupported Bible picture: a:b.png"},
      {"~x.png", "Unsupported Bible picture: ~x.png"},
      {"..", "Unsupported Bible picture: .."},
      {".png", "Unsupported Bible picture: .png"},
      {".svg", "Unsupported Bible picture: .svg"},
  };
  // Each name is sent in a call of its own, since one refused picture refuses the whole call and
  // would hide the others.
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(error(call("world_read_bible_images", pictures_args(world_file, "[" + quoted(name) + "]"))),
              message)
        << name;
  }
}

// A picture of exactly the limit is answered; the call's total is bounded too, counting a name
// given twice once.
TEST_F(BibleCommandTest, PicturesAreBoundedOneByOneAndTogether) {
  const fs::path world_file = world_with();
  const fs::path images = world_file.parent_path() / "world";
  for (const char* name : {"a.png", "b.png", "c.png", "full.png"}) write_text(images / name, "");
  // Three sparse files of 30,000,000 bytes are each under the limit for one picture, so only their
  // sum can be refused. Two make 60,000,000, which is accepted, and three make 90,000,000, which
  // is not.
  for (const char* name : {"a.png", "b.png", "c.png"})
    ASSERT_EQ(::truncate((images / name).c_str(), 30'000'000), 0);
  ASSERT_EQ(::truncate((images / "full.png").c_str(), 32'000'000), 0);
  // The same name twice gives one entry. Both names together would be 64,000,000 bytes if the
  // repeat were counted.
  auto full = read_bible_pictures(world_file, "w1", {"full.png", "full.png"}, std::nullopt);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->size(), 1u);
  // Counting the repeated a.png again would bring this to 90,000,000 bytes, the very sum refused
  // just below, so its success shows that a repeat adds nothing.
  EXPECT_TRUE(read_bible_pictures(world_file, "w1", {"a.png", "b.png", "a.png"}, std::nullopt));
  auto three = read_bible_pictures(world_file, "w1", {"a.png", "b.png", "c.png"}, std::nullopt);
  EXPECT_EQ(three ? std::string("answered") : three.error(),
            "Select fewer Bible pictures or reduce their image size.");
}

// A picture that is there but cannot be opened is "missing or unreadable", as a missing one is.
TEST_F(BibleCommandTest, APictureThatCannotBeOpenedIsMissingOrUnreadable) {
  const fs::path world_file = world_with();
  const fs::path images = world_file.parent_path() / "world";
  write_text(images / "locked.png", png_picture(10));
  // Mode 0 is enough to keep an ordinary user out, even the file's owner. Only the superuser needs
  // the change of identity below.
  fs::permissions(images / "locked.png", fs::perms::none);
  // The superuser opens any file: the check runs as nobody, on this thread only.
  fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const bool as_root = ::geteuid() == 0;
  // setfsuid() changes only the identity used for file access, and on Linux leaving 0 also drops
  // the capability that overrides file permissions. The folder was opened for passing through
  // beforehand, since nobody could otherwise not reach the file at all.
  if (as_root) ::setfsuid(65534);
  auto read = read_bible_pictures(world_file, "w1", {"locked.png"}, std::nullopt);
  // The identity is restored before any assertion, because a failing ASSERT returns at once and
  // would leave this thread running later tests as nobody.
  if (as_root) ::setfsuid(0);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "The Bible picture is missing or unreadable: locked.png");
}

TEST_F(BibleCommandTest, PicturesAreReadOnlyForTheWorldTheFrontEndHolds) {
  const fs::path world_file = world_with();
  // No pictures asked for is a valid call with an empty answer. The calls below also pass an empty
  // list and are still refused, so the World is checked even when there is nothing to read.
  EXPECT_EQ(*call("world_read_bible_images", pictures_args(world_file, "[]")), "{}");
  EXPECT_EQ(error(call("world_read_bible_images", pictures_args(world_file, "[]", R"("Branch: B")"))),
            "The World branch changed while preparing Bible pictures.");
  // The file is right but the id differs: the saved World is w1 and the caller claims to hold w2.
  EXPECT_EQ(error(call("world_read_bible_images", pictures_args(world_file, "[]", "null", "w2"))),
            "The World changed while preparing Bible pictures.");
  EXPECT_EQ(error(call("world_read_bible_images", pictures_args(root() / "none/world.json", "[]"))),
            "The source World is missing.");
}

// `horizon` carries its own leading comma, so an empty string removes the field. A bible counts as
// built only when horizonLabel is present and not empty, which is why the default supplies one.
std::string built_bible(const std::string& sections,
                        const std::string& horizon = R"(,"horizonLabel":"Book 1")") {
  return R"({"sections":)" + sections + horizon + "}";
}

TEST_F(BibleCommandTest, TheBibleIsExportedOnlyAsReviewedAndBuiltToAMarkdownFile) {
  const std::string picture = png_picture(10);
  // The asterisks check that a body is escaped as plain text. The second section has a body of one
  // space and no picture, so it must leave no heading in the output.
  const std::string bible = built_bible(
      R"([{"id":"a","title":"Tides","body":"High *and* low"},{"id":"b","title":"Quiet","body":" "}])");
  const fs::path world_file = world_with(bible);
  const fs::path out = root() / "out";
  fs::create_directories(out);
  // Only the extension .md is accepted. Longer ones that begin with the same letters and a name
  // with no extension are refused, while "Bible.MD" further down passes, so letter case does not
  // matter.
  for (const char* name : {"bible.markdown", "bible.txt", "bible", "bible.mdx"}) {
    EXPECT_EQ(error(call("world_export_bible", export_args(world_file, bible, out / name))),
              "Choose a Markdown (.md) file for the Bible.")
        << name;
  }
  // Differs from the saved bible by the missing asterisks and the missing second section, as if
  // the World had been edited after the review.
  const std::string other = built_bible(R"([{"id":"a","title":"Tides","body":"High and low"}])");
  EXPECT_EQ(error(call("world_export_bible", export_args(world_file, other, out / "b.md"))),
            "The Bible changed. Review it before exporting.");
  // world_with() without a bible rewrites the same world.json, so the reviewed bible is now
  // compared with none at all.
  EXPECT_EQ(error(call("world_export_bible", export_args(world_with(), bible, out / "b.md"))),
            "The Bible changed. Review it before exporting.");
  // A missing horizonLabel and an empty one must be treated alike. The same text is saved and
  // expected here, so the comparison passes and the refusal is about the label.
  for (const std::string& horizon : std::vector<std::string>{"", R"(,"horizonLabel":"")"}) {
    const std::string unbuilt = built_bible(R"([{"id":"a","title":"T","body":"B"}])", horizon);
    EXPECT_EQ(error(call("world_export_bible", export_args(world_with(unbuilt), unbuilt, out / "b.md"))),
              "Build the Bible before exporting it.");
  }
  // The loop above left an unbuilt bible on disk, so the good one is saved again first. A bare
  // file name has no folder part, and it is refused rather than written to the current directory.
  EXPECT_EQ(error(call("world_export_bible", export_args(world_with(bible), bible, "Bible.md"))),
            "Choose a folder for the Bible.");
  // The refusals above must leave nothing behind, neither a file nor a working folder.
  EXPECT_EQ(persistence::testing::folder_names(out), std::vector<std::string>{});

  ASSERT_TRUE(call("world_export_bible", export_args(world_with(bible), bible, out / "Bible.MD")));
  // The horizon line and the bible's label are joined by a colon, giving "Up to: Book 1". Each
  // asterisk is escaped, and the section named Quiet is absent.
  EXPECT_EQ(read_text(out / "Bible.MD"), "# Saga\n\nUp to: Book 1\n\n## Tides\n\nHigh \\*and\\* low\n");
  // No picture, no picture folder; the transaction folder is all that stays beside the file.
  EXPECT_FALSE(fs::exists(out / "bible-assets"));
}

// An earlier output of any size is replaced: it is hashed as it is read, never refused for its size.
TEST_F(BibleCommandTest, AnEarlierOutputOverTwoHundredAndFiftySixMiBIsReplaced) {
  const std::string bible = built_bible(R"([{"id":"a","title":"Tides","body":"Low"}])");
  const fs::path world_file = world_with(bible);
  const fs::path out = root() / "out";
  fs::create_directories(out);
  write_text(out / "bible.md", "");
  // 268,435,457 is 256 MiB (268,435,456 bytes) plus one. The file is sparse, so the size costs no
  // disk space, though hashing still has to read through it.
  ASSERT_EQ(::truncate((out / "bible.md").c_str(), 268'435'457), 0);
  const app::Answer answer = call("world_export_bible", export_args(world_file, bible, out / "bible.md"));
  ASSERT_TRUE(answer) << answer.error();
  // Comparing the whole text also shows that nothing of the old file's length remains.
  EXPECT_EQ(read_text(out / "bible.md"), "# Saga\n\nUp to: Book 1\n\n## Tides\n\nLow\n");
}

TEST_F(BibleCommandTest, PicturesAreWrittenOnceAndNeverOverAnotherFile) {
  const std::string picture = png_picture(10);
  const std::string sha = persistence::content_hash_hex(picture);
  // The body is empty, but the illustration is enough to keep the section, unlike the blank
  // section without a picture in the earlier export test.
  const std::string bible = built_bible(R"([{"id":"a","title":"Map","body":"","illustration":)" +
                                        illustration_json(picture, "The map") + "}]");
  const fs::path world_file = world_with(bible);
  const fs::path out = root() / "out";
  fs::create_directories(out);
  ASSERT_TRUE(call("world_export_bible", export_args(world_file, bible, out / "bible.md")));
  // The empty body still takes its place between two paragraph breaks, which gives the four line
  // breaks after the heading. The picture file is named by the SHA-256 of its bytes, so the same
  // picture has the same name in every export.
  EXPECT_EQ(read_text(out / "bible.md"),
            "# Saga\n\nUp to: Book 1\n\n## Map\n\n\n\n![The map](bible-assets/" + sha + ".png)\n");
  const fs::path stored = out / "bible-assets" / (sha + ".png");
  EXPECT_EQ(read_text(stored), picture);
  // The inode number identifies the file itself: a picture replaced through a new file and a
  // rename would have another number, even with equal bytes.
  struct stat before {};
  ::stat(stored.c_str(), &before);
  ASSERT_TRUE(call("world_export_bible", export_args(world_file, bible, out / "bible.md")));
  struct stat after {};
  ::stat(stored.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);  // the picture was not written again

  // The name now promises a hash that the content does not have. The export must refuse, neither
  // overwriting the file nor linking to the wrong picture. This altered file stays in place for
  // the last case of the test.
  write_text(stored, "another file");
  EXPECT_EQ(error(call("world_export_bible", export_args(world_file, bible, out / "bible.md"))),
            "A captured Bible picture conflicts with an existing output file. Choose another output folder.");
  const fs::path second = root() / "second";
  fs::create_directories(second);
  write_text(second / "bible-assets", "a file");
  EXPECT_EQ(error(call("world_export_bible", export_args(world_file, bible, second / "bible.md"))),
            "The Bible picture folder is not a regular folder.");
  // The plain file bible-assets still stands in this folder, yet the message is about the output,
  // so the output path is checked before the picture folder.
  fs::create_directories(second / "folder.md");
  EXPECT_EQ(error(call("world_export_bible", export_args(world_file, bible, second / "folder.md"))),
            "The Bible output must be a regular file, not a folder or link.");

  // insert(1, ...) puts the label just after the illustration's opening brace. The World has no
  // branch, so a picture captured for "Branch: B" does not belong to it.
  const std::string branch_bible =
      built_bible(R"([{"id":"a","title":"Map","body":"","illustration":)" +
                  illustration_json(picture, "The map").insert(1, R"("branchLabel":"Branch: B",)") + "}]");
  // The output folder still holds the altered picture from above under the same hash. The branch
  // message wins, so the branch is checked before any conflict between files.
  EXPECT_EQ(error(call("world_export_bible",
                       export_args(world_with(branch_bible), branch_bible, out / "bible.md"))),
            "The Bible picture belongs to a different branch. Rebuild the Bible before exporting.");
}

// A reader who opens the Markdown while it is being exported finds every picture it names: the
// pictures stand before the Markdown does.
fs::path bible_being_written;
// The storage hook captures nothing and therefore works through these globals. The test must set
// all three before it installs the hook.
std::vector<fs::path> pictures_it_names;
bool markdown_seen_without_a_picture = false;

TEST_F(BibleCommandTest, TheMarkdownAppearsOnlyOnceThePicturesItNamesStand) {
  // The two shades give different bytes and so different hashes. With equal pictures there would
  // be one file, and the order between several pictures and the Markdown would not be tested.
  const std::string first = png_picture(10);
  const std::string second = png_picture(20);
  const std::string bible =
      built_bible(R"([{"id":"a","title":"Map","body":"","illustration":)" + illustration_json(first, "The map") +
                  R"(},{"id":"b","title":"Coast","body":"","illustration":)" +
                  illustration_json(second, "The coast") + "}]");
  const fs::path world_file = world_with(bible);
  const fs::path out = root() / "out";
  fs::create_directories(out);
  bible_being_written = out / "bible.md";
  pictures_it_names.clear();
  for (const std::string* png : {&first, &second})
    pictures_it_names.push_back(out / "bible-assets" / (persistence::content_hash_hex(*png) + ".png"));
  markdown_seen_without_a_picture = false;
  // The output folder starts empty, so once bible.md exists it was put there by this export. From
  // then on, each "slot:renamed" step must find both pictures in place. The flag is only ever set,
  // so a single bad moment is remembered to the end.
  persistence::set_storage_step_hook([](const char* step) {
    if (std::string_view(step) != "slot:renamed" || !fs::exists(bible_being_written)) return;
    for (const fs::path& picture : pictures_it_names)
      if (!fs::exists(picture)) markdown_seen_without_a_picture = true;
  });
  const auto exported = call("world_export_bible", export_args(world_file, bible, out / "bible.md"));
  // Removed before the ASSERT below, which may return early and would leave the hook running in
  // later tests.
  persistence::set_storage_step_hook(nullptr);
  ASSERT_TRUE(exported);
  EXPECT_FALSE(markdown_seen_without_a_picture);
  for (const fs::path& picture : pictures_it_names) EXPECT_TRUE(fs::exists(picture)) << picture;
}

// Books of a series with their scenes, for the bible's sources.
class BibleSourcesTest : public BibleCommandTest {
 protected:
  // Makes a project by editing the sample book's text in place. If a searched key is gone from the
  // sample, find() gives npos and replace() throws, so a changed sample fails loudly instead of
  // producing an unedited book.
  fs::path book_with(const std::string& name, const std::string& id, const std::string& sections) {
    std::string text = persistence::testing::book_text();
    // The 13 is the length of the searched text "id":"book-1" with its quotes, and the 11 used for
    // the title is that of "title":"T". A change to either pattern needs its number changed too.
    text.replace(text.find(R"("id":"book-1")"), 13, R"("id":)" + quoted(id));
    // Everything from "sections" up to the comma before "activeStyleProfileId" is replaced, so
    // those two keys must stay neighbours in the sample, or the fields between them would be lost.
    const std::size_t start = text.find(R"("sections":[)");
    const std::size_t end = text.find(R"(,"activeStyleProfileId")");
    text.replace(start, end - start, R"("sections":)" + sections);
    // find() takes the first match, so a section titled exactly "T" could be renamed in place of
    // the book. The sections used here have other titles.
    text.replace(text.find(R"("title":"T")"), 11, R"("title":)" + quoted(name));
    return make_project(name, text);
  }
  // `extra` adds further members and must begin with a comma. The fixed label "x" is the one seen
  // in each expected scene.
  std::string chapter(const std::string& id, const std::string& extra = "") {
    return R"({"kind":"chapter","id":)" + quoted(id) + R"(,"title":"Scene )" + id +
           R"(","labels":["x"],"nodes":[])" + extra + "}";
  }
  std::string sources_args(const std::string& owner, const fs::path& world_file,
                           const std::string& id = "w1") {
    return R"({"owner":)" + owner + R"(,"worldFile":)" + quoted(world_file.string()) + R"(,"worldId":)" +
           quoted(id) + "}";
  }
  model::SeriesBookRef ref(const fs::path& folder, std::uint32_t position) {
    model::SeriesBookRef book;
    book.project_path = folder.string();
    book.position = position;
    return book;
  }
};

TEST_F(BibleSourcesTest, ASeriesListsItsBooksInPositionOrderWithTheirScenesAndAnIssuePerUnusableBook) {
  const fs::path world_file = world_with();
  const fs::path third = book_with(
      "Third", "b3", "[" + chapter("c1", R"(,"synopsis":"Storm","pov":"Ann","cardStatus":"draft")") + "]");
  // The volume holds c1 and the part has no sections. Only the chapters c1 and c2 count as scenes,
  // in reading order, and c1 may appear again in other books because identities are compared
  // within one book.
  const fs::path first =
      book_with("First", "b1",
                R"([{"kind":"Volume","id":"v","title":"V","sections":[)" + chapter("c1") + R"(]},)" +
                    R"({"kind":"Part","id":"p","title":"P"},)" + chapter("c2") + "]");
  const fs::path second = book_with("Second", "b2", "[" + chapter("c1") + "]");
  const fs::path twin_a = book_with("TwinA", "same", "[" + chapter("c1") + "]");
  const fs::path twin_b = book_with("TwinB", "same", "[" + chapter("c1") + "]");
  const fs::path repeated = book_with("Repeated", "b9", "[" + chapter("c1") + "," + chapter("c1") + "]");
  const fs::path blank = book_with("Blank", "  ", "[" + chapter("c1") + "]");
  model::Series series;
  series.id = "s1";
  series.name = "Saga";
  series.world_path = world_file.parent_path().string();
  // The members are listed out of order, and two share position 2, so the expected order can only
  // come from the positions. Gone is a path where no project exists.
  series.books = {ref(third, 3),  ref(first, 1),  ref(second, 2),   ref(root() / "shelf/Gone", 2),
                  ref(twin_a, 5), ref(twin_b, 6), ref(repeated, 7), ref(blank, 8)};
  write_series({series});

  auto answer =
      ok(call("world_bible_sources", sources_args(R"({"kind":"series","seriesId":"s1"})", world_file)));
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["worldId"].as_string(), "w1");
  EXPECT_TRUE(answer["branchLabel"].is_null());
  std::vector<std::string> titles;
  for (const auto& book : answer["books"].as_array()) titles.push_back(book["title"].as_string());
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second", "Third"}));
  const auto& first_book = answer["books"].as_array()[0];
  EXPECT_EQ(first_book["position"].as_uint(), 1u);
  // The answer holds the resolved path, so the expected one is made canonical as well; they could
  // differ if the temporary folder is reached through a link.
  EXPECT_EQ(first_book["projectPath"].as_string(), fs::canonical(first).string());
  // Fields a chapter does not have are answered as null, not left out, and the keys are in
  // alphabetical order.
  EXPECT_EQ(json::write_compact(first_book["scenes"]),
            R"([{"cardStatus":null,"id":"c1","labels":["x"],"pov":null,"synopsis":null,"title":"Scene c1"},)"
            R"({"cardStatus":null,"id":"c2","labels":["x"],"pov":null,"synopsis":null,"title":"Scene c2"}])");
  EXPECT_EQ(
      json::write_compact(answer["books"].as_array()[2]["scenes"]),
      R"([{"cardStatus":"draft","id":"c1","labels":["x"],"pov":"Ann","synopsis":"Storm","title":"Scene c1"}])");

  std::vector<std::string> issues;
  for (const auto& issue : answer["issues"].as_array()) {
    // Messages are cut to 40 characters, which is why some expected texts end in the middle of a
    // word.
    issues.push_back(issue["title"].as_string() + ": " + issue["message"].as_string().substr(0, 40));
  }
  // The twins stand at positions 5 and 6 but come after 7 and 8: a shared id shows only when the
  // books are compared, after the problems of single books are listed. Both twins are dropped, not
  // just the second. They carry their book titles, while the books refused earlier carry their
  // folder names.
  EXPECT_EQ(issues, (std::vector<std::string>{
                        "Gone: No such file or directory (os error 2)",
                        "Repeated.bookproj: Scene identities are missing or duplicat",
                        "Blank.bookproj: This manuscript has no book identity.",
                        "TwinA: Two series members have the same book id",
                        "TwinB: Two series members have the same book id",
                    }))
      << json::write_pretty(answer["issues"]);
}

TEST_F(BibleSourcesTest, TheOwnerWorldAndBranchMustBeTheOnesTheFrontEndHolds) {
  const fs::path world_file = world_with();
  const fs::path lone = book_with("Lone", "b1", "[" + chapter("c1") + "]");
  model::Series series;
  series.id = "s1";
  series.name = "Saga";
  series.world_path = world_file.parent_path().string();
  // A copy with the same id makes "s1" ambiguous. The command must refuse it rather than take the
  // first match.
  model::Series twice = series;
  model::Series bare;
  bare.id = "s2";
  bare.name = "Bare";
  write_series({series, twice, bare});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {sources_args(R"({"kind":"series","seriesId":"s1"})", world_file),
       "The owning series is missing or ambiguous. Reopen the World."},
      {sources_args(R"({"kind":"series","seriesId":"nope"})", world_file),
       "The owning series is missing or ambiguous. Reopen the World."},
      {sources_args(R"({"kind":"series","seriesId":"s2"})", world_file), "This series has no shared World."},
      {sources_args(R"({"kind":"book","projectPath":)" + quoted(lone.string()) + "}", world_file),
       "This book has no World."},
  };
  for (const auto& [args, message] : cases)
    EXPECT_EQ(error(call("world_bible_sources", args)), message) << args;
  // The second seriesId names a series that exists in the list, but a repeated key is refused
  // while the arguments are read, so neither value is ever chosen.
  EXPECT_EQ(error(call("world_bible_sources",
                       sources_args(R"({"kind":"series","seriesId":"nope","seriesId":"s1"})", world_file))),
            "invalid args `owner` for command `world_bible_sources`: duplicate field `seriesId`");

  // The book's own World: found through a "book" owner, refused when another World is named.
  write_series({});
  // With no series left, the book's own world.json is the only World its owner can lead to.
  write_text(lone / "world.json", world_text("own", "Own"));
  const std::string owner = R"({"kind":"book","projectPath":)" + quoted(lone.string()) + "}";
  EXPECT_EQ(error(call("world_bible_sources", sources_args(owner, world_file))),
            "The World owner changed. Reopen it before reading scenes.");
  // The file is the right one, but it holds the id "own" and the caller claims "w1".
  EXPECT_EQ(error(call("world_bible_sources", sources_args(owner, lone / "world.json", "w1"))),
            "The World identity changed. Reopen it before reading scenes.");
  auto with_label = sources_args(owner, lone / "world.json", "own");
  // Inserted before the closing brace, at size() - 1, so the text remains one JSON object. Without
  // this field the caller is taken to hold a World with no branch.
  with_label.insert(with_label.size() - 1, R"(,"branchLabel":"Branch: B")");
  EXPECT_EQ(error(call("world_bible_sources", with_label)),
            "The World branch changed. Reopen it before reading scenes.");
  auto own = ok(call("world_bible_sources", sources_args(owner, lone / "world.json", "own")));
  ASSERT_EQ(own["books"].as_array().size(), 1u);
  // A book that belongs to no series has no place in one, so its position is null and not 0 or 1.
  EXPECT_TRUE(own["books"].as_array()[0]["position"].is_null());

  // The same arguments were answered just above, so only the session role can cause this refusal.
  collab().role = app::CollabRole::Host{};
  EXPECT_EQ(error(call("world_bible_sources", sources_args(owner, lone / "world.json", "own"))),
            "Finish the editing session before reviewing or replacing saved project data");
}

// A branch's frozen base, a manifest of another version, a book file past the read limit and a
// manifest that is no record each give the book an issue of its own.
TEST_F(BibleSourcesTest, BooksThatCannotSupplyScenesAreListedWithTheirReason) {
  const fs::path world_file = world_with();
  const fs::path kept = book_with("Kept", "b1", "[" + chapter("c1") + "]");
  const fs::path frozen = root() / "branch" / "base";
  fs::create_directories(frozen.parent_path());
  // The project itself is sound. What makes it a frozen base is its place: a folder named base
  // with a branch.json beside it.
  fs::rename(book_with("Frozen", "b2", "[" + chapter("c1") + "]"), frozen);
  write_text(frozen.parent_path() / "branch.json", "{}");
  const fs::path newer = book_with("Newer", "b3", "[" + chapter("c1") + "]");
  auto manifest = json::parse(read_text(newer / "manifest.json"));
  ASSERT_TRUE(manifest) << manifest.error();
  manifest->as_object().insert_or_assign("version", json::Value(std::string("3")));
  write_text(newer / "manifest.json", json::write_compact(*manifest));
  const fs::path huge = book_with("Huge", "b4", "[" + chapter("c1") + "]");
  auto huge_manifest = json::parse(read_text(huge / "manifest.json"));
  ASSERT_TRUE(huge_manifest) << huge_manifest.error();
  // One byte over 256 MiB. The manifest is read to find the book file's real name, so the
  // oversized file is the one the project actually uses.
  fs::resize_file(huge / (*huge_manifest)["bookFile"].as_string(), 268'435'457);  // sparse
  const fs::path stringy = book_with("Stringy", "b5", "[" + chapter("c1") + "]");
  // Valid JSON, but a string where a record is expected. It is three characters long with its
  // quotes, which is the column 3 in the expected message.
  write_text(stringy / "manifest.json", R"("x")");

  model::Series series;
  series.id = "s1";
  series.name = "Saga";
  series.world_path = world_file.parent_path().string();
  series.books = {ref(kept, 1), ref(frozen, 2), ref(newer, 3), ref(huge, 4), ref(stringy, 5)};
  write_series({series});
  auto answer =
      ok(call("world_bible_sources", sources_args(R"({"kind":"series","seriesId":"s1"})", world_file)));
  // Four unusable books do not stop the fifth from supplying its scenes.
  ASSERT_EQ(answer["books"].as_array().size(), 1u);
  EXPECT_EQ(answer["books"].as_array()[0]["id"].as_string(), "b1");
  std::vector<std::string> issues;
  for (const auto& issue : answer["issues"].as_array())
    issues.push_back(issue["title"].as_string() + ": " + issue["message"].as_string());
  // These issues follow the series positions, 2 to 5. Their titles are folder names, since none of
  // these books got far enough to give a title of its own; the frozen one is therefore called
  // "base".
  EXPECT_EQ(issues, (std::vector<std::string>{
                        "base: An immutable branch base cannot supply authoring scenes.",
                        "Newer.bookproj: This project uses an unsupported manifest version.",
                        "Huge.bookproj: The source is not a readable manuscript file within the size limit.",
                        "Stringy.bookproj: The project manifest cannot be read: invalid type: string \"x\", "
                        "expected struct ProjectManifest with 10 elements at line 1 column 3",
                    }));
}

// One set of identities spans the outline and every box-set book: a repeat of any kind of section,
// or a blank identity, refuses the book; a volume's chapters are scenes in place.
TEST_F(BibleSourcesTest, SceneIdentitiesAreOneSetAcrossTheWholeBook) {
  // Turns JSON text into sections through the same model type the commands use. Failures are
  // reported with EXPECT and give an empty list, because a lambda with a result cannot use ASSERT.
  auto sections = [](const std::string& text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed) << parsed.error();
    auto read = json::read_value<std::vector<model::Section>>(*parsed);
    EXPECT_TRUE(read) << read.error();
    return read ? *read : std::vector<model::Section>{};
  };
  // Collecting this must record v1, c1 and p1 as used identities but yield one scene, c1.
  const std::string volume = R"([{"kind":"Volume","id":"v1","title":"V","sections":[)" + chapter("c1") +
                             R"(,{"kind":"Part","id":"p1","title":"P"}]}])";
  // The third case repeats the volume's id on a part: neither is a scene, yet the book is refused.
  // The fourth shows that an id of spaces counts as missing.
  const struct {
    std::string second;
    bool refused;
  } cases[] = {
      {"[" + chapter("c2") + "]", false},
      {"[" + chapter("c1") + "]", true},
      {R"([{"kind":"Part","id":"v1","title":"Again"}])", true},
      {"[" + chapter("  ") + "]", true},
  };
  for (const auto& c : cases) {
    // Both start empty for each case, so one case's identities cannot refuse the next. Within a
    // case, `seen` goes from the first call to the second, as it must between the books of a box
    // set.
    std::vector<BibleScene> scenes;
    std::set<std::string> seen;
    ASSERT_TRUE(collect_bible_scenes(sections(volume), scenes, seen));
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(json::write_compact(scenes[0]),
              R"({"cardStatus":null,"id":"c1","labels":["x"],"pov":null,"synopsis":null,"title":"Scene c1"})");
    auto more = collect_bible_scenes(sections(c.second), scenes, seen);
    EXPECT_EQ(more ? std::string() : more.error(),
              c.refused ? "Scene identities are missing or duplicated in this manuscript." : "")
        << c.second;
  }
}

// Each file the check reads: one that cannot be opened names itself, one that is not a plain
// file is refused by the limit's sentence.
TEST_F(BibleSourcesTest, AFileThatCannotBeOpenedNamesItselfInTheRefusal) {
  const fs::path locked = root() / "locked.json";
  write_text(locked, "{}");
  fs::permissions(locked, fs::perms::none);
  fs::create_directory(root() / "folder.json");
  // The target cannot be opened either, but the refusal is the one for a file of the wrong kind,
  // so the link is refused for what it is and not followed.
  fs::create_symlink(locked, root() / "link.json");
  // The superuser opens any file: the reads run as nobody, on this thread only.
  fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const bool as_root = ::geteuid() == 0;
  const struct {
    fs::path path;
    std::string refusal;
  } cases[] = {
      {locked, "Cannot read " + locked.string() + ": " + persistence::os_error_text(EACCES)},
      {root() / "none.json", "Cannot read " + (root() / "none.json").string() + ": " +
                                 persistence::os_error_text(ENOENT)},
      {root() / "folder.json", "The source is not a readable manuscript file within the size limit."},
      {root() / "link.json", "The source is not a readable manuscript file within the size limit."},
  };
  for (const auto& c : cases) {
    // The identity changes around the read alone and is restored before the comparison, so a
    // failure's output is written under the normal user.
    if (as_root) ::setfsuid(65534);
    auto read = read_source_bytes(c.path);
    if (as_root) ::setfsuid(0);
    EXPECT_EQ(read ? std::string("read") : read.error(), c.refusal) << c.path;
  }
}

// A manuscript edited after it was read and before the answer is built: the whole answer is
// refused, not built from the older text.
fs::path edited_book;
// Set once the manuscript has been read; the edit waits for the read after it, so the command
// already holds the older text.
bool book_read = false;
void edit_after_book_read(const fs::path& path) {
  if (path.filename() == "book.json" && !book_read) {
    book_read = true;
  } else if (book_read && !edited_book.empty()) {
    // A line break at the end leaves the JSON's meaning as it was, so the refusal must come from
    // the file having changed, not from different scenes.
    std::ofstream(edited_book, std::ios::app) << "\n";
    // Clearing the path limits the hook to one edit and tells the test afterwards that the edit
    // took place.
    edited_book.clear();
  }
}

TEST_F(BibleSourcesTest, AManuscriptEditedWhileReadingRefusesTheAnswer) {
  const fs::path world_file = world_with();
  const fs::path one = book_with("One", "b1", "[" + chapter("c1") + "]");
  model::Series series;
  series.id = "s1";
  series.name = "Saga";
  series.world_path = world_file.parent_path().string();
  series.books = {ref(one, 1)};
  write_series({series});
  const std::string args = sources_args(R"({"kind":"series","seriesId":"s1"})", world_file);
  // The same call succeeds before the hook is installed, so the later refusal is due to the edit.
  ASSERT_TRUE(call("world_bible_sources", args));
  edited_book = fs::canonical(one) / "book.json";
  book_read = false;
  persistence::set_read_hook(edit_after_book_read);
  const app::Answer answer = call("world_bible_sources", args);
  persistence::set_read_hook(nullptr);
  // A path still set here would mean that the hook never edited the book and the refusal had
  // another cause.
  EXPECT_TRUE(edited_book.empty());
  EXPECT_EQ(error(answer),
            "The World, series membership or a manuscript changed while reading scenes. Refresh the sources.");
}

// When a book has its own World and its series a shared one, the shared World is the one shown:
// the book's owner lists the whole series, and the book's own World lists no book at all.
TEST_F(BibleSourcesTest, TheSharedWorldWinsOverTheBooksOwn) {
  const fs::path shared = world_with();
  const fs::path one = book_with("One", "b1", "[" + chapter("c1") + "]");
  const fs::path two = book_with("Two", "b2", "[" + chapter("c1") + "]");
  write_text(one / "world.json", world_text("own", "Own"));
  model::Series series;
  series.id = "s1";
  series.name = "Saga";
  series.world_path = shared.parent_path().string();
  // The members are given in reverse, so the first book listed must be b1 by its position.
  series.books = {ref(two, 2), ref(one, 1)};
  write_series({series});

  const std::string book = R"({"kind":"book","projectPath":)" + quoted(one.string()) + "}";
  auto listed = ok(call("world_bible_sources", sources_args(book, shared)));
  ASSERT_EQ(listed["books"].as_array().size(), 2u);
  EXPECT_EQ(listed["books"].as_array()[0]["id"].as_string(), "b1");
  EXPECT_EQ(listed["books"].as_array()[1]["position"].as_uint(), 2u);

  // The kind "book-local" asks for the World in the book's own folder, even though the series
  // shares another. Both lists are empty: the series' books are neither supplied nor reported as
  // issues.
  const std::string local = R"({"kind":"book-local","projectPath":)" + quoted(one.string()) + "}";
  auto own = ok(call("world_bible_sources", sources_args(local, one / "world.json", "own")));
  EXPECT_EQ(json::write_compact(own["books"]), "[]");
  EXPECT_EQ(json::write_compact(own["issues"]), "[]");
}

TEST_F(BibleSourcesTest, TheMarkdownImportReviewAndHistoryRunBehindTheSessionGuard) {
  const fs::path world_file = world_with();
  const std::string world = world_text("w1", "Saga");
  // With no sources the request is well formed but below the minimum of one input, so its refusal
  // comes from the command itself and shows that the arguments were read.
  const std::string prepare = R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" + world +
                              R"(,"sources":[],"choices":[]})";
  const std::string history =
      R"({"worldFile":)" + quoted(world_file.string()) + R"(,"expected":)" + world + "}";
  EXPECT_EQ(error(call("world_markdown_prepare", prepare)), "Choose between one and 1,000 Markdown inputs.");
  EXPECT_EQ(json::write_compact(ok(call("world_markdown_history", history))), "[]");
  // The World the front end holds is read as a World before anything runs.
  const std::string broken = R"({"worldFile":"w","expected":{"id":1}})";
  // The id is a number where text is needed. "w" is no usable World file either, but the complaint
  // is about `expected`, so the arguments are checked before the file.
  EXPECT_NE(error(call("world_markdown_history", broken)).find("invalid args `expected`"), std::string::npos);
  collab().role = app::CollabRole::Host{};
  EXPECT_EQ(error(call("world_markdown_history", history)),
            "Finish the editing session before reviewing or replacing saved project data");
}

}  // namespace
}  // namespace sorvel::commands::testing
