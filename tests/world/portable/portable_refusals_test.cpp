// What the portable export and import refuse, each with its sentence: a refused import writes
// nothing into the destination World, whatever the portable folder holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include "src/persistence/world/portable_backup/portable_export.hpp"
#include "tests/world/portable/portable_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Drives the portable export and import into their refusals and compares the exact sentence of
// most of them. Some tests call the persistence functions directly to choose the stamp or the
// World, while the others go through the commands of the fixture. The usual path is a sound
// export, one change to the source, the saved World or the arguments, then a review and often a
// run with that review's revision. A review may succeed and still answer that the run is not
// allowed, so both steps are checked. Snapshots of the destination folder show that refused
// imports leave it as it was.
TEST_F(PortableWorldTest, ExportRefusesBadStampsNamesAndChangedWorlds) {
  auto saved = model::world_from_json_text(read_text(world_file()));
  ASSERT_TRUE(saved);
  for (const std::string& stamp :
       {std::string(), std::string(101, 'a'), std::string("a b"), std::string("a.b")}) {
    EXPECT_EQ(persistence::prepare_portable_export(world_file(), stamp, *saved).error(),
              "Invalid portable export folder name.")
        << stamp;
  }
  // The longest accepted stamp has 100 characters; the 101 above is one too many.
  EXPECT_TRUE(persistence::prepare_portable_export(world_file(), std::string(100, 'a'), *saved));

  // The file name is compared with its case, so the same content under World.json is refused.
  fs::rename(world_file(), book_folder() / "World.json");
  EXPECT_EQ(persistence::prepare_portable_export(book_folder() / "World.json", "s", *saved).error(),
            "Choose this World's world.json file.");
  // The checks below read world.json again, so the name has to be put back first.
  fs::rename(book_folder() / "World.json", world_file());

  model::World unsaved = *saved;
  unsaved.name = "Renamed";
  EXPECT_EQ(persistence::prepare_portable_export(world_file(), "s", unsaved).error(),
            "The World changed. Save and review the export again.");
  // Only updated_at differs here and the export is accepted, so that field does not count as a
  // change to the World, unlike the name above.
  model::World touched = *saved;
  touched.updated_at = "2030-01-01T00:00:00Z";
  EXPECT_TRUE(persistence::prepare_portable_export(world_file(), "s", touched));
}

TEST_F(PortableWorldTest, ExportRefusesAChangeAfterReviewAReusedStampAndAnExportsFile) {
  const auto review = prepare_export(world_file());
  // No reference in the World names late.png, yet its presence alone makes the review stale.
  write_text(book_folder() / "world/late.png", "late");
  EXPECT_EQ(error(run_export(world_file(), review)),
            "The World or its assets changed after review. Review the export again.");
  // With the extra file gone the folder matches the review again, and the same stamp and revision
  // are accepted without a new review.
  fs::remove(book_folder() / "world/late.png");
  EXPECT_TRUE(run_export(world_file(), review));
  // The first run already made the folder for this stamp. The answer is about the name and not
  // about a change, so the finished export does not make the review stale.
  EXPECT_EQ(error(run_export(world_file(), review)),
            "A World export with this name already exists. Review a new export.");

  // A book's "exports" that is a file or a link is refused before anything is written.
  auto saved = model::world_from_json_text(read_text(world_file()));
  ASSERT_TRUE(saved);
  // The export made above has to go before a plain file can take the name exports.
  fs::remove_all(book_folder() / "exports");
  write_text(book_folder() / "exports", "a file");
  EXPECT_FALSE(persistence::export_portable_world(world_file(), "s", *saved, "any"));
  EXPECT_EQ(read_text(book_folder() / "exports"), "a file");
  fs::remove(book_folder() / "exports");
  fs::create_directory(root() / "elsewhere");
  // A writer that followed this link would put its files in elsewhere, outside the book, so that
  // folder must still be empty afterwards.
  fs::create_directory_symlink(root() / "elsewhere", book_folder() / "exports");
  EXPECT_FALSE(persistence::export_portable_world(world_file(), "s", *saved, "any"));
  EXPECT_TRUE(fs::is_empty(root() / "elsewhere"));
}

TEST_F(PortableWorldTest, AWorldWithAnEmptyIdIsReviewedButNotExported) {
  write_text(world_file(), json::write_pretty(*json::parse(world_text(
                               "w1", "Saga", R"(,"entities":[{"id":"","kind":"person","name":"Nobody"}])"))));
  const auto review = prepare_export(world_file());
  // The review itself succeeds and gives the place of the problem as a path: the first entity has
  // index 0, hence /entities/0/id.
  EXPECT_FALSE(review["canExport"].as_bool());
  EXPECT_EQ(json::write_compact(review["emptyIds"]), R"(["/entities/0/id"])");
  // The stamp and revision are the ones just reviewed, so the empty id is what stops the export.
  EXPECT_EQ(error(run_export(world_file(), review)),
            "Resolve empty or duplicate IDs before creating the portable export.");
  // Either state is accepted: no exports folder at all, or one with nothing in it.
  EXPECT_TRUE(!fs::exists(book_folder() / "exports") || fs::is_empty(book_folder() / "exports"));
}

// Records given by position hold their identifiers at their places: the review reports what the
// World as read holds, so a sound Wiki block is importable and a repeat between two entries given
// as arrays is named as a repeat.
TEST_F(PortableWorldTest, ImportReviewsTheIdentitiesOfRecordsGivenByPosition) {
  const fs::path source = exported();
  const fs::path destination = destination_world();
  // The array form gives id, kind and name in that order for an entity, and the id first for a
  // block. A check that looked for id keys in the JSON would not find these.
  write_text(source / "world.json", world_text("w1", "Placed",
                                               R"(,"entities":[["ann","person","Ann"]],)"
                                               R"("wikiPages":[{"entryId":"ann","blocks":[["b","text"]]}])"));
  auto review = ok(prepare_import(source, destination));
  EXPECT_EQ(json::write_compact(review["emptyIds"]), "[]");
  EXPECT_EQ(json::write_compact(review["duplicateIds"]), "[]");
  EXPECT_TRUE(review["canImport"].as_bool());
  const auto imported = ok(run_import(source, destination, review["revision"].as_string()));
  // The answer holds the imported World with its blocks as objects, so the id given by position is
  // now found under its key.
  EXPECT_EQ(imported["wikiPages"][0]["blocks"][0]["id"].as_string(), "b");

  write_text(source / "world.json",
             world_text("w1", "Twice", R"(,"entities":[["a","person","A"],["a","person","B"]])"));
  review = ok(prepare_import(source, destination));
  EXPECT_EQ(json::write_compact(review["emptyIds"]), "[]");
  // The two entries give one line, made of the list's path and the repeated id.
  EXPECT_EQ(json::write_compact(review["duplicateIds"]), R"(["/entities: a"])");
  EXPECT_FALSE(review["canImport"].as_bool());
}

// A saved World whose records are given by position opens and saves as any other: its export
// review reports the identities of the World as read, the export keeps the document as parsed,
// and the folder imports back. A repeat between two such entries is still named.
TEST_F(PortableWorldTest, ExportReviewsTheIdentitiesOfRecordsGivenByPosition) {
  write_text(world_file(), world_text("w1", "Placed",
                                      R"(,"entities":[["ann","person","Ann"]],)"
                                      R"("wikiPages":[{"entryId":"ann","blocks":[["b","text"]]}])"));
  const auto review = prepare_export(world_file());
  EXPECT_EQ(json::write_compact(review["emptyIds"]), "[]");
  EXPECT_EQ(json::write_compact(review["duplicateIds"]), "[]");
  EXPECT_TRUE(review["canExport"].as_bool());
  const fs::path folder = ok(run_export(world_file(), review))["folder"].as_string();
  const auto written = json::parse(read_text(folder / "world.json"));
  ASSERT_TRUE(written);
  // The entity is still an array in the exported file: the export does not rewrite it as an object
  // with keys.
  EXPECT_EQ(json::write_compact((*written)["entities"]), R"([["ann","person","Ann"]])");
  EXPECT_EQ(json::write_compact((*written)["schemaVersion"]), "37");
  // The exported folder goes straight into an import review, which shows that the array form
  // survives the round trip.
  const fs::path destination = destination_world();
  const auto imported = ok(prepare_import(folder, destination));
  EXPECT_TRUE(imported["canImport"].as_bool());

  write_text(world_file(),
             world_text("w1", "Twice", R"(,"entities":[["a","person","A"],["a","person","B"]])"));
  const auto twice = prepare_export(world_file());
  EXPECT_EQ(json::write_compact(twice["emptyIds"]), "[]");
  EXPECT_EQ(json::write_compact(twice["duplicateIds"]), R"(["/entities: a"])");
  EXPECT_FALSE(twice["canExport"].as_bool());
}

// Only a branch's own export goes into a branch's World, and only with that World's id; the
// World on screen must be the saved one.
TEST_F(PortableWorldTest, ImportKeepsBranchesAndCanonApartAndRefusesAChangedWorld) {
  const fs::path canonical = exported();
  // The branch is made from the same book, so its World differs from the canon one by belonging to
  // a branch and not by its content.
  auto created = make_branch(book_folder());
  ASSERT_TRUE(created) << created.error();
  const fs::path branch_world = fs::path(created->project_path) / "world.json";
  const fs::path branched = ok(run_export(branch_world, prepare_export(branch_world)))["folder"].as_string();
  const std::string other_branch =
      "This World belongs to a different branch or canon. Restore a World-only export into its matching "
      "branch; use Choose branch archive to transfer the complete book and World.";
  // Both directions are refused with the same sentence: canon into a branch, then a branch into
  // canon.
  EXPECT_EQ(error(prepare_import(canonical, branch_world)), other_branch);
  EXPECT_EQ(error(prepare_import(branched, world_file())), other_branch);
  EXPECT_TRUE(ok(prepare_import(branched, branch_world))["canImport"].as_bool());

  auto renamed = json::parse(read_text(branched / "world.json"));
  ASSERT_TRUE(renamed);
  // Only the id changes, and the folder is still a branch export. A canon World has no such rule:
  // in the other tests w1 is imported over w2.
  renamed->as_object().insert_or_assign("id", json::Value("another"));
  write_text(branched / "world.json", json::write_pretty(*renamed));
  EXPECT_EQ(error(prepare_import(branched, branch_world)),
            "The imported World does not match this branch's World identity.");

  auto unsaved = json::parse(saved_world(world_file()));
  ASSERT_TRUE(unsaved);
  unsaved->as_object().insert_or_assign("name", json::Value("Renamed"));
  // The arguments are built by hand because import_args takes the expected World from disk, which
  // would always match the saved one.
  const std::string args = R"({"source":)" + quoted(canonical.string()) + R"(,"worldFile":)" +
                           quoted(world_file().string()) + R"(,"expected":)" + json::write_compact(*unsaved) + "}";
  EXPECT_EQ(error(call("world_prepare_portable_import", args)),
            "The World changed after review. Review the import again.");
}

TEST_F(PortableWorldTest, AWorldWithoutMediaExportsTheEmptyFolders) {
  // The World still names its cover and other media, but missing files do not stop the export; the
  // review counts 0 assets.
  fs::remove_all(book_folder() / "world");
  const auto review = prepare_export(world_file());
  EXPECT_EQ(review["assets"].as_uint(), 0u);
  const auto tree = folder_tree(ok(run_export(world_file(), review))["folder"].as_string());
  // at() throws when the key is absent, so a folder that was not made fails the test here.
  EXPECT_EQ(tree.at("world"), "<folder>");
  EXPECT_EQ(tree.at("entities"), "<folder>");
}

// Each hostile portable folder, made from a sound export, is refused by the review and by the
// import, and the destination World's folder stays as it was.
TEST_F(PortableWorldTest, HostilePortableFoldersAreRefusedWithNothingWritten) {
  const fs::path sound = exported();
  const fs::path destination = destination_world();
  // This revision belongs to the sound folder. Passing it with each spoiled one shows that the
  // folder is checked before the revision is compared, or the answer would be about a change after
  // review.
  const auto valid_revision = ok(prepare_import(sound, destination))["revision"].as_string();
  // One way to spoil a copied export: spoil gets the folder of the copy, and refusal is the
  // sentence both commands must answer.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::string refusal;
  };
  // Three cases share this sentence. The enlarged world.json, 33,554,433 bytes or one over 32 MiB,
  // would no longer parse, so its size is judged before its text. A plain read of the pipe would
  // wait for a writer, so its type has to be checked first.
  const std::string size_refusal =
      "Portable World file exceeds the supported size limit or is not a regular file.";
  // Colons and backslashes are ordinary name characters on POSIX, so those cases make single files
  // inside world, whose names would mean other places on Windows.
  const std::vector<Case> cases = {
      {"a picture linked to a file outside",
       [&](const fs::path& f) { fs::create_symlink(root() / "secret.txt", f / "world/secret.png"); },
       "Portable World images cannot contain symbolic links."},
      {"a media folder linked outside",
       [&](const fs::path& f) { fs::create_directory_symlink(root(), f / "world/notes/out"); },
       "Portable World images cannot contain symbolic links."},
      {"the media folder itself a link",
       [&](const fs::path& f) {
         // The real folder has to go first, as a link cannot be made under a name in use. The
         // target exists and is a folder, so a check that followed links would accept it.
         fs::remove_all(f / "world");
         fs::create_directory_symlink(root(), f / "world");
       },
       "Portable World images cannot contain symbolic links."},
      {"world.json a link",
       [&](const fs::path& f) {
         // The link leads to the sound file itself, so the content is valid and only the link can
         // be the reason for the refusal.
         fs::rename(f / "world.json", root() / "moved.json");
         fs::create_symlink(root() / "moved.json", f / "world.json");
       },
       "Expected a regular portable World JSON file."},
      {"world.json a folder",
       [&](const fs::path& f) {
         fs::remove(f / "world.json");
         fs::create_directory(f / "world.json");
       },
       "Expected a regular portable World JSON file."},
      {"a colon in a name", [](const fs::path& f) { write_text(f / "world/c:climb.png", "x"); },
       "A World image has an unsupported file name."},
      {"a backslash in a name", [](const fs::path& f) { write_text(f / "world/..\\..\\up.png", "x"); },
       "A World image has an unsupported file name."},
      {"a name that is not Unicode", [](const fs::path& f) { write_text(f / "world/\xff\xfe.png", "x"); },
       "A World image name is not valid Unicode."},
      {"33 folder levels",
       [](const fs::path& f) {
         fs::path deep = f / "world";
         // Makes a chain of 33 nested folders with no file in the last one, so depth alone is
         // refused even without a picture.
         for (int i = 0; i < 33; ++i) deep /= "d";
         fs::create_directories(deep);
       },
       "Portable World assets exceed the folder depth or entry limit."},
      {"a picture over 64 MiB",
       [](const fs::path& f) {
         write_text(f / "world/huge.png", "");
         // 64 MiB is 67,108,864 bytes, so this is one byte over. The file is created empty first
         // because resize_file needs an existing one.
         fs::resize_file(f / "world/huge.png", 67'108'865);
       },
       size_refusal},
      {"a world.json over 32 MiB", [](const fs::path& f) { fs::resize_file(f / "world.json", 33'554'433); },
       size_refusal},
      {"a pipe among the pictures", [](const fs::path& f) { ::mkfifo((f / "world/pipe.png").c_str(), 0600); },
       size_refusal},
      {"no world.json", [](const fs::path& f) { fs::remove(f / "world.json"); },
       "That folder does not contain world.json."},
  };
  // Written before any case runs, so the picture link has a real target and is not refused merely
  // for being broken.
  write_text(root() / "secret.txt", "secret");
  // Taken once the destination is complete; later differences can only come from the commands
  // under test.
  const auto before = folder_tree(destination.parent_path());
  for (const auto& c : cases) {
    const fs::path source = root() / "hostile";
    // Each case starts from a fresh copy, since fs::copy fails on files that already exist.
    // remove_all deletes a link without following it, so the cases that link to root() do not lose
    // the test folder.
    fs::remove_all(source);
    fs::copy(sound, source, fs::copy_options::recursive);
    c.spoil(source);
    EXPECT_EQ(error(prepare_import(source, destination)), c.refusal) << c.name;
    EXPECT_EQ(error(run_import(source, destination, valid_revision)), c.refusal) << c.name;
    // Compared after both the review and the import, by names, kinds and file bytes.
    EXPECT_EQ(folder_tree(destination.parent_path()), before) << c.name;
  }
}

TEST_F(PortableWorldTest, ImportRefusesItsOwnFoldersBlockedWorldsAndChangesAfterReview) {
  const fs::path sound = exported();
  const fs::path destination = destination_world();
  const fs::path folder = destination.parent_path();
  // fs::copy creates only the last folder of its target path, so world/inner has to exist.
  fs::create_directories(folder / "world/inner");
  fs::copy(sound, folder / "world/inner/copy", fs::copy_options::recursive);
  // The source may be neither the destination's folder, nor inside it, nor a folder that contains
  // it. The inner copy is a sound export, so its place is the only reason to refuse it.
  for (const fs::path& source : {folder, folder / "world/inner/copy", folder.parent_path()})
    EXPECT_EQ(error(prepare_import(source, destination)), "Choose a separate exported World folder.")
        << source;
  fs::remove_all(folder / "world");

  const auto before = folder_tree(folder);
  const fs::path source = root() / "blocked";
  fs::copy(sound, source, fs::copy_options::recursive);
  // Kept so that the sound World can be put back after the spoiled ones below.
  const std::string text = read_text(source / "world.json");

  write_text(source / "world.json",
             json::write_pretty(*json::parse(world_text("w1", "Twice",
                                                        R"(,"entities":[{"id":"a","kind":"k","name":"A"},)"
                                                        R"({"id":"a","kind":"k","name":"B"}])"))));
  auto review = ok(prepare_import(source, destination));
  EXPECT_FALSE(review["canImport"].as_bool());
  // Two entities share the id a, which counts as one duplicate.
  EXPECT_EQ(review["duplicateIds"].as_array().size(), 1u);
  // The revision is current, so the import checks the ids again itself and does not rely on the
  // caller having read canImport.
  EXPECT_EQ(error(run_import(source, destination, review["revision"].as_string())),
            "Portable World contains empty or duplicate IDs. Resolve them before importing.");

  // A key given twice is refused, never read as its last value.
  write_text(source / "world.json",
             world_text("w1", "Keys", R"(,"entities":[{"id":"a","kind":"k","name":"A"}],"entities":[])"));
  // This text is written as it is, without the parse and rewrite used by its neighbours, so the
  // key really stands twice in the file. The column depends on the exact length of what world_text
  // puts before it; a change there moves the 151.
  EXPECT_EQ(
      error(prepare_import(source, destination)),
      "Duplicate JSON object key at \"/entities\". The portable operation was refused; repair a copy of "
      "the source. at line 1 column 151");

  write_text(source / "world.json",
             json::write_pretty(*json::parse(world_text("w1", "Later", R"(,"laterField":1)"))));
  review = ok(prepare_import(source, destination));
  // An unknown key is named by its path and blocks the import, because importing would lose it.
  EXPECT_EQ(json::write_compact(review["unsupportedFields"]), R"(["/laterField"])");
  EXPECT_FALSE(review["canImport"].as_bool());
  EXPECT_EQ(error(run_import(source, destination, review["revision"].as_string())),
            "Portable World contains fields this version cannot retain. Import was refused; use a compatible "
            "version. The source and current World are unchanged.");

  // A stored part the World would not write back unchanged is reported as the cloud series path
  // reports it, not only the keys the reader skipped.
  write_text(
      source / "world.json",
      json::write_pretty(*json::parse(world_text(
          "w1", "Reviewed",
          R"(,"changeReviews":[{"id":"r","worldId":"w1","acceptedAt":"t",)"
          R"("change":{"kind":"pin","mapId":"m","pinId":"p","value":{"x":1,"y":2}},)"
          R"("before":{"x":1,"y":2,"note":"n"},"after":null,"targetLabel":"l","findings":[],"dismissals":{}}])"))));
  review = ok(prepare_import(source, destination));
  // The extra key sits inside the before value of the first review, so the path runs through index
  // 0 down to note.
  EXPECT_EQ(json::write_compact(review["unsupportedFields"]), R"(["/changeReviews/0/before/note"])");
  EXPECT_FALSE(review["canImport"].as_bool());

  write_text(source / "world.json", text);
  review = ok(prepare_import(source, destination));
  // world.json stays the same here, so the revision must also cover the bytes of the pictures.
  write_text(source / "world/ann.png", "changed");
  EXPECT_EQ(error(run_import(source, destination, review["revision"].as_string())),
            "The source or destination changed after review. Review the import again.");
  // This has to come before the next import, which is accepted and changes the destination.
  EXPECT_EQ(folder_tree(folder), before);

  write_text(source / "world.json",
             json::write_pretty(*json::parse(world_text("w1", "Old", R"(,"schemaVersion":20)"))));
  // A new review is needed because ann.png and world.json both differ from the last one. It
  // reports the source's own schema version, 20, and the import raises it to 37.
  review = ok(prepare_import(source, destination));
  EXPECT_EQ(review["schemaVersion"].as_uint(), 20u);
  EXPECT_EQ(ok(run_import(source, destination, review["revision"].as_string()))["schemaVersion"].as_uint(),
            37u);
}

}  // namespace
}  // namespace sorvel::commands::testing

namespace sorvel::commands::testing {
namespace {

TEST_F(PortableWorldTest, EachFormatGoesToItsReader) {
  const fs::path destination = destination_world();
  // The folder is empty, so each reader fails in its own words and the sentence tells which one
  // was called.
  fs::create_directories(root() / "not-a-project");
  auto prepare = [&](const std::string& format) {
    std::string args = import_args(root() / "not-a-project", destination);
    // Reopens the object by dropping its closing brace, so that the format can be added as a last
    // key.
    args.pop_back();
    return error(call("world_prepare_portable_import", args + R"(,"format":)" + quoted(format) + "}"));
  };
  EXPECT_EQ(prepare("obsidian"), "That folder contains no supported UTF-8 Markdown notes (.md).");
  // An unknown kind is a malformed argument, for both commands, before the session guard.
  collab().role = app::CollabRole::Host{};
  EXPECT_EQ(prepare("nonsense"),
            "invalid args `format` for command `world_prepare_portable_import`: unknown variant `nonsense`, "
            "expected one of `portable`, `obsidian`, `notion`, `docx`, `scrivener`");
  std::string apply = import_args(root() / "not-a-project", destination);
  apply.pop_back();
  // A revision is given, so the format is the only bad argument.
  EXPECT_EQ(error(call("world_import_portable", apply + R"(,"revision":"r","format":"rtf"})")),
            "invalid args `format` for command `world_import_portable`: unknown variant `rtf`, expected one "
            "of `portable`, `obsidian`, `notion`, `docx`, `scrivener`");
  // The revision is read before the optional format, so a call wrong in both names the revision.
  const std::string no_revision = error(call("world_import_portable", apply + R"(,"format":"rtf"})"));
  // Only the start is compared, which is enough to show which argument was named.
  EXPECT_TRUE(no_revision.starts_with("invalid args `revision` for command `world_import_portable`"))
      << no_revision;
  // Leaves the hosted session so that its guard does not answer in place of the readers below.
  collab().role = app::CollabRole::Idle{};
  // Every outside format's reader answers for itself.
  for (const char* format : {"notion", "docx", "scrivener"}) {
    const std::string answer = prepare(format);
    EXPECT_FALSE(answer.empty()) << format;
    // The wording is left open for these readers; the answer must only exist and not say that the
    // format is not available.
    EXPECT_EQ(answer.find("not available"), std::string::npos) << answer;
  }
  // Naming the portable format gives the same sentence as the case without world.json above, where
  // no format was sent.
  EXPECT_EQ(prepare("portable"), "That folder does not contain world.json.");
}

}  // namespace
}  // namespace sorvel::commands::testing
