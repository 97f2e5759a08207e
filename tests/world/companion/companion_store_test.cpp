// Preparing, committing and discarding companion books through the commands, against a saved
// World and the companion project on disk.
#include "src/world_companion/store/companion_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/world_companion/store/companion_files.hpp"
#include "tests/world/companion/companion_fixture.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::companion {
namespace {

using namespace testing;
using commands::testing::quoted;
using commands::testing::world_text;
using persistence::testing::read_text;
using persistence::testing::write_text;

// Drives the prepare, commit and discard commands against real folders. Every test starts with a
// World saved in `saga` whose Bible has three sections, and the companions go into its sibling
// `shelf`. A preparation answers with a review and its identifier, and a commit hands that
// identifier back together with the World and destination it was made for. The Bible text in
// memory and the one on disk are set together, so a request built by the helpers agrees with the
// saved World unless a test edits one side on purpose.
class CompanionCommands : public commands::testing::WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    // The two folders are siblings because a companion inside the source World is refused, as the
    // table of refusals below shows.
    fs::create_directories(root() / "saga");
    fs::create_directories(root() / "shelf");
    save_bible(bible_text(three_sections()));
  }
  fs::path world_file() const { return root() / "saga" / "world.json"; }
  fs::path guide() const { return root() / "shelf" / "Guide"; }
  // Keeps the file and `bible_` in step. A review prepared before a later call here was made from
  // the older Bible, which is how the tests below get a stale review.
  void save_bible(const std::string& bible) {
    bible_ = bible;
    write_text(world_file(), world_text("w-1", "Saga", R"(,"bible":)" + bible));
  }
  // Builds the whole argument text. The Bible goes in as raw JSON, not as a quoted string. `extra`
  // lands behind the last member of the inner object, so it must be empty or begin with a comma.
  std::string request(bool rebuild, const fs::path& destination, const std::string& extra = "",
                      const model::Book& template_book = fresh_template()) {
    return R"({"request":{"worldFile":)" + quoted(world_file().string()) + R"(,"worldId":"w-1","expected":)" +
           bible_ + R"(,"branchLabel":null,"destination":)" + quoted(destination.string()) +
           R"(,"rebuild":)" + (rebuild ? "true" : "false") + R"(,"template":)" +
           json::write_compact(template_book) +
           R"(,"horizonHeading":"How far this goes","horizonLine":"This guide reaches")" + extra + "}}";
  }
  json::Value prepare(bool rebuild, const fs::path& destination) {
    return ok(call("world_prepare_companion", request(rebuild, destination)));
  }
  // The destination is a parameter of its own, not read from the review, so that a test can commit
  // a review to the wrong place.
  std::string commit_args(const json::Value& review, const fs::path& destination) {
    return R"({"preparationId":)" + quoted(review["preparationId"].as_string()) + R"(,"worldFile":)" +
           quoted(world_file().string()) + R"(,"worldId":"w-1","destination":)" +
           quoted(destination.string()) + "}";
  }
  app::Answer commit(const json::Value& review, const fs::path& destination) {
    return call("world_commit_companion", commit_args(review, destination));
  }
  // Raw JSON of the Bible saved last, sent as `expected` in each request.
  std::string bible_;
};

// The three stages share one folder and build on each other: a first commit, a rebuild from the
// same Bible, then a rebuild from another Bible. Their order can't change.
TEST_F(CompanionCommands, ACompanionIsCreatedThenRebuiltFromTheNewerBible) {
  auto answer = call("world_prepare_companion", request(false, guide()));
  ASSERT_TRUE(answer) << answer.error();
  auto review = ok(answer);
  EXPECT_FALSE(fs::exists(guide()));  // a preparation writes nothing
  // The members in their order: identifier, path, rebuild, book, changes, pictures, horizon.
  const std::string& text = *answer;
  // The identifier isn't known beforehand, so it is read from the reply and then spliced into the
  // expected text.
  const std::string id = review["preparationId"].as_string();
  // `rfind` with position 0 can match only at the very start, so this checks a prefix. The order
  // of the members counts, not just their presence.
  EXPECT_EQ(text.rfind(R"({"preparationId":")" + id + R"(","path":)" + quoted(guide().string()) +
                           R"(,"rebuild":false,"book":{)",
                       0),
            0u);
  EXPECT_NE(text.find(R"(},"changes":[{"kind":"added")"), std::string::npos);
  // With no earlier companion there are no older pictures to show and no older horizon, yet both
  // members are still written, as an empty object and as null.
  EXPECT_TRUE(text.ends_with(R"(],"beforeImages":{},"previousHorizon":null})"));
  // The reply is the review record itself: read back by its table, it writes the same text.
  auto back = json::read_text<CompanionReview>(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->preparation_id, id);
  // Comparing the rewritten text with the reply catches a member that the record's table drops,
  // renames or moves.
  EXPECT_EQ(json::write_compact(*back), text);
  EXPECT_EQ(review["path"].as_string(), guide().string());
  // The three are the horizon, "The Coast" and "Houses". The section "Empty" has only white space
  // and no picture, so it yields no chapter.
  EXPECT_EQ(review["changes"].size(), 3u);
  EXPECT_TRUE(review["previousHorizon"].is_null());
  auto written = ok(commit(review, guide()));
  // The commit answers with something other than the review: the identifier is gone from it.
  EXPECT_EQ(written.find("preparationId"), nullptr);

  // Read back from disk, so the checks below see what was stored and not what a reply claimed.
  auto loaded = persistence::load_project(guide());
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  // The name comes from the title of the template, not from the folder, which is called "Guide".
  EXPECT_EQ(loaded->manifest.name, "Atlas of Salt");
  EXPECT_EQ(loaded->manifest.version, "1");
  EXPECT_EQ(loaded->book.sections.size(), 3u);
  EXPECT_EQ(loaded->styles.active_profile_id, "style-1");
  // Only the coast section has a picture, so index 0 is that one. It is copied because the last
  // stage needs its file name after the book has been rebuilt without it.
  const model::ImageAsset red = loaded->book.assets.at(0);
  EXPECT_EQ(read_text(guide() / "assets" / red.filename), kRed);
  for (const char* folder : {"exports", "cache"}) EXPECT_TRUE(fs::is_directory(guide() / folder));
  // The expected marker path is put together by hand: beside the companion folder, not in it, with
  // a name derived from the hash of the folder's name. A change to the naming scheme therefore
  // fails here.
  const fs::path marker = root() / "shelf" / (".sorvel-companion-" + persistence::content_hash_hex("Guide"));
  auto marker_path = companion_marker_path(guide());
  ASSERT_TRUE(marker_path.ok());
  EXPECT_EQ(*marker_path, marker);
  // A commit that succeeded leaves no marker behind.
  EXPECT_FALSE(fs::exists(marker));

  // Rebuilt with nothing changed: the review is empty and nothing is written.
  const std::string book_before = read_text(guide() / "book.json");
  // Both files are kept as whole texts, so a quiet rebuild that altered even one byte, such as a
  // refreshed time, would be noticed.
  const std::string manifest_before = read_text(guide() / "manifest.json");
  auto quiet_answer = call("world_prepare_companion", request(true, guide()));
  ASSERT_TRUE(quiet_answer) << quiet_answer.error();
  auto quiet_back = json::read_text<CompanionReview>(*quiet_answer);
  ASSERT_TRUE(quiet_back.ok()) << quiet_back.error();
  // The first round trip covered an empty `beforeImages` and a null horizon; this one covers both
  // with values in them.
  EXPECT_EQ(json::write_compact(*quiet_back), *quiet_answer);
  auto quiet = ok(quiet_answer);
  EXPECT_EQ(quiet["changes"].size(), 0u);
  EXPECT_EQ(quiet["previousHorizon"].as_string(), "After Book Two");
  // The pictures of the existing companion are keyed by asset identifier and travel as data URLs,
  // so the review can show them without reading the project folder.
  EXPECT_EQ(quiet["beforeImages"][red.id].as_string().rfind("data:image/png;base64,", 0), 0u);
  // A review without changes can still be committed; it is not an error.
  ok(commit(quiet, guide()));
  EXPECT_EQ(read_text(guide() / "book.json"), book_before);
  EXPECT_EQ(read_text(guide() / "manifest.json"), manifest_before);

  // A newer bible with another picture: the untouched picture is retired, the new one written.
  save_bible(bible_text(bible_section("b-coast", "The Coast", "Salt flats.", picture_json(kBlue)),
                        "After Book Three"));
  // The new Bible keeps the identifier "b-coast" but changes its body, picture and horizon label,
  // and it no longer has "Houses".
  auto rebuilt = prepare(true, guide());
  ok(commit(rebuilt, guide()));
  auto after = persistence::load_project(guide());
  ASSERT_TRUE(after.ok()) << after.error_text();
  // One asset, not two: the blue picture takes the place of the red one. This must hold before
  // index 0 is read below.
  ASSERT_EQ(after->book.assets.size(), 1u);
  // The file may go because its bytes are still those the first commit wrote. A picture the author
  // has painted over stays, as a later test shows.
  EXPECT_FALSE(fs::exists(guide() / "assets" / red.filename));
  EXPECT_EQ(read_text(guide() / "assets" / after->book.assets[0].filename), kBlue);
  EXPECT_EQ(after->book.metadata.world_companion->horizon_label, "After Book Three");
  EXPECT_EQ(after->book.sections.size(), 2u);  // "Houses" left the bible untouched
}

// Follows four open reviews through each way they can end: discarded, committed, used up by a
// failed commit, and met by a live session. Later steps depend on which reviews are still open.
TEST_F(CompanionCommands, ReviewsAreHeldUntilCommittedOrDiscardedAndAtMostFourAtOnce) {
  std::vector<json::Value> open;
  // Nothing is written by preparing, so all four can ask for a new companion, each in a folder of
  // its own.
  for (int i = 0; i < 4; ++i) open.push_back(prepare(false, root() / "shelf" / ("G" + std::to_string(i))));
  // The refusal comes although "G0" already has an open review: a second preparation for the same
  // folder doesn't replace the first, it counts as a fifth.
  EXPECT_EQ(error(call("world_prepare_companion", request(false, root() / "shelf" / "G0"))),
            "Close an existing companion review before opening another.");
  EXPECT_EQ(*call("world_discard_companion",
                  R"({"preparationId":)" + quoted(open[3]["preparationId"].as_string()) + "}"),
            "null");
  // An unknown identifier gets the same answer as a known one, so discarding twice does no harm.
  EXPECT_EQ(*call("world_discard_companion", R"({"preparationId":"unknown"})"), "null");
  // The discard freed a place. The new review has to be stored, since the identifier held before
  // is no longer valid.
  open[3] = prepare(false, root() / "shelf" / "G3");

  // The wrong destination leaves the review in place; the right one commits it, once.
  EXPECT_EQ(error(commit(open[0], root() / "shelf" / "Elsewhere")),
            "This companion review belongs to a different World or destination.");
  ok(commit(open[0], root() / "shelf" / "G0"));
  // A successful commit uses the review up, so repeating it can't write the companion a second
  // time.
  EXPECT_EQ(error(commit(open[0], root() / "shelf" / "G0")),
            "The companion review expired. Review it again.");

  // A commit whose re-check fails still uses the review up.
  save_bible(bible_text(three_sections(), "Later"));
  // Only the horizon label differs between the two Bibles, and that is enough for the saved World
  // to count as changed.
  EXPECT_EQ(error(commit(open[1], root() / "shelf" / "G1")),
            "The source World changed after review. Review the companion again.");
  // The second attempt reports an expired review instead of the changed World, which shows that
  // the review was taken out before the check that failed.
  EXPECT_EQ(error(commit(open[1], root() / "shelf" / "G1")),
            "The companion review expired. Review it again.");
  EXPECT_FALSE(fs::exists(root() / "shelf" / "G1"));

  // While a live session is open, prepare and commit refuse; discard still works.
  collab().role = app::CollabRole::Host{};
  const std::string busy = "Finish the editing session before reviewing or replacing saved project data";
  // Of the four reviews "G0" was committed and "G1" used up, so two places are free. The refusal
  // therefore comes from the session and not from the limit.
  EXPECT_EQ(error(call("world_prepare_companion", request(false, guide()))), busy);
  // This review was made from the older Bible and would fail for that reason too. The busy message
  // shows that the session is checked first.
  EXPECT_EQ(error(commit(open[2], root() / "shelf" / "G2")), busy);
  EXPECT_EQ(*call("world_discard_companion",
                  R"({"preparationId":)" + quoted(open[2]["preparationId"].as_string()) + "}"),
            "null");
  collab().role = app::CollabRole::Idle{};
}

// Covers an edit made to the companion between review and commit; the World itself stays as it was
// reviewed.
TEST_F(CompanionCommands, ACompanionThatChangedAfterItsReviewIsNotWritten) {
  ok(commit(prepare(false, guide()), guide()));
  save_bible(bible_text(bible_section("b-houses", "Houses", "Four houses.")));
  auto review = prepare(true, guide());
  // One trailing space leaves the JSON with the same meaning, so the refusal shows that the text
  // of the file is compared and not the parsed book.
  const std::string edited = read_text(guide() / "book.json") + " ";
  write_text(guide() / "book.json", edited);
  EXPECT_EQ(error(commit(review, guide())),
            "The companion changed after review: Guide/book.json. Review it again before rebuilding.");
  // The author's edit must survive the refused commit.
  EXPECT_EQ(read_text(guide() / "book.json"), edited);
}

TEST_F(CompanionCommands, PreparationsRefuseWhatCannotBecomeAnIndependentCompanion) {
  // Puts a real project at the guide's path for the first case, which asks to create a companion
  // where one exists.
  ok(commit(prepare(false, guide()), guide()));
  model::Book styleless = fresh_template();
  // The template's only style profile is "style-1", so this active identifier points at nothing.
  styleless.active_style_profile_id = "missing";
  model::Book pictured = fresh_template();
  // A single asset is enough for the template not to count as fresh.
  pictured.assets.push_back({"pic", "pic.png", "image/png", std::nullopt, std::nullopt, std::nullopt});
  // A folder named `base` beside a `branch.json` makes a branch base. The second pair differs only
  // in the capital letter, and has its own parent so that the two names can't collide on a file
  // system that ignores case.
  fs::create_directories(root() / "branches" / "base");
  write_text(root() / "branches" / "branch.json", "{}");
  fs::create_directories(root() / "branches2" / "Base");
  write_text(root() / "branches2" / "branch.json", "{}");
  // An empty message means that only the refusal is checked, not its wording.
  struct Case {
    std::string args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {request(false, guide()),
       "That project already exists. Choose its rebuild action or a new companion folder."},
      {request(false, root() / "saga"), "Choose an independent companion project, outside the source World."},
      {request(false, root() / "New", "", styleless),
       "Choose a usable book style before creating the companion."},
      {request(false, root() / "New", "", pictured), "Create the companion from a fresh book template."},
      {request(false, root() / "branches" / "base" / "New"),
       "A companion cannot be written inside an immutable branch base."},
      {request(true, root() / "shelf" / "Nothing"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto answer = call("world_prepare_companion", c.args);
    ASSERT_FALSE(answer) << c.message;
    if (!c.message.empty()) {
      EXPECT_EQ(answer.error(), c.message);
    }
  }
  // "Base" is not the branch base.
  prepare(false, root() / "branches2" / "Base" / "New");

  // Each of the three edits below makes one member of the request disagree with the saved World.
  // The lengths passed to `replace` are those of the text searched for: 15 characters for the
  // identifier, 18 for the label, 11 for "Salt flats.".
  std::string other = request(false, root() / "New");
  other.replace(other.find(R"("worldId":"w-1")"), 15, R"("worldId":"w-2")");
  EXPECT_EQ(error(call("world_prepare_companion", other)),
            "The source World changed. Review the companion again.");
  std::string branch = request(false, root() / "New");
  // The saved World isn't in a branch, so null would be the matching label and any text is a
  // mismatch.
  branch.replace(branch.find(R"("branchLabel":null)"), 18, R"("branchLabel":"Branch: Dark")");
  EXPECT_EQ(error(call("world_prepare_companion", branch)),
            "The World branch changed. Review the companion again.");
  std::string previewed = request(false, root() / "New");
  // The first match lies in `expected`, so only the previewed Bible changes while the file keeps
  // "Salt flats.".
  previewed.replace(previewed.find("Salt flats."), 11, "Salt marsh.");
  EXPECT_EQ(error(call("world_prepare_companion", previewed)),
            "The saved Bible differs from this preview. Save it and review the companion again.");
  // Several refused requests named this folder, and none may have created it.
  EXPECT_FALSE(fs::exists(root() / "New"));
}

TEST_F(CompanionCommands, OnlyABranchBookGivesItsWorldABranchLabel) {
  ASSERT_TRUE(commit(prepare(false, guide()), guide()));
  // A companion book that keeps a branch label, with a canonical World of its own beside it.
  std::string book = read_text(guide() / "book.json");
  // The blank after the colon matches the pretty layout in which `book.json` is stored.
  const std::string record = R"("worldCompanion": {)";
  ASSERT_NE(book.find(record), std::string::npos);
  // Inserted right behind the opening brace, so the label becomes the first member of the record
  // and needs its own trailing comma.
  book.insert(book.find(record) + record.size(), R"("branchLabel": "Branch: Dark",)");
  write_text(guide() / "book.json", book);
  // The copy has the same identifier and Bible as the source, so the request below differs from an
  // ordinary one only in its World path.
  fs::copy_file(world_file(), guide() / "world.json");
  std::string from_guide = request(false, root() / "Second");
  from_guide.replace(from_guide.find(quoted(world_file().string())), quoted(world_file().string()).size(),
                     quoted((guide() / "world.json").string()));
  // The request still says `"branchLabel":null`. It can succeed only if the label in the
  // neighbouring companion book isn't taken for the branch of the World.
  auto answer = call("world_prepare_companion", from_guide);
  EXPECT_TRUE(answer) << answer.error();
}

TEST_F(CompanionCommands, ARequestWithAKeyOfItsOwnIsRefusedBeforeAnyWork) {
  const std::string refused = "invalid args `request` for command `world_prepare_companion`: ";
  EXPECT_EQ(error(call("world_prepare_companion", request(false, guide(), R"(,"title":"Guide")"))),
            refused +
                "unknown field `title`, expected one of `worldFile`, `worldId`, `expected`, `branchLabel`, "
                "`destination`, `rebuild`, `template`, `horizonHeading`, `horizonLine`");
  // Ten values: the nine are read, then the tenth is one too many.
  auto object = json::parse(request(false, guide()));
  ASSERT_TRUE(object.ok());
  // A reference into the parsed `object`, which must stay alive while the values are copied out.
  const json::Value& r = (*object)["request"];
  json::Array values;
  // A positional request is matched by order alone, so the keys are listed as in the message
  // above.
  for (const char* key : {"worldFile", "worldId", "expected", "branchLabel", "destination", "rebuild",
                          "template", "horizonHeading", "horizonLine"}) {
    values.push_back(r[key]);
  }
  values.push_back(json::Value("extra"));
  json::Object args;
  args.insert_or_assign("request", json::Value(std::move(values)));
  EXPECT_EQ(error(call("world_prepare_companion", json::write_compact(json::Value(std::move(args))))),
            refused + "invalid length 10, expected fewer elements in array");
  EXPECT_FALSE(fs::exists(guide()));
}

TEST_F(CompanionCommands, TheAuthorsPicturesAreNeverTakenAndTheRequestMayComeAsNineValues) {
  ok(commit(prepare(false, guide()), guide()));
  auto loaded = persistence::load_project(guide());
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  // The author deletes the coast chapter and paints over its picture.
  model::Book book = loaded->book;
  // Copied before the edit, since the file name is needed to paint over the picture and to check
  // it at the end.
  const model::ImageAsset red = book.assets.at(0);
  // Index 0 is the horizon, 1 the coast and 2 the houses, as the empty section has no chapter.
  book.sections.erase(book.sections.begin() + 1);
  // The edits go straight to the files, past the commands, as if the author had worked on the
  // companion as a normal project.
  write_text(guide() / "book.json", json::write_pretty(book));
  write_text(guide() / "assets" / red.filename, "the author's own picture");
  save_bible(bible_text(bible_section("b-houses", "Houses", "Four houses.")));
  auto review = prepare(true, guide());
  // One entry is the coast chapter the author deleted, the other "Houses" with its new body. The
  // horizon label is the same as before and adds none.
  ASSERT_EQ(review["changes"].size(), 2u);
  EXPECT_EQ(review["changes"][0]["kind"].as_string(), "keptDeleted");
  EXPECT_TRUE(review["changes"][0]["after"].is_null());
  ok(commit(review, guide()));
  // The new Bible no longer uses this picture, but the file's content isn't what the companion
  // wrote, so it is left alone.
  EXPECT_EQ(read_text(guide() / "assets" / red.filename), "the author's own picture");

  // The same request in its positional form.
  auto object = json::parse(request(false, root() / "shelf" / "Second"));
  ASSERT_TRUE(object.ok());
  const json::Value& r = (*object)["request"];
  json::Array values;
  for (const char* key : {"worldFile", "worldId", "expected", "branchLabel", "destination", "rebuild",
                          "template", "horizonHeading", "horizonLine"}) {
    values.push_back(r[key]);
  }
  json::Object args;
  args.insert_or_assign("request", json::Value(std::move(values)));
  auto positional = ok(call("world_prepare_companion", json::write_compact(json::Value(std::move(args)))));
  EXPECT_EQ(positional["changes"].size(), 2u);  // the horizon and the one saved section
}

TEST(CompanionPictures, IdentitiesFileNamesAndReferencesAreChecked) {
  // All faults of identity or filename share this message, so only the name of the case tells
  // which rule failed.
  const std::string bad =
      "Companion pictures have invalid or duplicate identities or filenames. Repair the project before "
      "rebuilding.";
  const auto asset = [](std::string id, std::string file) {
    return model::ImageAsset{std::move(id), std::move(file), "image/png", {}, {}, {}};
  };
  struct Case {
    const char* name;
    std::vector<model::ImageAsset> assets;
    std::optional<std::string> cover;
    std::string error;
  };
  // An identifier made up of a blank and a no-break space counts as empty, so more than ASCII
  // white space is recognised. File names must be unique and plain: a colon, a backslash or ".."
  // is refused. The sound case also has a cover that names an existing picture.
  const std::vector<Case> cases = {
      {"sound", {asset("a", "a.png"), asset("b", "b.png")}, "b", ""},
      {"empty id", {asset("", "a.png")}, {}, bad},
      {"blank id", {asset(" \u00a0", "a.png")}, {}, bad},
      {"same id", {asset("a", "a.png"), asset("a", "b.png")}, {}, bad},
      {"same file", {asset("a", "a.png"), asset("b", "a.png")}, {}, bad},
      {"colon", {asset("a", "c:a.png")}, {}, bad},
      {"backslash", {asset("a", "a\\b.png")}, {}, bad},
      {"dot dot", {asset("a", "..")}, {}, bad},
      {"missing",
       {asset("a", "a.png")},
       "gone",
       "The companion references a missing picture: gone. Repair that picture before rebuilding."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Book book = fresh_template();
    book.assets = c.assets;
    book.metadata.cover_image_asset_id = c.cover;
    auto checked = check_companion_pictures(book);
    EXPECT_EQ(checked ? std::string() : checked.error(), c.error);
  }
  // A picture named only inside the companion record need not exist; the smallest missing id is named.
  auto value = json::to_value(fresh_template());
  // The record is added as JSON and read back into a book. Its only picture, "only", is named
  // inside a baseline, the stored earlier form of a chapter.
  value.as_object()["metadata"].as_object().insert_or_assign(
      "worldCompanion",
      *json::parse(R"({"version":1,"id":"c1","bookId":"b","worldId":"w","horizonLabel":"All",)"
                   R"("horizon":null,"sections":[{"sourceId":"s","chapterId":"wc-s",)"
                   R"("sourceHash":"h","baseline":{"kind":"chapter","id":"c","title":"T",)"
                   R"("nodes":[{"kind":"scene_break","id":"p","ornamentAssetId":"only"}]},)"
                   R"("assets":[],"authorOwned":false,"authorDeleted":false}],)"
                   R"("managedAssets":[]})"));
  auto book = json::read_record<model::Book>(value);
  ASSERT_TRUE(book.ok()) << book.error();
  EXPECT_TRUE(check_companion_pictures(*book).ok());
  book->metadata.cover_image_asset_id = "zz";
  book->metadata.back_cover_image_asset_id = "yy";
  // The cover is set first, yet "yy" is named because it sorts before "zz". "only" sorts before
  // both and still isn't reported, so references in the record don't count.
  EXPECT_EQ(check_companion_pictures(*book).error(),
            "The companion references a missing picture: yy. Repair that picture before rebuilding.");
}

TEST_F(CompanionCommands, CompanionFilesAreRegularFilesWithinTheirCap) {
  const fs::path exact = root() / "exact.bin";
  write_text(exact, "");
  // Growing an empty file gives the exact size without building a text that large in memory.
  fs::resize_file(exact, kCompanionFileCap);
  auto read = read_companion_file(exact);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ((*read)->size(), kCompanionFileCap);
  // The cap is inclusive: a file of exactly that size is read, one byte more is refused.
  fs::resize_file(exact, kCompanionFileCap + 1);
  EXPECT_EQ(read_companion_file(exact).error(),
            "The companion file is too large to review safely. Reduce its size and try again.");
  fs::remove(exact);
  // The target is a regular file, so the refusal shows that the link itself is examined and not
  // what it points to.
  fs::create_symlink(world_file(), root() / "link.json");
  EXPECT_EQ(read_companion_file(root() / "link.json").error(),
            "Expected a regular companion file: " + (root() / "link.json").string());
  EXPECT_EQ(read_companion_file(root() / "saga").error(),
            "Expected a regular companion file: " + (root() / "saga").string());
  // A pipe in a file's place is refused at once: reading it would wait for a writer for ever,
  // holding the storage lock.
  ASSERT_EQ(mkfifo((root() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(read_companion_file(root() / "pipe").error(),
            "Expected a regular companion file: " + (root() / "pipe").string());
  // Absence is a successful read with no content, which callers must tell apart from an error. The
  // required form below turns the same absence into an error.
  EXPECT_FALSE(read_companion_file(root() / "absent").value().has_value());
  EXPECT_EQ(read_required_companion_file(root() / "absent").error(),
            "The companion file is missing: " + (root() / "absent").string());
}

}  // namespace
}  // namespace sorvel::companion
