// Taking branch changes back into the canon: the plan, its refusals, the token, and an accept
// killed at every step of its disk work.
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "json/stored_text.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/branches/acceptance/branch_comparison.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/persistence/branches/branch_fixture.hpp"
#include "tests/persistence/child_process.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
using json::Value;

Value parsed(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : Value();
}

void retitle(const fs::path& book_file, const std::string& title) {
  edit_json(book_file, [&](Value& b) {
    b.as_object()["sections"].as_array()[0].as_object().insert_or_assign("title", Value(title));
  });
}

bool has_marker_or_journal(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == ".branch-recovery.json" || name.rfind(".branch-accept-", 0) == 0) return true;
  }
  return false;
}

class BranchAcceptanceTest : public BranchTest {
 protected:
  void SetUp() override {
    BranchTest::SetUp();
    install_branch_recovery();
  }

  BranchComparison compare_ok(const model::CreatedBranch& created, const fs::path& book) {
    auto comparison = compare_branch(created.project_path, book, book / "world.json", std::nullopt);
    EXPECT_TRUE(comparison.ok()) << (comparison.ok() ? "" : comparison.error());
    return comparison.ok() ? *comparison : BranchComparison{};
  }

  // The id of the first change whose label holds `part`.
  static std::string id_of(const BranchComparison& comparison, const std::string& part) {
    for (const auto& c : comparison.changes) {
      if (c.label.find(part) != std::string::npos) return c.change.id;
    }
    std::string labels;
    for (const auto& c : comparison.changes) {
      labels += std::string(change_kind_text(c.kind)) + " " + c.label + "\n";
    }
    ADD_FAILURE() << "no change labelled " << part << " in\n" << labels;
    return "";
  }

  static model::BranchAcceptanceRequest all_of(const BranchComparison& comparison) {
    model::BranchAcceptanceRequest request{comparison.revision, {}, std::nullopt};
    for (const auto& c : comparison.changes) {
      if (c.change.state != domain::ChangeState::AlreadyApplied)
        request.selected.push_back({c.change.id, true});
    }
    return request;
  }

  // A branch that retitles the chapter, adds a picture with its asset entry, and adds an entry
  // to the World.
  model::CreatedBranch edited_branch(const fs::path& book) {
    auto created = branch_ok(book);
    const fs::path working = created.project_path;
    retitle(working / "book.json", "Uno");
    edit_json(working / "book.json", [](Value& b) {
      b.as_object()["assets"].as_array().push_back(
          parsed(R"({"id":"a1","filename":"pictures/map.png","mimeType":"image/png"})"));
    });
    fs::create_directories(working / "assets/pictures");
    write_text(working / "assets/pictures/map.png", "PNG");
    edit_json(working / "world.json", [](Value& w) {
      w.as_object()["entities"].as_array().push_back(
          parsed(R"({"id":"e2","kind":"person","name":"Ana","zLater":{"b":1,"a":2}})"));
    });
    return created;
  }
};

TEST_F(BranchAcceptanceTest, AcceptingEverythingWritesTheCanonAndLeavesNoRecovery) {
  auto book = make_book();
  edit_json(book / "book.json", [](Value& b) { b.as_object().insert_or_assign("createdAt", Value("2020")); });
  auto created = edited_branch(book);
  auto comparison = compare_ok(created, book);
  auto request = all_of(comparison);

  auto review = review_branch_acceptance(created.project_path, registry(), request);
  ASSERT_TRUE(review.ok()) << review.error();
  EXPECT_EQ(review->token.size(), 64u);
  EXPECT_FALSE(review->shared_confirmation_required);
  std::vector<std::string> planned;
  for (const auto& f : review->files)
    planned.push_back(f.owner + " " + f.path + (f.before ? " changed" : " new"));
  EXPECT_EQ(planned, (std::vector<std::string>{"world world.json changed", "book assets/pictures/map.png new",
                                               "book book.json changed"}));
  // The new picture's folder is planned; "assets" exists already.
  ASSERT_EQ(review->directories.size(), 1u);
  EXPECT_EQ(review->directories[0].path, "assets/pictures");
  // A review writes nothing.
  EXPECT_EQ(compare_ok(created, book).revision, comparison.revision);

  auto accepted =
      run_branch_acceptance(created.project_path, registry(), request, review->token, std::nullopt);
  ASSERT_TRUE(accepted.ok()) << accepted.error();
  EXPECT_EQ(accepted->changed_files, 3u);
  EXPECT_FALSE(accepted->recovery_required);
  EXPECT_EQ(accepted->warning, std::nullopt);
  EXPECT_FALSE(has_marker_or_journal(book));

  auto loaded = load_project(book);
  ASSERT_TRUE(loaded.ok()) << loaded.error_text();
  EXPECT_EQ(loaded->book.id, "book-1");
  EXPECT_FALSE(loaded->book.metadata.experimental_branch);
  EXPECT_EQ(read_text(book / "assets/pictures/map.png"), "PNG");
  const std::string book_text = read_text(book / "book.json");
  const Value canon_book = parsed(book_text);
  EXPECT_EQ(canon_book["sections"][0]["title"].as_string(), "Uno");
  // Written as every save writes the book: its keys in the record's declared order.
  auto as_saved = json::read_text<model::Book>(book_text);
  ASSERT_TRUE(as_saved) << as_saved.error();
  EXPECT_EQ(book_text, *json::write_pretty_stored(*as_saved));
  EXPECT_EQ(canon_book["createdAt"].as_string(), "2020");       // the canon's own times stay
  EXPECT_EQ(canon_book["metadata"]["title"].as_string(), "T");  // no " [Branch: ...]" suffix
  const std::string world_text = read_text(book / "world.json");
  const Value world = parsed(world_text);
  EXPECT_EQ(world["id"].as_string(), "world-1");
  EXPECT_EQ(world["entities"][1]["id"].as_string(), "e2");
  // The accepted World keeps what the model does not know, is raised to the current schema and
  // is written with its keys in byte order at every level.
  EXPECT_EQ(world["entities"][1]["zLater"], parsed(R"({"a":2,"b":1})"));
  EXPECT_EQ(world["schemaVersion"].as_uint(), 37u);
  EXPECT_EQ(world_text, json::write_pretty(world));
  EXPECT_LT(world_text.find("\"assistanceDecisions\""), world_text.find("\"changeReviews\""));

  // Everything is in the canon now.
  auto after = compare_ok(created, book);
  for (const auto& c : after.changes)
    EXPECT_EQ(c.change.state, domain::ChangeState::AlreadyApplied) << c.label;
}

TEST_F(BranchAcceptanceTest, PlanningRefusals) {
  auto book = make_book();
  auto created = edited_branch(book);
  retitle(book / "book.json", "Eins");  // the canon retitles too: a conflict
  edit_json(book / "world.json", [](Value& w) {
    w.as_object()["entities"].as_array().push_back(
        parsed(R"({"id":"e2","kind":"person","name":"Ana","zLater":{"b":1,"a":2}})"));
  });
  auto comparison = compare_ok(created, book);
  const std::string title = id_of(comparison, "title");
  const std::string asset = id_of(comparison, "assets › a1");
  const std::string entity = id_of(comparison, "entities › Ana");
  using Sel = std::vector<model::BranchAcceptanceSelection>;
  struct Case {
    std::string revision;
    Sel selected;
    std::optional<std::string> active;
    std::string error;
  };
  const std::string rev = comparison.revision;
  const std::vector<Case> cases = {
      {"stale", {}, std::nullopt, "The compared files changed; save and compare again"},
      {rev, {}, std::nullopt, "Select at least one change"},
      {rev, {{title, true}, {title, true}}, std::nullopt, "A change was selected more than once"},
      {rev, {{"nope", false}}, std::nullopt, "A selected change is unavailable"},
      {rev, {{title, false}}, std::nullopt, "Resolve each selected conflict explicitly"},
      {rev, {{entity, false}}, std::nullopt, "The selected changes are already present in canon"},
      {rev,
       {{asset, false}},
       std::nullopt,
       "Select the required asset too, or keep its reference unchanged: assets/pictures/map.png"},
      {rev,
       {{title, true}},
       std::string("other"),
       "Choose which remaining draft to open before accepting deletion of the active draft"},
      {rev,
       {{id_of(comparison, "assets/pictures/map.png"), false}},
       std::string("draft-1"),
       "Choose an open draft only when accepting deletion of the current draft"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto review = review_branch_acceptance(created.project_path, registry(),
                                           model::BranchAcceptanceRequest{c.revision, c.selected, c.active});
    ASSERT_FALSE(review.ok());
    EXPECT_EQ(review.error(), c.error);
  }
  EXPECT_FALSE(has_marker_or_journal(book));

  // A resolved conflict takes the branch side.
  model::BranchAcceptanceRequest request{rev, {{title, true}}, std::nullopt};
  auto review = review_branch_acceptance(created.project_path, registry(), request);
  ASSERT_TRUE(review.ok()) << review.error();
  ASSERT_TRUE(
      run_branch_acceptance(created.project_path, registry(), request, review->token, std::nullopt).ok());
  EXPECT_EQ(parsed(read_text(book / "book.json"))["sections"][0]["title"].as_string(), "Uno");
}

// The fixture's World with one more entity and a member of its own.
std::string world_with(const std::string& entity) {
  Value world = parsed(kWorldText);
  world.as_object().insert_or_assign("zNote", parsed(R"({"b":1,"a":2})"));
  world.as_object()["entities"].as_array().push_back(parsed(entity));
  return json::write_compact(world);
}

TEST(NormalizeWorldContent, ChecksTheWorldAndKeepsWhatTheModelDoesNotKnow) {
  auto kept = normalize_world_content(world_with(R"({"id":"e2","kind":"person","name":"Ana","x":true})"));
  ASSERT_TRUE(kept.ok()) << kept.error();
  const Value world = parsed(*kept);
  EXPECT_EQ(*kept, json::write_pretty(world));
  EXPECT_LT(kept->find("\"assistanceDecisions\""), kept->find("\"changeReviews\""));
  EXPECT_EQ(world["zNote"], parsed(R"({"a":2,"b":1})"));
  EXPECT_TRUE(world["entities"][1]["x"].as_bool());
  EXPECT_EQ(world["schemaVersion"].as_uint(), 37u);

  const std::vector<std::pair<const char*, std::string>> refused = {
      {"a repeated entry id", world_with(R"({"id":"e1","kind":"place","name":"Port"})")},
      {"a blank entry id", world_with(R"({"id":" ","kind":"place","name":"Port"})")},
  };
  for (const auto& [what, text] : refused) {
    SCOPED_TRACE(what);
    auto result = normalize_world_content(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("World identities need repair before writing: ", 0), 0u) << result.error();
  }
  EXPECT_FALSE(normalize_world_content("{").ok());
  EXPECT_FALSE(normalize_world_content(R"({"id":"w","entities":5})").ok());
}

// Accepted styles are read by the styles file's own reader, which names its array form for a
// document of another kind.
TEST(CheckAcceptedManuscripts, ReadsAcceptedStylesAsAStylesFile) {
  const struct {
    const char* styles;
    const char* error;  // empty: accepted
  } cases[] = {
      {R"({"profiles":[],"activeProfileId":""})", ""},
      {R"("x")",
       "Selected styles are invalid: invalid type: string \"x\", expected struct StylesFile with 2 elements "
       "at line 1 column 3"},
      {"[[]]",
       "Selected styles are invalid: invalid length 1, expected struct StylesFile with 2 elements at "
       "line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.styles);
    const std::vector<PlannedFile> plan = {{"book", "styles.json", std::nullopt, std::string(c.styles)}};
    auto checked = check_accepted_manuscripts(model::Book{}, model::World{}, "book.json", "styles.json",
                                              {{"book", "styles.json"}}, plan, {});
    if (*c.error == '\0') {
      EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

// The accepted book, its dormant drafts and the draft list must still belong together; every
// file is taken from the plan here, so nothing of the canon is read.
TEST(CheckAcceptedManuscripts, DraftsAndTheirListMustBelongTogether) {
  auto picture = [](const char* id, const char* filename) {
    model::ImageAsset asset;
    asset.id = id;
    asset.filename = filename;
    return asset;
  };
  model::Book book;
  book.id = "B";
  model::Book foreign = book;
  foreign.id = "X";
  model::Book pictured = book;
  pictured.assets.push_back(picture("a2", "p/two.png"));
  model::Book styled = book;
  styled.style_profiles.push_back(model::StyleProfile{});
  styled.style_profiles.back().id = "p1";
  styled.active_style_profile_id = "p2";
  const std::string own = model::write_book(book);
  model::StylesFile unnamed_styles{{styled.style_profiles}, "p9"};
  const std::string list_d1_d2 = R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1"},{"id":"d2"}]})";

  const struct {
    const char* name;
    std::vector<PlannedFile> files;
    const char* error;  // empty: accepted
  } cases[] = {
      {"no list, no drafts", {}, ""},
      {"a list of the active draft alone",
       {{"book", "drafts.json", {}, R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1"}]})"}},
       ""},
      {"a dormant draft with an empty content file",
       {{"book", "drafts.json", {}, list_d1_d2}, {"book", "drafts/d2.json", {}, own}},
       ""},
      {"a draft of another book",
       {{"book", "drafts.json", {}, list_d1_d2}, {"book", "drafts/d2.json", {}, model::write_book(foreign)}},
       "Every accepted draft must retain canon ownership"},
      {"a draft naming a style profile it lacks",
       {{"book", "drafts.json", {}, list_d1_d2}, {"book", "drafts/d2.json", {}, model::write_book(styled)}},
       "Select the active manuscript style profile together with its reference"},
      {"a draft that is no book",
       {{"book", "drafts/d2.json", {}, "[]"}},
       "Draft drafts/d2.json is invalid: "},
      {"dormant drafts without their list",
       {{"book", "drafts/d2.json", {}, own}},
       "Select the draft list together with dormant draft files"},
      {"a list of another version",
       {{"book", "drafts.json", {}, R"({"version":2,"activeDraftId":"d1","drafts":[{"id":"d1"}]})"}},
       "The selected draft list must contain an active draft"},
      {"an empty list",
       {{"book", "drafts.json", {}, R"({"version":1,"activeDraftId":"d1","drafts":[]})"}},
       "The selected draft list must contain an active draft"},
      {"a list that is no list", {{"book", "drafts.json", {}, "7"}}, "Selected draft list is invalid: "},
      {"a repeated id",
       {{"book",
         "drafts.json",
         {},
         R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1"},{"id":"d1"}]})"}},
       "Selected drafts need unique valid identities"},
      {"an id with a slash",
       {{"book",
         "drafts.json",
         {},
         R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1"},{"id":"a/b"}]})"}},
       "Selected drafts need unique valid identities"},
      {"a content file of another draft",
       {{"book",
         "drafts.json",
         {},
         R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1","contentFile":"drafts/d1.json"}]})"}},
       "Select each draft's content file and list entry together"},
      {"the active draft kept dormant too",
       {{"book",
         "drafts.json",
         {},
         R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1","contentFile":"book.json"}]})"},
        {"book", "drafts/d1.json", {}, own}},
       "The active draft cannot also have a dormant copy"},
      {"a listed dormant draft not accepted",
       {{"book", "drafts.json", {}, list_d1_d2}},
       "Select the required dormant draft too: drafts/d2.json"},
      {"no entry for the active draft",
       {{"book", "drafts.json", {}, R"({"version":1,"activeDraftId":"zz","drafts":[{"id":"d2"}]})"},
        {"book", "drafts/d2.json", {}, own}},
       "The selected active draft is missing from its list"},
      {"a dormant draft without an entry",
       {{"book", "drafts.json", {}, list_d1_d2},
        {"book", "drafts/d2.json", {}, own},
        {"book", "drafts/d3.json", {}, own}},
       "Select a list entry for each accepted dormant draft"},
      {"a dormant draft the plan deletes",
       {{"book", "drafts.json", {}, list_d1_d2}, {"book", "drafts/d2.json", {}, std::nullopt}},
       "Required accepted file is missing: drafts/d2.json"},
      {"styles naming no profile of theirs",
       {{"book", "styles.json", {}, json::write_compact(unnamed_styles)}},
       "Select the active style profile together with its reference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileKeys accepted;
    for (const auto& file : c.files) accepted.insert({file.owner, file.path});
    auto checked =
        check_accepted_manuscripts(book, model::World{}, "book.json", "styles.json", accepted, c.files, {});
    if (*c.error == '\0') {
      EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().substr(0, std::string_view(c.error).size()), c.error);
    }
  }

  // The accepted book fails only on its style reference; its references come first, then each
  // dormant draft's pictures in path order.
  EXPECT_EQ(check_accepted_book(styled, "B").error(),
            "Select the active manuscript style profile together with its reference");
  EXPECT_EQ(check_accepted_book(book, "X").error(),
            "Every accepted draft must retain canon ownership");
  model::Book pictured_later = book;
  pictured_later.assets.push_back(picture("a3", "p/three.png"));
  model::Book canon_book = book;
  canon_book.assets.push_back(picture("a1", "one.png"));
  const std::vector<PlannedFile> files = {
      {"book",
       "drafts.json",
       {},
       R"({"version":1,"activeDraftId":"d1","drafts":[{"id":"d1"},{"id":"d2"},{"id":"d3"}]})"},
      {"book", "drafts/d3.json", {}, model::write_book(pictured_later)},
      {"book", "drafts/d2.json", {}, model::write_book(pictured)}};
  FileKeys accepted;
  for (const auto& file : files) accepted.insert({file.owner, file.path});
  auto references =
      check_accepted_manuscripts(canon_book, model::World{}, "book.json", "styles.json", accepted, files, {});
  ASSERT_TRUE(references.ok()) << references.error();
  EXPECT_EQ(*references,
            (std::vector<FileKey>{
                {"book", "assets/one.png"}, {"book", "assets/p/two.png"}, {"book", "assets/p/three.png"}}));
}

TEST_F(BranchAcceptanceTest, TokenAndDependencyRefusalsWriteNothing) {
  auto book = make_book();
  auto created = branch_ok(book);
  const fs::path working = created.project_path;
  retitle(working / "book.json", "Uno");
  edit_json(working / "world.json",
            [](Value& w) { w.as_object().insert_or_assign("name", Value("Marches II")); });
  auto comparison = compare_ok(created, book);
  const std::string title = id_of(comparison, "title");
  const std::string name = id_of(comparison, "name");
  const std::string before = read_text(book / "book.json");

  // The order of the selection is part of the token.
  model::BranchAcceptanceRequest reviewed{comparison.revision, {{title, false}, {name, false}}, std::nullopt};
  auto review = review_branch_acceptance(working, registry(), reviewed);
  ASSERT_TRUE(review.ok()) << review.error();
  model::BranchAcceptanceRequest swapped{comparison.revision, {{name, false}, {title, false}}, std::nullopt};
  EXPECT_EQ(run_branch_acceptance(working, registry(), swapped, review->token, std::nullopt).error(),
            "The selected acceptance plan changed; review it again");
  EXPECT_EQ(read_text(book / "book.json"), before);

  // A reference to an image asset the canon lacks is a new gap.
  edit_json(working / "book.json", [](Value& b) {
    b.as_object()["metadata"].as_object().insert_or_assign("coverImageAssetId", Value("ghost"));
  });
  auto again = compare_ok(created, book);
  model::BranchAcceptanceRequest cover{again.revision, {{id_of(again, "coverImageAssetId"), false}}, std::nullopt};
  EXPECT_EQ(review_branch_acceptance(working, registry(), cover).error(),
            "Select the required image asset entry together with its reference: ghost (draft draft-1)");
  EXPECT_FALSE(has_marker_or_journal(book));
}

TEST_F(BranchAcceptanceTest, AWorldSharedByAnotherSeriesRefusesReviewAndAccept) {
  auto book = make_book();
  auto created = edited_branch(book);
  auto comparison = compare_ok(created, book);
  const auto request = all_of(comparison);
  auto review = review_branch_acceptance(created.project_path, registry(), request);
  ASSERT_TRUE(review.ok()) << review.error();
  // A series the book is no member of names the canon World's folder as its shared World.
  fs::create_directories(registry().parent_path());
  write_text(registry(), R"([{"id":"s9","name":"Other","books":[],"worldPath":")" +
                             fs::canonical(book).string() + R"("}])");
  const std::string before = read_text(book / "book.json");
  const std::string refusal =
      "The owning World is linked to another series; resolve its sharing scope before accepting branch changes";
  EXPECT_EQ(review_branch_acceptance(created.project_path, registry(), request).error(), refusal);
  EXPECT_EQ(run_branch_acceptance(created.project_path, registry(), request, review->token, std::nullopt).error(),
            refusal);
  EXPECT_EQ(read_text(book / "book.json"), before);
  EXPECT_FALSE(has_marker_or_journal(book));
}

TEST_F(BranchAcceptanceTest, DeletingAnEntryWhoseWikiPageStaysIsRefused) {
  auto book = make_book();
  edit_json(book / "world.json", [](Value& w) {
    w.as_object()["entities"].as_array().push_back(parsed(R"({"id":"e2","kind":"person","name":"Bo"})"));
    w.as_object().insert_or_assign("wikiPages", parsed(R"([{"entryId":"e2","blocks":[]}])"));
  });
  auto created = branch_ok(book);
  edit_json(fs::path(created.project_path) / "world.json",
            [](Value& w) { w.as_object()["entities"].as_array().pop_back(); });
  auto comparison = compare_ok(created, book);
  model::BranchAcceptanceRequest request{comparison.revision, {{id_of(comparison, "Bo"), false}}, std::nullopt};
  EXPECT_EQ(review_branch_acceptance(created.project_path, registry(), request).error(),
            "Select the required Wiki entry together with its reference, or remove the reference: e2 (e2)");
}

TEST_F(BranchAcceptanceTest, ImageAssetGapsAreTheBookModelsReferences) {
  // The accepted book is looked at as the book model keeps it: a member the model does not know
  // names no asset, and a dangling reference of the model's own is a new gap.
  auto book = make_book();
  const OwnerRoots roots{{"book", book}, {"world", book}};
  const FileKeys keys{{"book", "book.json"}, {"book", "manifest.json"}};
  struct Case {
    const char* name;
    std::function<void(Value&)> edit;
    std::string error;  // empty: the check passes
  };
  const Case cases[] = {
      {"unknown member",
       [](Value& b) { b.as_object().insert_or_assign("legacyCoverAssetId", Value("ghost")); }, ""},
      {"cover of the model",
       [](Value& b) {
         b.as_object()["metadata"].as_object().insert_or_assign("coverImageAssetId", Value("ghost"));
       },
       "Select the required image asset entry together with its reference: ghost (draft draft-1)"},
  };
  for (const Case& c : cases) {
    Value accepted = parsed(read_text(book / "book.json"));
    c.edit(accepted);
    const std::vector<PlannedFile> plan{{"book", "book.json", std::nullopt, json::write_pretty(accepted)}};
    auto checked = check_branch_dependencies(keys, keys, "book.json", roots, plan);
    EXPECT_EQ(checked.ok() ? std::string() : checked.error(), c.error) << c.name;
  }
}

TEST(RestoreCanonDetails, PutsTheCanonsOwnDetailsBack) {
  struct Case {
    const char* canon;
    const char* normalized;
    const char* merged;
    const char* branch;
    const char* expected;
  };
  const Case cases[] = {
      // Unchanged: the canon exactly, members the normalisation removed included.
      {R"({"a":1,"updatedAt":"c"})", R"({"a":1})", R"({"a":1})", R"({"a":2})", R"({"a":1,"updatedAt":"c"})"},
      // A changed member keeps the canon's times; a removed member goes.
      {R"({"a":1,"b":0,"createdAt":"c"})", R"({"a":1,"b":0})", R"({"a":2})", R"({"a":2,"createdAt":"z"})",
       R"({"a":2,"createdAt":"c"})"},
      // A new object from the branch keeps the branch's times; nothing is filled in below "fields".
      {R"({})", R"({})", R"({"n":{"fields":{"x":{}}}})",
       R"({"n":{"createdAt":"z","fields":{"x":{"createdAt":"q"}}}})",
       R"({"n":{"createdAt":"z","fields":{"x":{}}}})"},
      // Keyed elements restore against the canon element with their id, wherever it moved.
      {R"([{"id":"p","k":1},{"id":"q","k":2}])", R"([{"id":"p"},{"id":"q"}])",
       R"([{"id":"q"},{"id":"p","v":3}])", R"([])", R"([{"id":"q","k":2},{"id":"p","k":1,"v":3}])"},
      // One element without an id: the merged array as it is.
      {R"([{"id":"p","k":1},3])", R"([{"id":"p"},3])", R"([{"id":"p"},4])", R"([])", R"([{"id":"p"},4])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.merged);
    const Value canon = parsed(c.canon), normalized = parsed(c.normalized), branch = parsed(c.branch);
    EXPECT_EQ(
        json::write_compact(restore_canon_details(&canon, &normalized, parsed(c.merged), &branch, false)),
        c.expected);
  }
}

// A file of an owner is absent when missing, refused when its path leaves the owner, and read
// whole at any size the comparison lists: a picture or sound larger than a book file included.
TEST_F(BranchTest, ReadOwnerFileReadsEveryListedFile) {
  const fs::path folder = root() / "owner";
  fs::create_directories(folder / "assets");
  const OwnerRoots roots{{"book", folder}, {"world", folder}};
  auto missing = read_owner_file(roots, "book", "assets/none.png");
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_FALSE(missing->has_value());
  auto outside = read_owner_file(roots, "book", "../outside.png");
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), resolve_transaction_path(roots, "book", "../outside.png").error());
  // A folder under the name fails with the system's words for reading one; a pipe is refused
  // unread rather than waited on.
  fs::create_directories(folder / "assets/folder.png");
  auto folder_read = read_owner_file(roots, "book", "assets/folder.png");
  ASSERT_FALSE(folder_read.ok());
  EXPECT_EQ(folder_read.error(), os_error_text(EISDIR));
  ASSERT_EQ(::mkfifo((folder / "assets/pipe.png").c_str(), 0600), 0);
  auto pipe_read = read_owner_file(roots, "book", "assets/pipe.png");
  ASSERT_FALSE(pipe_read.ok());
  EXPECT_NE(pipe_read.error().find("is not a regular file"), std::string::npos) << pipe_read.error();

  // Sparse: no disk is used for the zeros. Larger than any picture or sound a project takes in.
  const std::uintmax_t kLarge = size_cap(FileKind::Asset) + 1;
  write_text(folder / "assets/large.wav", "");
  fs::resize_file(folder / "assets/large.wav", kLarge);
  auto large = read_owner_file(roots, "book", "assets/large.wav");
  ASSERT_TRUE(large.ok()) << large.error();
  ASSERT_TRUE(large->has_value());
  EXPECT_EQ((*large)->size(), kLarge);
}
// The accept killed at every step of its disk work: opening the book afterwards finishes or
// rolls back through the recovery record, never a mixed book.
TEST_F(BranchAcceptanceTest, KilledAtEveryStepOfAnAccept) {
  auto book = make_book();
  auto created = edited_branch(book);
  auto comparison = compare_ok(created, book);
  auto request = all_of(comparison);
  auto review = review_branch_acceptance(created.project_path, registry(), request);
  ASSERT_TRUE(review.ok()) << review.error();

  const fs::path saved = root() / "saved";
  fs::copy(book, saved, fs::copy_options::recursive);
  const std::string old_book = read_text(book / "book.json"), old_world = read_text(book / "world.json");
  auto accept = [&] {
    return run_branch_acceptance(created.project_path, registry(), request, review->token, std::nullopt).ok();
  };
  const int steps = count_steps([&] { accept(); });
  ASSERT_GE(steps, 8);
  int old_seen = 0, new_seen = 0;
  std::string new_book, new_world;
  for (int k = 1; k <= steps + 1; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k));
    fs::remove_all(book);
    fs::copy(saved, book, fs::copy_options::recursive);
    auto outcome = run_killed_at(k, nullptr, accept);
    EXPECT_EQ(outcome.killed, k <= steps);
    if (k > steps) {
      EXPECT_EQ(outcome.exit_code, 0);
    }

    auto loaded = load_project(book);
    ASSERT_TRUE(loaded.ok()) << loaded.error_text();
    EXPECT_FALSE(has_marker_or_journal(book));
    const std::string book_now = read_text(book / "book.json"), world_now = read_text(book / "world.json");
    const bool picture = fs::exists(book / "assets/pictures/map.png");
    if (book_now == old_book) {
      EXPECT_EQ(world_now, old_world);
      EXPECT_FALSE(picture);
      ++old_seen;
    } else {
      EXPECT_NE(world_now, old_world);
      EXPECT_TRUE(picture);
      if (new_book.empty()) new_book = book_now, new_world = world_now;
      EXPECT_EQ(book_now, new_book);
      EXPECT_EQ(world_now, new_world);
      ++new_seen;
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace
}  // namespace sorvel::persistence::testing
