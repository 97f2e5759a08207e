// Loading, saving, creating, renaming and deleting projects.
#include "src/persistence/projects/project_store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <thread>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::book_from;
using testing::book_text;
using testing::kExportSettings;
using testing::playlist;
using testing::read_text;
using testing::write_text;

class Projects : public testing::ProjectTest {};

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(Projects, CreatedProjectLoadsBackAsCreated) {
  const fs::path folder = make_project();
  EXPECT_EQ(folder.filename(), "My-Book.bookproj");
  EXPECT_EQ(
      testing::folder_names(folder),
      (std::vector<std::string>{"assets", "book.json", "cache", "exports", "manifest.json", "styles.json"}));
  auto loaded = load_project(folder);
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  EXPECT_EQ(loaded->manifest.version, "1");
  EXPECT_EQ(loaded->manifest.name, "My Book");
  EXPECT_EQ(loaded->manifest.created_at, loaded->manifest.updated_at);
  EXPECT_EQ(loaded->book, book_from(book_text()));
}

TEST_F(Projects, MissingStylesAreBuiltFromTheBook) {
  std::string text = book_text();
  const std::string empty = R"("activeStyleProfileId":"","styleProfiles":[])";
  text.replace(text.find(empty), empty.size(),
               R"("activeStyleProfileId":"p1","styleProfiles":[{"id":"p1","name":"P","category":"novel",)"
               R"("typography":{"bodyFontFamily":"F","headingFontFamily":"F","baseFontSizePt":11.0,)"
               R"("lineHeightMultiplier":1.4,"paragraphSpacingEm":0.0,"firstLineIndentEm":1.5,)"
               R"("dropFirstLineIndentAfterHeading":true},"pageSettings":[5.5,8.5,1,1,1,1],)"
               R"("headingRules":[],"sceneBreakGlyph":"*","chapterStartNewPage":true}])");
  const fs::path folder = make_project("S", text);
  fs::remove(folder / "styles.json");
  auto loaded = load_project(folder);
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  EXPECT_EQ(loaded->styles.active_profile_id, "p1");
  EXPECT_EQ(loaded->styles.profiles, loaded->book.style_profiles);
}

TEST_F(Projects, DamagedAndHostileFilesAreRefusedAndLeftAlone) {
  const fs::path folder = make_project();
  const std::string manifest = read_text(folder / "manifest.json");
  struct Case {
    const char* what;
    std::string file, content, expected_start;
  };
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  const std::string outside =
      std::string(manifest).replace(manifest.find("\"book.json\""), 11, "\"../../x.json\"");
  const Case cases[] = {
      {"not JSON", "book.json", "{\"id\":", "Damaged project file: book.json — "},
      {"10,000 nested arrays", "book.json", deep, "Damaged project file: book.json — "},
      {"a book file outside the project", "manifest.json", outside,
       "Invalid manifest: Project path '../../x.json' must stay inside its folder without aliases: "},
      {"an unknown version", "manifest.json",
       std::string(manifest).replace(manifest.find("\"1\""), 3, "\"3\""),
       "Invalid manifest: unsupported version '3', supported versions are 1 and 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = read_text(folder / c.file);
    write_text(folder / c.file, c.content);
    auto loaded = load_project(folder);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error_text().substr(0, c.expected_start.size()), c.expected_start)
        << loaded.error_text();
    EXPECT_EQ(read_text(folder / c.file), c.content);
    // Saving over a damaged stored book is refused too.
    EXPECT_FALSE(save_updated_member_book(folder, book_from(book_text())).ok());
    EXPECT_EQ(read_text(folder / c.file), c.content);
    write_text(folder / c.file, old);
  }
  EXPECT_FALSE(fs::exists(root() / "x.json"));
}

TEST_F(Projects, LinkedBookFileIsRefused) {
  const fs::path folder = make_project();
  write_text(root() / "elsewhere.json", book_text());
  fs::remove(folder / "book.json");
  fs::create_symlink(root() / "elsewhere.json", folder / "book.json");
  auto loaded = load_project(folder);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(
      loaded.error_text(),
      "Invalid manifest: Project path 'book.json' must stay inside its folder without aliases: Transaction "
      "paths cannot contain symlinks");
  EXPECT_FALSE(save_updated_member_book(folder, book_from(book_text())).ok());
  EXPECT_EQ(read_text(root() / "elsewhere.json"), book_text());
}

TEST_F(Projects, SaveWritesBookThenManifest) {
  const fs::path folder = make_project();
  const auto before = load_project(folder);
  ASSERT_TRUE(before.ok());
  model::Book book = before->book;
  book.metadata.title = "Changed";
  ASSERT_TRUE(save_updated_member_book(folder, book).ok());
  auto after = load_project(folder);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->book, book);
  EXPECT_EQ(after->manifest.created_at, before->manifest.created_at);
  EXPECT_NE(after->manifest.updated_at, before->manifest.updated_at);
  EXPECT_EQ(after->manifest.version, "1");
}

// A required number that is not finite would be stored as null, and the book would no longer
// open: both saves refuse it and leave the stored book as it was.
TEST_F(Projects, ABookThatCannotBeWrittenAsJsonIsRefusedAndStillOpens) {
  const fs::path folder = make_project();
  const auto before = load_project(folder);
  ASSERT_TRUE(before.ok());
  const std::string stored = read_text(folder / "book.json");
  model::Book book = before->book;
  book.export_settings.print.page_settings.trim_width_in = std::numeric_limits<float>::infinity();
  const ProjectStatus saves[] = {save_updated_member_book(folder, book),
                                 save_project_files(folder, book, before->styles)};
  for (const ProjectStatus& saved : saves) {
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, ProjectErrorKind::Json);
  }
  EXPECT_EQ(read_text(folder / "book.json"), stored);
  EXPECT_TRUE(load_project(folder).ok());
}

// Sorvel writes a book of any size, so it reads one back at any size (here white space after
// the book takes it past 256 MiB), and the save's look at the stored file does the same.
TEST_F(Projects, ABookOfAnySizeLoadsAndSaves) {
  const fs::path folder = make_project();
  write_text(folder / "book.json", book_text() + std::string((256u << 20) + 16, ' '));
  auto loaded = load_project(folder);
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  model::Book book = loaded->book;
  book.metadata.title = "Changed";
  ASSERT_TRUE(save_updated_member_book(folder, book).ok());
  ASSERT_TRUE(load_project(folder).ok());
  EXPECT_EQ(load_project(folder)->book.metadata.title, "Changed");
}

TEST_F(Projects, MusicRaisesTheVersionAndNewerMusicIsRefused) {
  const fs::path folder = make_project();
  const std::string manifest_before = read_text(folder / "manifest.json");
  const std::string refused =
      "Invalid manifest: This music block needs a newer Sorvel version. Your project has not been changed.";
  const std::string in_volume =
      R"({"id":"b","metadata":{"title":"T","authorName":"","language":"en"},"sections":[)"
      R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":"chapter","id":"c","title":"C","labels":[],"nodes":[)" +
      playlist(2) + R"(]}]}],"activeStyleProfileId":"","styleProfiles":[],)" + kExportSettings +
      R"(,"assets":[],"createdAt":"","updatedAt":""})";
  const std::string in_box_set = book_text(
      "", "",
      R"("boxSetBooks":[{"id":"m","title":"M","sections":[{"kind":"chapter","id":"c","title":"C","labels":[],"nodes":[)" +
          playlist(2) + "]}]}],");
  for (const std::string& text : {book_text(playlist(2)), in_volume, in_box_set}) {
    auto saved = save_updated_member_book(folder, book_from(text));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error_text(), refused);
    EXPECT_EQ(read_text(folder / "manifest.json"), manifest_before);
    auto created = create_project_folder(root() / "other", "Music", book_from(text), false);
    ASSERT_FALSE(created.ok());
    EXPECT_FALSE(fs::exists(root() / "other"));
  }
  ASSERT_TRUE(save_updated_member_book(folder, book_from(book_text(playlist(1)))).ok());
  auto loaded = load_project(folder);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->manifest.version, "2");

  auto created = create_project_folder(root() / "other", "Music", book_from(book_text(playlist(1))), false);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created->manifest.version, "2");
}

// The saved file's music blocks, read through its reduced view, at any depth of volumes.
TEST(SavedMusic, OnlyTheNumberOneIsCurrent) {
  const std::string sentence =
      "The saved project now contains music from a newer Sorvel version. Reopen it in a compatible version "
      "before saving; its files have not been changed.";
  auto sections = [](const std::string& revision) {
    return std::string(
               R"({"id":"b","metadata":{},"sections":[{"kind":"Volume","sections":[{"kind":"Chapter","nodes":[)") +
           R"({"kind":"Playlist")" + (revision.empty() ? "" : ",\"schemaRevision\":" + revision) + "}]}]}]}";
  };
  for (const char* revision : {"1", "2", "-1", "1.5", "1.0", "\"1\"", "null", ""}) {
    SCOPED_TRACE(revision);
    auto stored = model::read_stored_book_view(sections(revision));
    ASSERT_TRUE(stored) << stored.error();
    auto checked = check_saved_music(*stored);
    // A block without the key reads as revision 1, as its stored view says.
    if (std::string(revision) == "1" || std::string(revision).empty()) {
      EXPECT_TRUE(checked);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), sentence);
    }
  }
}

TEST_F(Projects, StoredBookGuardsTheSave) {
  const std::string cue_as =
      R"({"kind":"ListeningCue","id":"lc","schemaRevision":REV,"playlistId":"pl",)"
      R"("print":{"mode":"margin","showQr":false},"ebook":{"mode":"inline","showQr":false}})";
  auto cue = [&](const std::string& revision) {
    std::string text = cue_as;
    return text.replace(text.find("REV"), 3, revision);
  };
  const std::string branch =
      R"("experimentalBranch":{"id":"br","name":"Try","baseBookId":"b0","baseWorldId":"w"},)";
  const std::string newer =
      "Invalid manifest: The saved project now contains music from a newer Sorvel version. "
      "Reopen it in a compatible version before saving; its files have not been changed.";
  const std::string branch_changed =
      "Invalid manifest: The experimental branch identity changed. Reopen the "
      "branch before saving; the project was not changed.";
  const std::string companion_changed =
      "Invalid manifest: The companion generation record changed. Reopen the "
      "companion before saving; the project was not changed.";
  auto companion = [](const char* id) {
    return std::string(R"("worldCompanion":{"version":1,"id":")") + id +
           R"(","bookId":"b","worldId":"w","horizonLabel":"All","horizon":null,"sections":[],"managedAssets":[]},)";
  };
  struct Case {
    const char* what;
    std::string stored;
    std::string incoming;
    std::string expected;
  };
  const Case cases[] = {
      {"a revision written 1.0", book_text(cue("1.0")), book_text(), newer},
      {"a revision written as text", book_text(cue("\"1\"")), book_text(), newer},
      {"a stored branch the book lacks", book_text("", branch), book_text(), branch_changed},
      {"a stored companion the book lacks", book_text("", companion("c1")), book_text(), companion_changed},
      {"a companion that changed", book_text("", companion("c1")), book_text("", companion("c2")),
       companion_changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = make_project(c.what);
    write_text(folder / "book.json", c.stored);
    const std::string manifest = read_text(folder / "manifest.json");
    const std::vector<std::string> names = testing::folder_names(folder);
    auto saved = save_updated_member_book(folder, book_from(c.incoming));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error_text(), c.expected);
    EXPECT_EQ(read_text(folder / "book.json"), c.stored);
    EXPECT_EQ(read_text(folder / "manifest.json"), manifest);
    // The new text was written beside the book while the check ran: nothing of it is left.
    EXPECT_EQ(testing::folder_names(folder), names);
  }
}

// The book ids are compared beside a stored branch or companion record, and only there.
TEST_F(Projects, BookIdsCountBesideABranchOrACompanionRecord) {
  auto other_id = [](std::string text) { return text.replace(7, 6, "book-2"); };
  const std::string branch =
      R"("experimentalBranch":{"id":"br","name":"Try","baseBookId":"b0","baseWorldId":"w"},)";
  const std::string companion =
      R"("worldCompanion":{"version":1,"id":"c1","bookId":"b","worldId":"w","horizonLabel":"All","horizon":null,)"
      R"("sections":[],"managedAssets":[]},)";
  const fs::path plain = make_project("Plain");
  EXPECT_TRUE(save_book_file_checked(plain / "book.json", book_from(other_id(book_text()))).ok());
  // A branch's book may not replace a stored book that is no branch, even with the same id.
  auto gained_branch = save_book_file_checked(plain / "book.json", book_from(book_text("", branch)));
  ASSERT_FALSE(gained_branch.ok());
  EXPECT_EQ(gained_branch.error_text(),
            "Invalid manifest: The experimental branch identity changed. Reopen the branch before saving; the "
            "project was not changed.");
  const fs::path branched = make_project("Branch", book_text("", branch));
  const std::string stored_branch = read_text(branched / "book.json");
  auto other_branch = save_book_file_checked(branched / "book.json", book_from(other_id(book_text("", branch))));
  ASSERT_FALSE(other_branch.ok());
  EXPECT_EQ(other_branch.error_text(),
            "Invalid manifest: The experimental branch identity changed. Reopen the branch before saving; the "
            "project was not changed.");
  EXPECT_EQ(read_text(branched / "book.json"), stored_branch);
  EXPECT_TRUE(save_book_file_checked(branched / "book.json", book_from(book_text("", branch))).ok());

  const fs::path paired = make_project("Companion", book_text("", companion));
  const std::string stored = read_text(paired / "book.json");
  auto other = save_book_file_checked(paired / "book.json", book_from(other_id(book_text("", companion))));
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(
      other.error_text(),
      "Invalid manifest: The companion generation record changed. Reopen the companion before saving; the "
      "project was not changed.");
  EXPECT_EQ(read_text(paired / "book.json"), stored);
}

// The book reader also takes sections and blocks in their positional form (the kind, then the
// fields in order), and skips keys a kind does not hold. A stored book written so opens, so the
// save guard must read it too, and still find a newer playlist in it. What a kind does not hold
// must still read as an outline: else newer music there, which the book reader drops, would be
// saved over.
TEST_F(Projects, TheSaveGuardReadsEveryOutlineTheBookOpensFrom) {
  auto stored_with = [](const std::string& sections) {
    std::string text = book_text();
    const std::string first = R"("sections":[)";
    text.insert(text.find(first) + first.size(), sections + ",");
    return text;
  };
  auto repeated = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  enum Outcome { saved, newer_music, unreadable };
  struct Case {
    const char* what;
    std::string sections;
    Outcome outcome;
  };
  const std::vector<Case> cases{
      {"a positional part", R"(["Part","p1","One",null,null,1])", saved},
      {"a part with null sections",
       R"({"kind":"Part","id":"p2","title":"Two","sections":null,)"
       R"("subtitle":null,"partNumber":2})",
       unreadable},
      {"a chapter with null sections",
       R"({"kind":"chapter","id":"c9","title":"T","labels":[],"nodes":[],)"
       R"("sections":null})",
       unreadable},
      {"positional blocks",
       R"({"kind":"chapter","id":"c8","title":"T","labels":[],"nodes":[)"
       R"(["Endnote","e","1","Note",null,"chapter_end"],["CodeBlock","k","x = 1",null]]})",
       saved},
      {"a part whose sections hold a newer cue two levels deep",
       R"({"kind":"Part","id":"p3","title":"Three","subtitle":null,"partNumber":3,"sections":[)"
       R"({"sections":[{"nodes":[{"kind":"ListeningCue","schemaRevision":2}]}]}]})",
       newer_music},
      {"a part whose nodes hold a newer playlist beside an element that is no block",
       R"({"kind":"Part","id":"p4","title":"Four","subtitle":null,"partNumber":4,"nodes":[)"
       R"({"kind":"Playlist","schemaRevision":2},5]})",
       unreadable},
      {"a positional volume holding a positional playlist of a newer revision",
       R"(["Volume","v","V",null,null,null,[{"kind":"chapter","id":"c7","title":"T","labels":[],)"
       R"("nodes":[["Playlist","pl",2]]}]])",
       newer_music},
      // Inside a section's content a kind may be given by its number: 3 is "paragraph", 27
      // "CodeBlock"; in a volume, 1 is "chapter" (and a chapter's "sections" is no key of its own).
      {"blocks tagged by number",
       R"({"kind":"chapter","id":"c6","title":"T","labels":[],"nodes":[)"
       R"({"kind":3,"id":"p","runs":[]},[27,"k","x",null]]})",
       saved},
      {"a volume's chapter tagged by number",
       R"(["Volume","v3","V",null,null,null,[{"kind":1,"id":"c4",)"
       R"("title":"T","labels":[],"nodes":[],"sections":7}]])",
       unreadable},
      {"a numbered positional chapter holding a numbered playlist of a newer revision",
       R"(["Volume","v2","V",null,null,null,[[1,null,null,null,"c5","T")" + repeated(",null", 25) +
           R"(,[],[[0,"pl",2]]]]])",
       newer_music},
      {"a numbered listening cue of a newer revision",
       R"({"kind":"chapter","id":"c3","title":"T","labels":[],"nodes":[{"kind":1,"id":"q",)"
       R"("schemaRevision":2,"playlistId":"pl"}]})",
       newer_music},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stored = stored_with(c.sections);
    const model::Book opened = book_from(stored);
    ASSERT_EQ(opened.sections.size(), 2u);
    const fs::path folder = make_project(c.what);
    write_text(folder / "book.json", stored);
    // A book of this version's music is saved over the stored one.
    auto result =
        save_book_file_checked(folder / "book.json", c.outcome == saved ? opened : book_from(book_text()));
    if (c.outcome == saved) {
      EXPECT_TRUE(result.ok()) << result.error_text();
      continue;
    }
    if (result.ok()) {
      ADD_FAILURE() << "saved over the stored book";
      continue;
    }
    const char* refusal =
        c.outcome == newer_music ? "contains music from a newer Sorvel version" : "JSON error: ";
    EXPECT_NE(result.error_text().find(refusal), std::string::npos) << result.error_text();
    EXPECT_EQ(read_text(folder / "book.json"), stored);
  }
}

// A positional record longer than the book reader's own, or one that ends before a field it
// needs, is a file the book does not open: it is refused and kept as it is, and newer music kept
// in its elements is not saved over.
TEST_F(Projects, TheSaveGuardRefusesAPositionalRecordTheBookDoesNotRead) {
  const std::string newer = R"([{"nodes":[{"kind":"Playlist","schemaRevision":2}]}])";
  std::string nulls;
  for (int i = 0; i < 25; ++i) nulls += ",null";
  const std::string chapter = R"(["chapter",null,null,null,"c9","T")" + nulls + ",[],[]";
  auto stored_with = [](const std::string& sections) {
    std::string text = book_text();
    const std::string first = R"("sections":[)";
    return text.insert(text.find(first) + first.size(), sections + ",");
  };
  const std::string read_whole = stored_with(chapter + "]");
  ASSERT_EQ(book_from(read_whole).sections.size(), 2u);
  const fs::path opened = make_project("Opened");
  write_text(opened / "book.json", read_whole);
  EXPECT_TRUE(save_book_file_checked(opened / "book.json", book_from(book_text())).ok());

  const struct {
    const char* what;
    std::string stored;
  } cases[] = {
      {"a chapter with one element more", stored_with(chapter + "," + newer + "]")},
      {"a volume with one element more",
       stored_with(R"(["Volume","v","V",null,null,null,[],)" + newer + "]")},
      {"a chapter without its identifier", stored_with(R"(["chapter","c","t"])")},
      {"a chapter without its identifier holding a newer playlist",
       stored_with(R"(["chapter","c","t",[{"kind":"Playlist","id":"pl","schemaRevision":99}]])")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(model::deserialize_book(c.stored).ok());
    const fs::path folder = make_project(c.what);
    write_text(folder / "book.json", c.stored);
    auto saved = save_book_file_checked(folder / "book.json", book_from(book_text()));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error_text().rfind("JSON error: ", 0), 0u) << saved.error_text();
    EXPECT_EQ(read_text(folder / "book.json"), c.stored);
  }
}

// A stored book the reduced records read is read by them alone, so a fault in it is reported
// where the text has it.
TEST_F(Projects, TheSaveGuardReportsAFaultOfTheStoredOutlineWhereItIs) {
  std::string stored = book_text();
  const std::string first = R"("sections":[)";
  const std::string node = R"({"schemaRevision":1})";
  stored.insert(stored.find(first) + first.size(), R"({"kind":"chapter","nodes":[)" + node + "]},");
  const std::size_t end = stored.find(node) + node.size();
  const std::size_t line_start = stored.rfind('\n', end - 1);
  const std::size_t line = std::count(stored.begin(), stored.begin() + end, '\n') + 1;
  const std::size_t column = line_start == std::string::npos ? end : end - line_start - 1;
  const fs::path folder = make_project("Fault");
  write_text(folder / "book.json", stored);
  auto saved = save_book_file_checked(folder / "book.json", book_from(book_text()));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error_text(), "JSON error: missing field `kind` at line " + std::to_string(line) +
                                    " column " + std::to_string(column));
  EXPECT_EQ(read_text(folder / "book.json"), stored);
}

// The stored file is JSON text, where a key the reduced outline reads that is given twice in
// one object is refused, so the save does not go over a file it cannot read.
TEST_F(Projects, TheSaveGuardRefusesAKeyOfTheOutlineGivenTwice) {
  struct Case {
    const char* what;
    std::string sections;
    std::string key;
  };
  const std::vector<Case> cases{
      {"a block's kind",
       R"({"kind":"chapter","id":"c","title":"T","labels":[],"nodes":[)"
       R"({"kind":"Playlist","kind":"Other","schemaRevision":2}]})",
       "kind"},
      {"a block's revision",
       R"({"kind":"chapter","id":"c","title":"T","labels":[],"nodes":[)"
       R"({"kind":"Other","schemaRevision":1,"schemaRevision":1}]})",
       "schemaRevision"},
      {"a chapter's blocks", R"({"kind":"chapter","id":"c","title":"T","labels":[],"nodes":[],"nodes":[]})",
       "nodes"},
      {"a volume's sections", R"({"kind":"Volume","id":"v","title":"V","sections":[],"sections":[]})",
       "sections"},
      {"an untagged section's sections", R"({"sections":[],"sections":[]})", "sections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stored = book_text();
    const std::string first = R"("sections":[)";
    stored.insert(stored.find(first) + first.size(), c.sections + ",");
    const fs::path folder = make_project(c.what);
    write_text(folder / "book.json", stored);
    auto saved = save_book_file_checked(folder / "book.json", book_from(book_text()));
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error_text().find("JSON error: duplicate field `" + c.key + "`"), std::string::npos)
        << saved.error_text();
    EXPECT_EQ(read_text(folder / "book.json"), stored);
  }
}

// Nor where the reduced records refuse the file for another reason and it is read as the book
// reader reads it (here a block tagged by its number): the outline given twice at the top, or a
// numbered block's kind given twice, is a file neither reader takes, and its newer music stays.
TEST_F(Projects, TheSaveGuardRefusesATopKeyOrANumberedKindGivenTwice) {
  const std::string numbered = R"({"kind":3,"id":"p","runs":[]})";
  const std::string first = R"("sections":[)";
  auto with_numbered_block = [&](std::string text) {
    return text.insert(text.find(first) + first.size(),
                       R"({"kind":"chapter","id":"c0","title":"T","labels":[],"nodes":[)" + numbered + "]},");
  };
  auto top_key_twice = [&](const std::string& nodes, const std::string& key, const std::string& value) {
    std::string text = with_numbered_block(book_text(nodes));
    return text.insert(text.size() - 1, ",\"" + key + "\":" + value);
  };
  struct Case {
    const char* what;
    std::string stored;
  };
  std::string numbered_kind_twice = with_numbered_block(book_text());
  numbered_kind_twice.insert(numbered_kind_twice.find(numbered) + 1, R"("kind":0,"schemaRevision":2,)");
  const std::vector<Case> cases{
      {"the book's sections", top_key_twice(playlist(2), "sections", "[]")},
      {"the book's box-set books",
       top_key_twice(
           "", "boxSetBooks",
           R"([{"sections":[{"nodes":[{"kind":"Playlist","schemaRevision":2}]}]}],"boxSetBooks":null)")},
      {"a numbered block's kind", numbered_kind_twice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = make_project(c.what);
    write_text(folder / "book.json", c.stored);
    auto saved = save_book_file_checked(folder / "book.json", book_from(book_text()));
    // The reduced records' own message is reported: the first fault of the text.
    EXPECT_FALSE(saved.ok());
    if (!saved.ok()) {
      EXPECT_EQ(saved.error_text().rfind("JSON error: ", 0), 0u) << saved.error_text();
    }
    EXPECT_EQ(read_text(folder / "book.json"), c.stored);
  }
}

// A music block stored as the pair [kind, revision] is read with that revision, as the reduced
// records read it. Where only the book reader's reading takes the file (here a positional part
// beside it), the pair is a block with its identifier when the book reader reads it so; a pair it
// does not read so is a file the book does not open, refused as it is. Under a key the book
// reader passes over (a part's sections), the pair is read as the reduced records read it.
TEST_F(Projects, TheSaveGuardReadsAStoredPairAsKindAndRevision) {
  enum Place { alone, beside_a_positional_part, in_a_passed_over_outline };
  enum Outcome { saved, newer_music, unreadable };
  struct Case {
    const char* node;
    Place place;
    Outcome outcome;
  };
  const Case cases[] = {
      {R"(["Playlist",2])", alone, newer_music},
      {R"(["Playlist","pl"])", alone, newer_music},
      {R"(["Playlist",1])", alone, saved},
      {R"(["Playlist",2])", beside_a_positional_part, unreadable},
      {R"(["ListeningCue",1.0])", beside_a_positional_part, unreadable},
      {R"(["ListeningCue","lc"])", beside_a_positional_part, unreadable},
      {R"(["Playlist",1])", beside_a_positional_part, unreadable},
      {R"(["Playlist","pl"])", beside_a_positional_part, saved},
      {R"(["Playlist",2])", in_a_passed_over_outline, newer_music},
      {R"(["ListeningCue",1.0])", in_a_passed_over_outline, newer_music},
      {R"(["ListeningCue","lc"])", in_a_passed_over_outline, newer_music},
      {R"(["Playlist",1])", in_a_passed_over_outline, saved},
      {R"(["Playlist","pl"])", in_a_passed_over_outline, saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " placed " + std::to_string(c.place));
    std::string chapter =
        std::string(R"({"kind":"chapter","id":"c","title":"T","labels":[],"nodes":[)") + c.node + "]}";
    if (c.place == in_a_passed_over_outline) {
      chapter = R"({"kind":"Part","id":"py","title":"Y","subtitle":null,"partNumber":2,"sections":[)" +
                chapter + "]}";
    }
    std::string stored = book_text();
    const std::string first = R"("sections":[)";
    stored.insert(stored.find(first) + first.size(),
                  std::string(c.place == alone ? "" : R"(["Part","px","X",null,null,1],)") + chapter + ",");
    if (c.place != alone) {
      EXPECT_EQ(model::deserialize_book(stored).ok(), c.outcome != unreadable);
    }
    const fs::path folder = make_project("Pair");
    write_text(folder / "book.json", stored);
    auto result = save_book_file_checked(folder / "book.json", book_from(book_text()));
    if (c.outcome == saved) {
      EXPECT_TRUE(result.ok()) << result.error_text();
    } else {
      ASSERT_FALSE(result.ok());
      const char* refusal =
          c.outcome == newer_music ? "contains music from a newer Sorvel version" : "JSON error: ";
      EXPECT_NE(result.error_text().find(refusal), std::string::npos) << result.error_text();
      EXPECT_EQ(read_text(folder / "book.json"), stored);
    }
    fs::remove_all(folder);
  }
}

// The book reader's positional form of a record, from its keyed form: each field at its
// declared place, an absent defaulted list or map as an empty one and anything else as null.
template <class T>
json::Value positional(const json::Value& keyed) {
  const json::RecordInfo* record = sorvel_json_record(json::Exact<T>{});
  json::Array out;
  for (std::uint32_t i = 0; i < record->count; ++i) {
    const json::Field& field = record->fields[i];
    if (const json::Value* value = keyed.find(field.key)) {
      out.push_back(*value);
    } else if (field.presence == json::Presence::Defaulted) {
      out.push_back(field.key == "proStyles" ? json::Value(json::Object{}) : json::Value(json::Array{}));
    } else {
      out.push_back(json::Value());
    }
  }
  return out;
}

// The whole book, its metadata and its box-set books may be stored positionally too.
TEST_F(Projects, TheSaveGuardReadsABookStoredInItsPositionalForms) {
  const std::string branch =
      R"("experimentalBranch":{"id":"br","name":"Try","baseBookId":"b0","baseWorldId":"w"},)";
  const auto keyed = [](const std::string& text) { return json::parse(text).value(); };
  auto with_positional_metadata = [&](const std::string& text) {
    json::Value book = keyed(text);
    book.as_object().insert_or_assign("metadata", positional<model::BookMetadata>(book["metadata"]));
    return json::write_compact(book);
  };
  auto with_box_set = [&](const std::string& text, const std::string& nodes) {
    json::Value book = keyed(text);
    const json::Value box =
        keyed(R"({"id":"bx","title":"B","authorName":"A","sourceProjectPath":"/p",)"
              R"("sections":[{"kind":"chapter","id":"c5","title":"T","labels":[],"nodes":[)" +
              nodes + "]}]}");
    book.as_object().insert_or_assign("boxSetBooks", json::Array{positional<model::BoxSetBook>(box)});
    return json::write_compact(book);
  };
  struct Case {
    const char* what;
    std::string stored;
    bool newer;
  };
  const std::vector<Case> cases{
      {"positional metadata", with_positional_metadata(book_text()), false},
      {"positional metadata with a branch", with_positional_metadata(book_text("", branch)), false},
      {"a positional box-set book", with_box_set(book_text(), ""), false},
      {"a positional box-set book with a newer playlist", with_box_set(book_text(), playlist(2)), true},
      {"a positional book", json::write_compact(positional<model::Book>(keyed(book_text()))), false},
      {"a positional book with positional metadata",
       json::write_compact(positional<model::Book>(keyed(with_positional_metadata(book_text())))), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const model::Book opened = book_from(c.stored);
    const fs::path folder = make_project(c.what);
    write_text(folder / "book.json", c.stored);
    auto saved = save_book_file_checked(folder / "book.json", c.newer ? book_from(book_text()) : opened);
    if (c.newer) {
      ASSERT_FALSE(saved.ok());
      EXPECT_NE(saved.error_text().find("contains music from a newer Sorvel version"), std::string::npos)
          << saved.error_text();
      EXPECT_EQ(read_text(folder / "book.json"), c.stored);
    } else {
      EXPECT_TRUE(saved.ok()) << saved.error_text();
    }
  }
  // A branch identity read from positional metadata still guards the save.
  const fs::path branched = make_project("Branched");
  write_text(branched / "book.json", with_positional_metadata(book_text("", branch)));
  auto other = save_book_file_checked(branched / "book.json", book_from(book_text()));
  ASSERT_FALSE(other.ok());
  EXPECT_NE(other.error_text().find("The experimental branch identity changed."), std::string::npos)
      << other.error_text();
  // A key of that identity given twice is refused as the file's text is, not read as its last.
  std::string repeated = with_positional_metadata(book_text("", branch));
  repeated.insert(repeated.find(R"("id":"br",)") + 10, R"("name":"Other",)");
  write_text(branched / "book.json", repeated);
  auto twice = save_book_file_checked(branched / "book.json", book_from(book_text("", branch)));
  EXPECT_FALSE(twice.ok());
  EXPECT_EQ(read_text(branched / "book.json"), repeated);
}

TEST_F(Projects, AnUnchangedCompanionSaves) {
  // The baseline holds a 32-bit float that the file writes as "0.1": the stored record must
  // still equal the book's own.
  const std::string companion =
      R"("worldCompanion":{"version":1,"id":"c1","bookId":"b","worldId":"w","horizonLabel":"All","horizon":null,)"
      R"("sections":[{"sourceId":"s","chapterId":"wc-s","sourceHash":"h","baseline":{"kind":"chapter","id":"c",)"
      R"("title":"T","nodes":[{"kind":"paragraph","id":"p","runs":[],"spaceBeforeEm":0.1}]},"assets":[],)"
      R"("authorOwned":false,"authorDeleted":false}],"managedAssets":[]},)";
  const fs::path folder = make_project("Companion", book_text("", companion));
  auto saved = save_updated_member_book(folder, book_from(book_text("", companion)));
  EXPECT_TRUE(saved.ok()) << saved.error_text();
}

TEST_F(Projects, ABookClaimingABranchOutsideABranchCopyIsRefused) {
  const fs::path folder = make_project();
  auto saved = save_updated_member_book(
      folder,
      book_from(book_text(
          "", R"("experimentalBranch":{"id":"br","name":"Try","baseBookId":"b0","baseWorldId":"w"},)")));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error_text(), "Invalid manifest: The book does not match its experimental branch snapshot");
}

// A branch's working folder: the book must carry the branch record's identity, field for field.
TEST_F(Projects, ABranchWorkingBookAgreesWithItsBranchRecordExactly) {
  const fs::path branch = root() / "br-1";
  fs::create_directories(branch / "Working.bookproj");
  write_text(branch / "branch.json",
             R"({"version":1,"bookFile":"book.json","branchBookId":"book-1","identity":{"id":"br-1",)"
             R"("name":"Dark","baseBookId":"b0","baseWorldId":"w0"}})");
  const auto claimed = [](const std::string& id, const std::string& name, const std::string& base_book,
                          const std::string& base_world) {
    return R"("experimentalBranch":{"id":")" + id + R"(","name":")" + name + R"(","baseBookId":")" +
           base_book + R"(","baseWorldId":")" + base_world + R"("},)";
  };
  const std::string mismatch = "Invalid manifest: The book does not match its experimental branch snapshot";
  struct Case {
    const char* name;
    std::string metadata;
    std::string book_id;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"agrees", claimed("br-1", "Dark", "b0", "w0"), "book-1", ""},
      {"no branch record in the book", "", "book-1", mismatch},
      {"name one character off", claimed("br-1", "Darl", "b0", "w0"), "book-1", mismatch},
      {"other branch id", claimed("br-2", "Dark", "b0", "w0"), "book-1", mismatch},
      {"other base book", claimed("br-1", "Dark", "b1", "w0"), "book-1", mismatch},
      {"other base World", claimed("br-1", "Dark", "b0", "w1"), "book-1", mismatch},
      {"other working book", claimed("br-1", "Dark", "b0", "w0"), "book-2", mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Book book = book_from(book_text("", c.metadata));
    book.id = c.book_id;
    auto state = companion_book_state(branch / "Working.bookproj", book);
    EXPECT_EQ(state.ok() ? std::string() : state.error_text(), c.error);
  }
}

TEST_F(Projects, NewerMusicInABoxSetBookIsRefusedThoughTheMainBookIsFine) {
  const fs::path folder = make_project();
  const std::string member =
      R"("boxSetBooks":[{"id":"m","title":"M","sections":[{"kind":"chapter","id":"mc",)"
      R"("title":"One","labels":[],"nodes":[)" +
      testing::playlist(2) + "]}]}],";
  auto state = companion_book_state(folder, book_from(book_text("", "", member)));
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(
      state.error_text(),
      "Invalid manifest: This music block needs a newer Sorvel version. Your project has not been changed.");
  EXPECT_TRUE(companion_book_state(folder, book_from(book_text())).ok());
}

// The branch record is read under the storage lock: while another thread holds it, the check waits.
TEST_F(Projects, TheBranchCheckWaitsForTheStorageLock) {
  const fs::path folder = make_project();
  std::promise<void> held, release;
  std::thread holder([&] {
    StorageGuard guard = storage_lock();
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  auto state =
      std::async(std::launch::async, [&] { return companion_book_state(folder, book_from(book_text())); });
  EXPECT_EQ(state.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  release.set_value();
  holder.join();
  EXPECT_TRUE(state.get().ok());
}

TEST_F(Projects, SavingWithoutAStoredBookWritesNothing) {
  const fs::path folder = make_project();
  fs::remove(folder / "book.json");
  const std::string manifest = read_text(folder / "manifest.json");
  auto saved = save_updated_member_book(folder, book_from(book_text()));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error_text().substr(0, 10), "IO error: ");
  EXPECT_FALSE(fs::exists(folder / "book.json"));
  EXPECT_EQ(read_text(folder / "manifest.json"), manifest);
}

TEST_F(Projects, CreationNamesAndRefusals) {
  ASSERT_TRUE(create_project_folder(root() / "shelf", "My Book", book_from(book_text()), false).ok());
  auto again = create_project_folder(root() / "shelf", "My Book", book_from(book_text()), false);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(
      again.error_text(),
      "A project folder named “My-Book.bookproj” is already there. Choose a different name, or open the "
      "project that exists.");

  auto punctuation = create_project_folder(root() / "shelf", "?!", book_from(book_text()), true);
  ASSERT_TRUE(punctuation.ok());
  EXPECT_EQ(punctuation->folder.filename(), "Untitled.bookproj");
  EXPECT_EQ(punctuation->manifest.name, "?!");
  EXPECT_TRUE(punctuation->manifest.title_from_import);

  fs::create_directories(root() / "world");
  write_text(root() / "world" / ".world-import-transaction", "");
  auto inside = create_project_folder(root() / "world" / "books", "Inside", book_from(book_text()), false);
  ASSERT_FALSE(inside.ok());
  EXPECT_EQ(inside.error_text(),
            "Invalid manifest: Reopen this World to finish its pending import recovery before editing.");
  EXPECT_FALSE(fs::exists(root() / "world" / "books"));
}

// A name is text, not a path: a NUL in it becomes "_" in the folder name and is kept in the
// manifest, on creation and on rename alike.
TEST_F(Projects, ANameHoldingNulIsTakenAsGiven) {
  const std::string name("Stray\0x", 7);
  auto created = create_project_folder(root() / "shelf", name, book_from(book_text()), false);
  ASSERT_TRUE(created.ok()) << created.error_text();
  EXPECT_EQ(created->folder, root() / "shelf" / "Stray_x.bookproj");
  EXPECT_EQ(created->manifest.name, name);

  const std::string renamed_name("Other\0y", 7);
  auto renamed = rename_project_folder(created->folder, renamed_name, true, true);
  ASSERT_TRUE(renamed.ok()) << renamed.error_text();
  EXPECT_EQ(renamed->folder, root() / "shelf" / "Other_y.bookproj");
  auto loaded = load_project(renamed->folder);
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  EXPECT_EQ(loaded->manifest.name, renamed_name);
  EXPECT_EQ(loaded->book.metadata.title, renamed_name);
}

// The three files go through the stored-record writer: a book holding a number JSON cannot hold
// is refused as a JSON error, not written with null in the number's place.
TEST_F(Projects, CreationRefusesABookThatCannotBeWrittenAsJson) {
  model::Book book = book_from(book_text());
  book.export_settings.print.page_settings.trim_width_in = std::numeric_limits<double>::quiet_NaN();
  auto created = create_project_folder(root() / "shelf", "Nan", book, false);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error().kind, ProjectErrorKind::Json);
  EXPECT_EQ(created.error_text(), "JSON error: a number that is not finite cannot be written as JSON");
  EXPECT_TRUE(fs::exists(root() / "shelf" / "Nan.bookproj" / "manifest.json"));
  EXPECT_FALSE(fs::exists(root() / "shelf" / "Nan.bookproj" / "book.json"));
}

TEST_F(Projects, RenameKeepsNameTitleAndFolderInStep) {
  const fs::path folder = make_project("Old");
  auto renamed = rename_project_folder(folder, "  New Name \u3000", true, true);
  ASSERT_TRUE(renamed.ok()) << renamed.error_text();
  EXPECT_TRUE(renamed->folder_renamed);
  EXPECT_EQ(renamed->folder, root() / "shelf" / "New-Name.bookproj");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(renamed->book_title, "New Name");
  auto loaded = load_project(renamed->folder);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->manifest.name, "New Name");
  EXPECT_EQ(loaded->book.metadata.title, "New Name");

  // A name mapping to the same folder name leaves the folder; without the title flag the title stays.
  auto same = rename_project_folder(renamed->folder, "New?Name", false, true);
  ASSERT_TRUE(same.ok()) << same.error_text();
  EXPECT_TRUE(same->folder_renamed);  // "New_Name" differs from "New-Name"
  auto again = rename_project_folder(same->folder, "New?Name", false, true);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->folder_renamed);
  EXPECT_FALSE(again->book_title.has_value());
  auto reloaded = load_project(again->folder);
  ASSERT_TRUE(reloaded.ok());
  EXPECT_EQ(reloaded->book.metadata.title, "New Name");
}

TEST_F(Projects, RenameRefusals) {
  const fs::path folder = make_project("Old");
  make_project("Taken");
  fs::create_directories(root() / "plain");
  // Through a link the refusal names the path as given, not the folder behind it.
  fs::create_directory_symlink(root() / "plain", root() / "plain-link");
  const std::string too_long = "Invalid manifest: That name is too long — keep it under 200 characters.";
  struct Case {
    fs::path path;
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {folder, " \t ", "Invalid manifest: A project needs a name."},
      {folder, std::string(201, 'a'), too_long},
      {folder, std::string(67, 'a') + repeat("\u00e9", 134), too_long},
      {folder, "Taken",
       "A project folder named “Taken.bookproj” is already there. Choose a different name, or open the "
       "project "
       "that exists."},
      {root() / "plain", "X",
       "Invalid manifest: refusing to rename — not a Sorvel project folder: " + (root() / "plain").string()},
      {root() / "plain-link", "X",
       "Invalid manifest: refusing to rename — not a Sorvel project folder: " +
           (root() / "plain-link").string()},
      {root() / "absent", "X", "Project not found: " + (root() / "absent").string()},
      // A plain file meets the gates that look beside its path before it is refused.
      {root() / "Loose.bookproj", "X",
       "Invalid manifest: Reopen the companion to finish its pending recovery before editing."},
  };
  write_text(root() / "Loose.bookproj", "not a folder");
  write_text(root() / (".sorvel-companion-" + content_hash_hex("Loose.bookproj")), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    const std::string manifest = read_text(folder / "manifest.json");
    auto renamed = rename_project_folder(c.path, c.name, true, true);
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error_text(), c.expected);
    EXPECT_TRUE(fs::exists(folder / "manifest.json"));
    EXPECT_EQ(read_text(folder / "manifest.json"), manifest);
  }
  // 200 characters pass (counted as characters, not bytes), and the folder name takes the first 120.
  auto accented = rename_project_folder(folder, std::string(66, 'a') + repeat("\u00e9", 134), false, false);
  ASSERT_TRUE(accented.ok()) << accented.error_text();
  auto long_name = rename_project_folder(folder, std::string(200, 'b'), false, true);
  ASSERT_TRUE(long_name.ok()) << long_name.error_text();
  EXPECT_EQ(long_name->folder.filename().string(), std::string(120, 'b') + ".bookproj");
}

// The folder a new name moves a project to, worked out without touching the disk.
TEST_F(Projects, RenameTargetFolders) {
  const fs::path folder = make_project("My Book");
  ASSERT_EQ(folder.filename(), "My-Book.bookproj");
  const struct {
    std::string name;
    std::string target;  // empty: the project keeps its folder
  } cases[] = {
      {"My Book", ""}, {"CON", "CON_.bookproj"}, {"!!!", "Untitled.bookproj"}, {"Other", "Other.bookproj"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = rename_target_folder(folder, c.name);
    ASSERT_TRUE(target.ok()) << target.error_text();
    if (c.target.empty()) {
      EXPECT_FALSE(target->has_value());
    } else {
      ASSERT_TRUE(target->has_value());
      EXPECT_EQ(**target, folder.parent_path() / c.target);
    }
  }
  EXPECT_FALSE(fs::exists(folder.parent_path() / "Other.bookproj"));

  // The candidate is looked at through links: a dangling link leaves the name free, and so does a
  // place that cannot be looked at (a link to itself); a link to a folder takes it.
  fs::create_symlink(root() / "nowhere", folder.parent_path() / "Dangling.bookproj");
  fs::create_symlink(folder.parent_path() / "Loop.bookproj", folder.parent_path() / "Loop.bookproj");
  fs::create_directories(root() / "elsewhere");
  fs::create_symlink(root() / "elsewhere", folder.parent_path() / "Linked.bookproj");
  for (const char* name : {"Dangling", "Loop"}) {
    auto target = rename_target_folder(folder, name);
    ASSERT_TRUE(target.ok()) << name << ": " << target.error_text();
    ASSERT_TRUE(target->has_value()) << name;
    EXPECT_EQ(**target, folder.parent_path() / (std::string(name) + ".bookproj"));
  }
  EXPECT_EQ(
      rename_target_folder(folder, "Linked").error_text(),
      "A project folder named \u201cLinked.bookproj\u201d is already there. Choose a different name, or "
      "open the project that exists.");
}

TEST_F(Projects, DeleteMovesTheFolderToTheTrashOnly) {
  const fs::path folder = make_project();
  write_text(root() / "file.bookproj", "not a folder");
  auto plain = delete_project_folder(root() / "file.bookproj");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error_text(), "Invalid manifest: refusing to delete — not a Sorvel project folder: " +
                                    (root() / "file.bookproj").string());
  EXPECT_TRUE(fs::exists(root() / "file.bookproj"));
  fs::create_directories(root() / "plain");
  fs::create_directory_symlink(root() / "plain", root() / "plain-link");
  EXPECT_EQ(delete_project_folder(root() / "plain-link").error_text(),
            "Invalid manifest: refusing to delete — not a Sorvel project folder: " +
                (root() / "plain-link").string());

  // The trash is the process's (see `trash_files_folder`): an earlier test's book of this name goes.
  const fs::path trashed = testing::trash_files_folder() / "My-Book.bookproj";
  fs::remove_all(trashed);
  fs::remove(trashed.parent_path().parent_path() / "info" / "My-Book.bookproj.trashinfo");
  auto deleted = delete_project_folder(folder);
  ASSERT_TRUE(deleted.ok()) << deleted.error_text();
  EXPECT_EQ(*deleted, DeleteOutcome::Trashed);
  EXPECT_FALSE(fs::exists(folder));
  // The freedesktop trash keeps the whole folder with its files and an info record.
  EXPECT_TRUE(fs::exists(trashed / "book.json"));
  EXPECT_TRUE(fs::exists(trashed.parent_path().parent_path() / "info" / "My-Book.bookproj.trashinfo"));
}

}  // namespace
}  // namespace sorvel::persistence
