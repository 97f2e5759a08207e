// Section templates, the launch plan and the shelf's reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <map>
#include <set>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/runway/runway_store.hpp"
#include "src/persistence/shelf/shelf_book_view.hpp"
#include "src/persistence/shelf/shelf_reads.hpp"
#include "src/persistence/templates/section_templates.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class Templates : public testing::TempFolderTest {
 protected:
  fs::path folder() { return root() / "home" / ".sorvel" / "templates"; }
};

TEST_F(Templates, FileNamesFromNames) {
  const struct {
    std::string name, file;
  } cases[] = {{"My Chapter: Opening", "My-Chapter_-Opening.json"},
               {"  Scene 1 ", "Scene-1.json"},
               {"\xc3\x89t\xc3\xa9 \xe6\x98\xa5", "\xc3\x89t\xc3\xa9-\xe6\x98\xa5.json"},
               {"a/../b", "a____b.json"},
               // Vowel signs and numbers of every kind are alphanumeric, not only letters and digits.
               {"\xe0\xa4\x95\xe0\xa4\xbe", "\xe0\xa4\x95\xe0\xa4\xbe.json"},  // का
               {"x\xc2\xb2", "x\xc2\xb2.json"},                               // x²
               {"\xe2\x85\xab", "\xe2\x85\xab.json"},                         // Ⅻ
               {std::string("Act\0One", 7), "Act_One.json"}};
  for (const auto& c : cases) {
    auto path = template_path("/t", c.name);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(path->filename().string(), c.file) << c.name;
  }
  EXPECT_EQ(template_path("/t", "   ").error(), "TEMPLATE_NAME_EMPTY");
  // The length of a file name is the file system's to judge (below).
  EXPECT_TRUE(template_path("/t", std::string(251, 'x')));
}

// The whole error set renders as the commands answer it; the recovery code is part of it though
// no operation raises it.
TEST(TemplateErrors, RenderTheirTexts) {
  using Code = TemplateError::Code;
  const std::pair<TemplateError, std::string> cases[] = {
      {{Code::name_empty, ""}, "TEMPLATE_NAME_EMPTY"},
      {{Code::name_exists, "Scene 1"}, "TEMPLATE_NAME_EXISTS:Scene 1"},
      {{Code::not_found, "a:b"}, "TEMPLATE_NOT_FOUND:a:b"},
      {{Code::invalid, ""}, "TEMPLATE_INVALID"},
      {{Code::damaged, "A"}, "TEMPLATE_DAMAGED:A"},
      {{Code::recovery_unavailable, ""}, "TEMPLATE_RECOVERY_UNAVAILABLE"},
      {{Code::file_system, "No such file or directory"}, "No such file or directory"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(template_error_text(error), text);
}

TEST_F(Templates, SaveListLoadDelete) {
  auto names = list_template_names();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
  EXPECT_EQ(write_template("x", "bare word").error(), "TEMPLATE_INVALID");
  EXPECT_FALSE(fs::exists(folder()));

  const std::string section = "{ \"kind\": \"chapter\",\n  \"id\": \"c\" }";
  ASSERT_TRUE(write_template("b", section));
  ASSERT_TRUE(write_template("A", "[]"));
  ASSERT_TRUE(write_template("Scene 1", "{}"));
  EXPECT_EQ(write_template("Scene-1", "{}").error(), "TEMPLATE_NAME_EXISTS:Scene-1");
  write_text(folder() / "notes.JSON", "{}");
  EXPECT_EQ(*list_template_names(), (std::vector<std::string>{"A", "Scene-1", "b"}));
  // Saves go through ".template-<uuid>.tmp" temporaries; none stays, not even after the refused one.
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder())) files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"A.json", "Scene-1.json", "b.json", "notes.JSON"}));
  EXPECT_EQ(read_text(folder() / "Scene-1.json"), "{}") << "the existing template is kept";

  EXPECT_EQ(*read_template("b"), section);
  EXPECT_EQ(read_template("never saved").error(), "TEMPLATE_NOT_FOUND:never saved");
  write_text(folder() / "A.json", "{damaged");
  EXPECT_EQ(read_template("A").error(), "TEMPLATE_DAMAGED:A");

  // A name too long for a file name is refused by the file system with its own text and leaves
  // nothing behind; it was never saved, so it is not found.
  const std::string long_name(251, 'x');
  EXPECT_EQ(write_template(long_name, "{}").error(), os_error_text(ENAMETOOLONG));
  EXPECT_EQ(read_template(long_name).error(), "TEMPLATE_NOT_FOUND:" + long_name);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 4);
}

// TEMPLATE_INVALID is a save's answer to text that is not JSON and a delete's answer to a folder
// or a link; a load of either is a file-system failure with the system's own text.
TEST_F(Templates, OnlySaveAndDeleteCallAnEntryInvalid) {
  ASSERT_TRUE(write_template("b", "{\"kind\":\"b\"}"));
  fs::create_symlink(folder() / "b.json", folder() / "link.json");
  fs::create_directory(folder() / "folder.json");
  for (const std::string& name : {std::string("link"), std::string("folder")}) {
    EXPECT_EQ(delete_template_file(name).error(), "TEMPLATE_INVALID") << name;
  }
  // A linked template loads through its link; only deleting refuses it.
  auto linked = read_template("link");
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_EQ(*linked, *read_template("b"));
  auto folder_entry = read_template("folder");
  ASSERT_FALSE(folder_entry);
  EXPECT_FALSE(folder_entry.error().starts_with("TEMPLATE_")) << folder_entry.error();
  EXPECT_TRUE(fs::exists(folder() / "folder.json"));
  EXPECT_TRUE(fs::is_symlink(folder() / "link.json"));
}

// The templates folder may itself be a link (kept with the author's other settings): it lists
// what loads through it.
TEST_F(Templates, ALinkedTemplatesFolderIsListed) {
  const fs::path kept = root() / "kept-templates";
  fs::create_directories(kept);
  fs::create_directories(folder().parent_path());
  fs::create_directory_symlink(kept, folder());
  ASSERT_TRUE(write_template("Opening", "{}"));
  EXPECT_TRUE(fs::exists(kept / "Opening.json"));
  auto names = list_template_names();
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(*names, std::vector<std::string>{"Opening"});
  EXPECT_EQ(*read_template("Opening"), "{}");
}

TEST_F(Templates, DeletedTemplateGoesToTheTrash) {
  ASSERT_TRUE(write_template("Gone", "{}"));
  fs::remove(testing::trash_files_folder() / "Gone.json");  // the process's trash, shared by its tests
  auto deleted = delete_template_file("Gone");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(fs::exists(folder() / "Gone.json"));
  EXPECT_TRUE(fs::exists(testing::trash_files_folder() / "Gone.json"));
  EXPECT_EQ(delete_template_file("Gone").error(), "TEMPLATE_NOT_FOUND:Gone");
}

class Runway : public testing::ProjectTest {
 protected:
  json::Value value(const std::string& text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : json::Value();
  }
};

TEST_F(Runway, PatchesMergeAndNeverRemove) {
  const fs::path p = make_project();
  auto none = read_launch_runway_file(p);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(apply_launch_runway_patch(p, value("{}")));
  EXPECT_EQ(read_text(p / kLaunchRunwayFile),
            "{\n  \"done\": {},\n  \"launchDate\": \"\",\n  \"notes\": {},\n  \"publicationFormat\": "
            "\"undecided\",\n"
            "  \"publishedDate\": \"\",\n  \"publishingRegion\": \"undecided\",\n  \"reminders\": true,\n"
            "  \"shifts\": {},\n  \"signupAction\": \"\",\n  \"snoozedUntil\": \"\",\n  \"version\": 1\n}");
  ASSERT_TRUE(apply_launch_runway_patch(p, value(R"({"done":{"a":true}})")));
  auto merged = apply_launch_runway_patch(p, value(R"({"done":{"b":false},"launchDate":"2025-02-28"})"));
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(json::write_compact((*merged)["done"]), R"({"a":true,"b":false})");
}

TEST_F(Runway, RefusalsNameTheField) {
  const fs::path p = make_project();
  const struct {
    const char* patch;
    const char* error;
  } cases[] = {
      {R"({"launchDate":"2025-02-30"})", "Invalid launch plan field: launchDate."},
      {R"({"version":2})", "Invalid launch plan field: version."},
      {R"({"version":1.0})", "Invalid launch plan field: version."},
      {R"({"theme":"x"})", "Unsupported launch plan field: theme."},
      {R"([])", "The launch plan must be a JSON object."},
      {R"({"shifts":{"a":"x"},"done":{"a":1}})", "Invalid launch plan field: done."},
      {R"({"theme":"x","reminders":"yes"})", "Invalid launch plan field: reminders."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(apply_launch_runway_patch(p, value(c.patch)).error(), c.error) << c.patch;
  EXPECT_FALSE(fs::exists(p / kLaunchRunwayFile));
  EXPECT_TRUE(apply_launch_runway_patch(p, value(R"({"launchDate":""})")));

  // A stored plan with a member of its own keeps it; one that breaks a rule is reported, not repaired.
  write_text(p / kLaunchRunwayFile, R"({"version":1,"theme":"dark"})");
  auto kept = apply_launch_runway_patch(p, value(R"({"reminders":false})"));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ((*kept)["theme"].as_string(), "dark");
  write_text(p / kLaunchRunwayFile, R"({"version":3})");
  EXPECT_EQ(read_launch_runway_file(p).error(), "Invalid launch plan field: version.");
  EXPECT_EQ(read_text(p / kLaunchRunwayFile), R"({"version":3})");
}

// The plan is read whole whatever its length: a long note of the author's loads and patches.
TEST_F(Runway, ALongPlanLoadsAndPatches) {
  const fs::path p = make_project();
  const std::string note(5u << 20, 'n');
  ASSERT_TRUE(apply_launch_runway_patch(p, value(R"({"notes":{"long":")" + note + R"("}})")));
  auto loaded = read_launch_runway_file(p);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(loaded->has_value());
  EXPECT_EQ((**loaded)["notes"]["long"].as_string().size(), note.size());
  auto patched = apply_launch_runway_patch(p, value(R"({"reminders":false})"));
  ASSERT_TRUE(patched) << patched.error();
  EXPECT_EQ((*patched)["notes"]["long"].as_string().size(), note.size());
}

class Shelf : public testing::ProjectTest {};

// The light view goes through the manifest's checks; a folder that is not there is named.
TEST_F(Shelf, BookViewReadsThroughTheManifest) {
  const fs::path p = make_project();
  auto view = read_shelf_book_meta(p);
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ(read_shelf_book_meta(root() / "gone").error(), "Project not found: " + (root() / "gone").string());
  std::string manifest = read_text(p / "manifest.json");
  manifest.replace(manifest.find("\"styles.json\""), 13, "\"book.json\"");
  write_text(p / "manifest.json", manifest);
  EXPECT_FALSE(read_shelf_book_meta(p));
}

TEST_F(Shelf, StatusFollowsTheNewestExport) {
  const fs::path p = make_project();
  auto status = [&] { return *json::parse(read_shelf_status(p)); };
  EXPECT_EQ(status()["state"].as_string(), "draft");
  fs::create_directories(p / "exports" / "a" / "b");
  EXPECT_EQ(status()["state"].as_string(), "draft");
  write_text(p / "exports" / "a" / "b" / "book.epub", "x");
  EXPECT_EQ(status()["state"].as_string(), "current");
  EXPECT_TRUE(status().find("lastExport") != nullptr);
  // An export older than the last edit is stale.
  const struct timespec old_times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (p / "exports" / "a" / "b" / "book.epub").c_str(), old_times, 0), 0);
  EXPECT_EQ(status()["state"].as_string(), "stale");
  EXPECT_EQ(status()["lastExport"].as_string(), "2001-09-09T01:46:40+00:00");
  fs::remove(p / "manifest.json");
  EXPECT_EQ(status()["state"].as_string(), "unreadable");
  EXPECT_TRUE(status().find("detail") != nullptr);
}

TEST_F(Shelf, StatusRecordsLeaveAbsentMembersOutAndExportsAreFoundWhereverTheySit) {
  std::string only_state;
  write_shelf_status({"draft", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, only_state);
  EXPECT_EQ(only_state, R"({"state":"draft"})");
  // Every member, in its order, and read back by the record's own table.
  std::string full;
  write_shelf_status({"stale", "2024-01-02T03:04:05+00:00", "2024-01-01T00:00:00+00:00", "older",
                      18446744073709551615ull},
                     full);
  EXPECT_EQ(full,
            R"({"state":"stale","lastEdit":"2024-01-02T03:04:05+00:00","lastExport":"2024-01-01T00:00:00+00:00",)"
            R"("detail":"older","bookModifiedMs":18446744073709551615})");
  auto back = json::read_text<ShelfStatus>(full);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->detail, "older");
  EXPECT_EQ(back->book_modified_ms, 18446744073709551615ull);

  const fs::path p = make_project();
  // An exports folder named with a trailing slash is the same folder.
  std::string manifest = read_text(p / "manifest.json");
  manifest.replace(manifest.find(R"("exports/")"), 10, R"("exports//")");
  write_text(p / "manifest.json", manifest);
  fs::create_directories(p / "exports");
  EXPECT_EQ(probe_shelf_status(p).state, "draft");
  // A linked folder is not entered; the link itself counts as a file.
  fs::create_directories(root() / "elsewhere");
  write_text(root() / "elsewhere" / "new.epub", "x");
  fs::create_directory_symlink(root() / "elsewhere", p / "exports" / "linked");
  const struct timespec old_times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (p / "exports" / "linked").c_str(), old_times, AT_SYMLINK_NOFOLLOW), 0);
  ShelfStatus status = probe_shelf_status(p);
  EXPECT_EQ(status.state, "stale");
  EXPECT_EQ(status.last_export, "2001-09-09T01:46:40+00:00");
  EXPECT_TRUE(status.book_modified_ms.has_value());
  // An edit time that is no time: stale while exports exist.
  manifest = read_text(p / "manifest.json");
  const auto at = manifest.find(R"("updatedAt": ")") + 14;
  manifest.replace(at, manifest.find('"', at) - at, "yesterday");
  write_text(p / "manifest.json", manifest);
  write_text(p / "exports" / "fresh.pdf", "x");
  EXPECT_EQ(probe_shelf_status(p).state, "stale");
  EXPECT_EQ(probe_shelf_status(root() / "elsewhere").state, "unreadable");
}

// The manifest check already refuses an exports folder that is a link, so the book is unreadable
// before any walk; the walk itself starts from a linked folder and lists it without following the
// links inside.
TEST_F(Shelf, ALinkedExportsFolderIsRefusedByTheManifestAndAWalkMayStartAtALink) {
  const fs::path p = make_project();
  fs::create_directories(root() / "shared-exports" / "deep");
  fs::create_directory_symlink(root() / "shared-exports" / "deep", root() / "shared-exports" / "inner");
  fs::remove_all(p / "exports");
  fs::create_directory_symlink(root() / "shared-exports", p / "exports");
  EXPECT_EQ(probe_shelf_status(p).state, "unreadable");
  EXPECT_FALSE(list_folder(p / "exports"));
  auto listed = list_folder_reached_through_links(p / "exports");
  ASSERT_TRUE(listed) << listed.error();
  std::map<std::string, EntryType> types;
  for (const FolderEntry& entry : *listed) types[entry.name] = entry.type;
  EXPECT_EQ(types, (std::map<std::string, EntryType>{{"deep", EntryType::Folder}, {"inner", EntryType::Link}}));
}

// A manifest longer than the size read for a manifest opens the book, so its counts and its
// launch plan read too.
TEST_F(Shelf, APaddedManifestIsCountedAndItsPlanLoads) {
  const fs::path p = make_project();
  write_text(p / "manifest.json",
             read_text(p / "manifest.json") + std::string(size_cap(FileKind::Manifest) + 1, ' '));
  ASSERT_TRUE(resolve_project_files(p));
  auto counts = read_book_counts(p);
  EXPECT_TRUE(counts) << counts.error();
  write_text(p / kLaunchRunwayFile, R"({"version":1})");
  auto plan = read_launch_runway_file(p);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_TRUE(plan->has_value());
}

TEST_F(Shelf, CountsWordsAndChapters) {
  const std::string chapter =
      R"({"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"paragraph","id":"p",)"
      R"("runs":[{"text":"two words"}]}]})";
  std::string book = testing::book_text();
  const std::string sections =
      R"("sections":[{"kind":"front_matter","id":"f","role":"dedication","title":"F","nodes":[]},)"
      R"({"kind":"Volume","id":"v","title":"V","sections":[)" +
      chapter + "," + chapter + R"(]},{"kind":"Part","id":"p","title":"P"},)" + chapter + "," + chapter +
      "," + chapter + "]";
  book.replace(book.find("\"sections\""), book.find(",\"activeStyleProfileId\"") - book.find("\"sections\""),
               sections);
  const fs::path p = make_project("Counted", book);
  auto counts = read_book_counts(p);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->chapters, 5u);
  EXPECT_EQ(counts->words, 10u);
  // The manifest's time exactly as stored, whatever the book file says.
  book.replace(book.find(R"("updatedAt":"")"), 14, R"("updatedAt":"2001-01-01T00:00:00Z")");
  write_text(p / "book.json", book);
  std::string manifest = read_text(p / "manifest.json");
  const std::size_t stamp = manifest.find("\"updatedAt\"");
  ASSERT_NE(stamp, std::string::npos) << manifest;
  const std::size_t open = manifest.find('"', manifest.find(':', stamp)) + 1;
  manifest.replace(open, manifest.find('"', open) - open, "not a date, as stored");
  write_text(p / "manifest.json", manifest);
  EXPECT_EQ(read_book_counts(p).value().updated_at, "not a date, as stored");
  manifest.replace(manifest.find("\"version\": \"1\""), 14, "\"version\": \"3\"");
  write_text(p / "manifest.json", manifest);
  EXPECT_EQ(read_book_counts(p).error(),
            "manifest.json: unsupported version '3', supported versions are 1 and 2");
  EXPECT_EQ(read_book_counts(root() / "none").error(), "Project not found: " + (root() / "none").string());
}

TEST(Rfc3339, ReadsTheFormsOfTheStandard) {
  using namespace std::chrono;
  const auto base = sys_days(2025y / March / 1) + 9h + 30min + 12s;
  EXPECT_EQ(parse_rfc3339("2025-03-01T09:30:12Z"), base);
  EXPECT_EQ(parse_rfc3339("2025-03-01 10:30:12.25+01:00"), base + 250ms);
  EXPECT_EQ(parse_rfc3339("2025-03-01t09:30:12.000000001z"), base + 1ns);
  for (const char* bad :
       {"2025-02-30T00:00:00Z", "yesterday", "2025-03-01T09:30:12", "2025-03-01T09:30:12+0100"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace sorvel::persistence
