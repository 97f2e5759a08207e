// Starting a series' shared World from the commands an author's screens send: a new World, a copy
// and a promotion of a member book's World, the restore of a promoted book's original World, the
// trial transfers of the seed choices, and the refusals of stale, mismatched or tampered work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "model/feature/world/world_operations.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/promotion/promotion_restore_plan.hpp"
#include "tests/persistence/series/transfer_fixture.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

using persistence::testing::saga_files;

class SeriesTransfer : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    saga = persistence::testing::make_saga_shelf(
        root(), [&](const std::string& name, const std::string& text) { return make_project(name, text); });
  }
  std::string request(int source, bool promote) {
    const std::string from = source ? quoted(saga.books[source - 1].string()) : "null";
    return R"({"seriesId":"s1","sourceProject":)" + from + R"(,"promote":)" + (promote ? "true" : "false") +
           "}";
  }
  json::Value prepare(int source, bool promote) {
    return ok(call("world_prepare_series_transfer", R"({"request":)" + request(source, promote) + "}"));
  }
  app::Answer promote(int source, const json::Value& review) {
    return call("world_promote_to_series", R"({"seriesId":"s1","projectPath":)" +
                                               quoted(saga.books[source - 1].string()) + R"(,"review":)" +
                                               json::write_compact(review) + "}");
  }
  app::Answer restore(const json::Value& review, bool replace) {
    return call("world_apply_promotion_restore", R"({"review":)" + json::write_compact(review) +
                                                     R"(,"replaceChangedAssets":)" +
                                                     (replace ? "true" : "false") + "}");
  }

  persistence::testing::SagaShelf saga;
};

TEST_F(SeriesTransfer, APromotionAndItsRestoreGiveTheBooksBackByteForByte) {
  const auto start = saga_files(saga.shelf);
  const std::string book = saga.books[1].filename().string() + "/";
  const json::Value review = prepare(2, true);
  EXPECT_EQ(review["destination"].as_string(), saga.shared.string());
  EXPECT_EQ(review["seriesName"].as_string(), " Saga: Dawn? ");
  EXPECT_EQ(review["sourceName"].as_string(), "Lore of book 2");
  EXPECT_EQ(review["entities"].as_uint(), 1u);
  EXPECT_EQ(review["assets"].as_uint(), 2u);
  EXPECT_EQ(review["originalBackup"].as_string(), (saga.shared / ".world-origin/world.json").string());
  const json::Value world = ok(promote(2, review));
  EXPECT_EQ(world["name"].as_string(), "Saga: Dawn?");
  EXPECT_EQ(world["id"].as_string(), review["worldId"].as_string());

  // The book's World moved into the series; its pictures stayed, and were captured twice.
  EXPECT_FALSE(fs::exists(saga.books[1] / "world.json"));
  EXPECT_TRUE(fs::exists(saga.books[1] / "world/maps/coast.png"));
  EXPECT_EQ(read_text(saga.shared / ".world-origin/world.json"), start.at(book + "world.json"));
  EXPECT_EQ(read_text(saga.shared / ".world-origin/world/portrait.png"), "portrait of book 2");
  EXPECT_EQ(read_text(saga.shared / "world/maps/coast.png"), start.at(book + "world/maps/coast.png"));
  ASSERT_EQ(stored_series().size(), 1u);
  EXPECT_EQ(stored_series()[0].world_path, saga.shared.string());
  EXPECT_EQ(error(promote(2, review)), "That series already has a World.");

  const json::Value origin = ok(call("world_promotion_origin", R"({"seriesId":"s1"})"));
  EXPECT_EQ(origin["bookTitle"].as_string(), "Book 2");
  EXPECT_FALSE(origin["worldExists"].as_bool());

  // The author changed a picture meanwhile: the restore asks before it replaces it.
  write_text(saga.books[1] / "world/portrait.png", "a newer portrait");
  const json::Value back = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  EXPECT_EQ(json::write_compact(back["assets"]),
            R"([{"currentBytes":1002,"originalBytes":1002,"path":"world/maps/coast.png","state":"same"},)"
            R"({"currentBytes":16,"originalBytes":18,"path":"world/portrait.png","state":"replace"}])");
  EXPECT_EQ(error(restore(back, false)),
            "Review and approve replacing the changed images before restoring this World.");
  // The restore's identity names its history folder and record exactly as given.
  std::string id = back["id"].as_string();
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto planned = persistence::plan_promotion_restore(saga.registry, "s1", "urn:uuid:" + id,
                                                     back["preparedAt"].as_string());
  ASSERT_TRUE(planned) << planned.error();
  EXPECT_EQ(planned->review.id, "urn:uuid:" + id);
  EXPECT_EQ(planned->record.id, "urn:uuid:" + id);
  EXPECT_TRUE(std::any_of(planned->files.begin(), planned->files.end(), [&](const persistence::FileChange& f) {
    return f.path.starts_with(".world-promotion-restores/urn:uuid:" + id + "/");
  }));
  const json::Value restored = ok(restore(back, true));
  EXPECT_EQ(restored["id"].as_string(), "w-2");

  // Every file the shelf had is back as it was; the shared World and the restore's history are new.
  const auto now = saga_files(saga.shelf);
  for (const auto& [path, bytes] : start) EXPECT_EQ(now.at(path), bytes) << path;
  const std::string history = book + ".world-promotion-restores/" + back["id"].as_string() + "/";
  EXPECT_EQ(now.at(history + persistence::content_hash_hex("a newer portrait")), "a newer portrait");
  for (const auto& [path, bytes] : now)
    EXPECT_TRUE(start.count(path) || path.starts_with("Saga_ Dawn_.sorvelworld/") ||
                path.starts_with(history))
        << path;
  EXPECT_TRUE(ok(call("world_promotion_origin", R"({"seriesId":"s1"})"))["worldExists"].as_bool());
  EXPECT_EQ(error(restore(back, true)),
            "This book already has its own World. Open it to review its contents; this restore will not "
            "replace it.");
}

// Two pictures changed since to the same bytes are kept once, under that content's digest.
TEST_F(SeriesTransfer, TwoPicturesChangedAlikeShareOneBackup) {
  ok(promote(1, prepare(1, true)));
  for (const char* picture : {"world/portrait.png", "world/maps/coast.png"})
    write_text(saga.books[0] / picture, "painted over");
  const json::Value back = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  ok(restore(back, true));
  const fs::path history = saga.books[0] / ".world-promotion-restores" / back["id"].as_string();
  EXPECT_EQ(read_text(history / persistence::content_hash_hex("painted over")), "painted over");
  EXPECT_EQ(std::distance(fs::directory_iterator(history), fs::directory_iterator()), 2);  // and the receipt
  EXPECT_EQ(read_text(saga.books[0] / "world/portrait.png"), "portrait of book 1");
}

// Pictures the book still holds unchanged, or no longer holds, need no approval: the restore puts
// the missing one back without being asked to replace anything.
TEST_F(SeriesTransfer, PicturesSameOrMissingRestoreWithoutApproval) {
  ok(promote(1, prepare(1, true)));
  fs::remove(saga.books[0] / "world/portrait.png");
  const json::Value back = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  std::vector<std::string> states;
  for (const json::Value& line : back["assets"].as_array()) states.push_back(line["state"].as_string());
  std::sort(states.begin(), states.end());
  EXPECT_EQ(states, (std::vector<std::string>{"missing", "same"}));
  ok(restore(back, false));
  EXPECT_EQ(read_text(saga.books[0] / "world/portrait.png"), "portrait of book 1");
}

// While an editing session runs, in any role, the transfer, promotion, restore and portable
// commands answer the session's refusal before they read or write anything.
TEST_F(SeriesTransfer, EveryCommandIsRefusedWhileASessionRuns) {
  const json::Value review = prepare(2, true);
  ok(promote(1, prepare(1, true)));
  const json::Value restore_review = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  const auto start = saga_files(saga.shelf);
  const std::string world_file = quoted((saga.shared / "world.json").string());
  const std::string expected = read_text(saga.shared / "world.json");
  const std::string portable = R"({"worldFile":)" + world_file + R"(,"expected":)" + expected;
  const std::pair<std::string, std::string> calls[] = {
      {"world_prepare_series_transfer", R"({"request":)" + request(2, true) + "}"},
      {"world_apply_series_transfer", R"({"review":)" + json::write_compact(review) + "}"},
      {"world_promote_to_series", R"({"seriesId":"s1","projectPath":)" + quoted(saga.books[1].string()) +
                                      R"(,"review":)" + json::write_compact(review) + "}"},
      {"world_promote_to_series", R"({"seriesId":"s1","projectPath":"x"})"},
      {"world_promotion_origin", R"({"seriesId":"s1"})"},
      {"world_prepare_promotion_restore", R"({"seriesId":"s1"})"},
      {"world_apply_promotion_restore",
       R"({"review":)" + json::write_compact(restore_review) + R"(,"replaceChangedAssets":true})"},
      {"world_prepare_portable_export", portable + "}"},
      {"world_export_portable", portable + R"(,"stamp":"s","revision":"r"})"},
      {"world_prepare_portable_import", R"({"source":)" + quoted(saga.books[2].string()) + "," +
                                            portable.substr(1) + "}"},
      {"world_import_portable", R"({"source":)" + quoted(saga.books[2].string()) + "," + portable.substr(1) +
                                    R"(,"revision":"r","format":"portable"})"},
  };
  const app::CollabRole roles[] = {app::CollabRole::Host{}, app::CollabRole::Guest{},
                                   app::CollabRole::Connecting{1}};
  for (const auto& role : roles) {
    collab().role = role;
    for (const auto& [command, args] : calls)
      EXPECT_EQ(error(call(command, args)),
                "Finish the editing session before reviewing or replacing saved project data")
          << command;
  }
  collab().role = app::CollabRole::Idle{};
  EXPECT_EQ(saga_files(saga.shelf), start);
  EXPECT_EQ(error(call("world_promote_to_series", R"({"seriesId":"s1","projectPath":"x"})")),
            "Review the source and destination before promoting this World.");
}

// The restored World is answered as the World's record writes it, as every World command answers
// a World, not as the members the retained file happens to hold.
TEST_F(SeriesTransfer, TheRestoredWorldIsAnsweredAsItsRecordWritesIt) {
  ok(promote(1, prepare(1, true)));
  const json::Value back = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  const app::Answer restored = restore(back, true);
  ASSERT_TRUE(restored) << restored.error();
  auto stored = model::deserialize_world_value_ref(*json::parse(read_text(saga.books[0] / "world.json")));
  ASSERT_TRUE(stored) << stored.error();
  std::string record_form;
  model::world_to_json_writer(*stored, record_form);
  EXPECT_EQ(*restored, record_form);
}

TEST_F(SeriesTransfer, AFileNamedWorldInTheBookIsInTheWayOnlyOfImagesToRestore) {
  ok(promote(2, prepare(2, true)));
  fs::remove_all(saga.books[1] / "world");
  write_text(saga.books[1] / "world", "not a folder");
  EXPECT_EQ(error(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})")),
            "A restoration folder is occupied by a file.");
}

TEST_F(SeriesTransfer, AWorldWithoutImagesIsRestoredBesideAFileNamedWorld) {
  fs::remove_all(saga.books[0] / "world");
  ok(promote(1, prepare(1, true)));
  write_text(saga.books[0] / "world", "not a folder");
  const json::Value back = ok(call("world_prepare_promotion_restore", R"({"seriesId":"s1"})"));
  ok(restore(back, true));
  EXPECT_TRUE(fs::exists(saga.books[0] / "world.json"));
  EXPECT_EQ(read_text(saga.books[0] / "world"), "not a folder");
}

TEST_F(SeriesTransfer, ANewOrCopiedWorldLeavesEveryBookAsItWas) {
  const auto start = saga_files(saga.shelf);
  const json::Value fresh = prepare(0, false);
  EXPECT_TRUE(fresh["sourceFile"].is_null());
  EXPECT_EQ(fresh["assets"].as_uint(), 0u);
  // Two reviews of the same request are two different transfers.
  EXPECT_NE(prepare(0, false)["revision"].as_string(), fresh["revision"].as_string());

  const json::Value copy = prepare(3, false);
  EXPECT_TRUE(copy["originalBackup"].is_null());
  const json::Value world =
      ok(call("world_apply_series_transfer", R"({"review":)" + json::write_compact(copy) + "}"));
  EXPECT_EQ(world["entities"][0]["id"].as_string(), "e3");
  EXPECT_EQ(world["createdAt"].as_string(), "2026-01-02T03:04:05Z");
  // The answer is the World as its record writes it, not the stored document's own members.
  auto stored = model::deserialize_world_value_ref(*json::parse(read_text(saga.shared / "world.json")));
  ASSERT_TRUE(stored) << stored.error();
  std::string record_form;
  model::world_to_json_writer(*stored, record_form);
  EXPECT_EQ(json::write_compact(world), json::write_compact(*json::parse(record_form)));
  const auto now = saga_files(saga.shelf);
  for (const auto& [path, bytes] : start) EXPECT_EQ(now.at(path), bytes) << path;
  EXPECT_TRUE(fs::is_directory(saga.shared / "world/maps"));
  EXPECT_FALSE(fs::exists(saga.shared / ".world-origin"));
  EXPECT_TRUE(ok(call("world_promotion_origin", R"({"seriesId":"s1"})")).is_null());
  EXPECT_EQ(error(call("world_apply_series_transfer", R"({"review":)" + json::write_compact(fresh) + "}")),
            "That series already has a World.");
}

// The review counts a World's media as a portable World does: map and Markdown pictures and voice
// memos that are not there, never a web address; a value it lacks is written as null.
TEST_F(SeriesTransfer, TheReviewListsEveryLocalMediumThatIsMissing) {
  const std::string memo = "voice-0f8fad5b-d9cb-469f-a165-000000000004.wav";
  write_text(saga.books[2] / "world.json",
             R"js({"schemaVersion":37,"id":"w-3","name":"L","createdAt":"2026-01-02T03:04:05Z",)js"
             R"js("updatedAt":"2026-01-02T03:04:05Z","entities":[{"id":"e3","kind":"character","name":"Ada",)js"
             R"js("image":"https://example.org/ada.png","body":"![Sketch](sketch.png)","voiceMemos":[{"id":)js"
             R"js("0f8fad5b-d9cb-469f-a165-000000000004","title":"t","asset":")js" +
                 memo + R"js(","durationMs":1000}]}],"relations":[],)js"
                        R"js("maps":[{"id":"m","name":"Coast","image":"atlas.png"}]})js");
  const json::Value copy = prepare(3, false);
  EXPECT_EQ(json::write_compact(copy["missingMedia"]), R"(["atlas.png","sketch.png",")" + memo + R"("])");

  const app::Answer fresh = call("world_prepare_series_transfer", R"({"request":)" + request(0, false) + "}");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_NE(fresh->find(R"("request":{"seriesId":"s1","sourceProject":null,"promote":false})"),
            std::string::npos)
      << *fresh;
  EXPECT_NE(fresh->find(R"("sourceFile":null,"sourceName":null,"originalBackup":null,)"), std::string::npos)
      << *fresh;
}

// The promoted book's manifest is read as the book itself reads it: a key this version does not
// know, written twice, neither stops the promotion nor changes the book its receipt names.
TEST_F(SeriesTransfer, APromotedBooksManifestIsReadAsAnyStoredManifest) {
  const fs::path manifest = saga.books[1] / "manifest.json";
  std::string text = read_text(manifest);
  text.insert(text.find('{') + 1, R"("laterKey":1,"laterKey":2,)");
  write_text(manifest, text);
  const json::Value review = prepare(2, true);
  ASSERT_TRUE(review.is_object());
  ASSERT_TRUE(promote(2, review));
  auto receipt = json::parse(read_text(saga.shared / ".world-origin/receipt.json"));
  ASSERT_TRUE(receipt) << receipt.error();
  EXPECT_EQ((*receipt)["sourceBookId"].as_string(), "book-2");
  EXPECT_EQ(read_text(manifest), text);
}

// A source World is checked as any World before it is written: a drawn map out of bounds refuses.
TEST_F(SeriesTransfer, ASourceWorldWithADrawnMapOutOfBoundsIsRefused) {
  write_text(
      saga.books[2] / "world.json",
      R"js({"schemaVersion":37,"id":"w-3","name":"L","createdAt":"2026-01-02T03:04:05Z",)js"
      R"js("updatedAt":"2026-01-02T03:04:05Z","entities":[],"relations":[],"drawnMaps":[{"id":"d",)js"
      R"js("name":"n","widthIn":0,"heightIn":8,"studio":{"version":1,"generatorVersion":1,)js"
      R"js("kind":"realm","theme":"vellum","width":8,"height":8,"recipe":{"seed":"s","size":"small",)js"
      R"js("water":"coast","density":0},"features":[]}}]})js");
  const app::Answer answer =
      call("world_prepare_series_transfer", R"({"request":)" + request(3, false) + "}");
  EXPECT_EQ(error(answer), "The map studio title or print dimensions are invalid.");
}

TEST_F(SeriesTransfer, StaleOrMismatchedReviewsChangeNothing) {
  const json::Value review = prepare(2, true);
  const auto start = saga_files(saga.shelf);
  EXPECT_EQ(error(call("world_promote_to_series", R"({"seriesId":"s1","projectPath":"/x"})")),
            "Review the source and destination before promoting this World.");
  EXPECT_EQ(error(promote(3, review)), "The promotion does not match its review.");
  EXPECT_EQ(error(promote(2, prepare(2, false))), "The promotion does not match its review.");
  EXPECT_EQ(error(call("world_prepare_series_transfer", R"({"request":{"seriesId":"s1","promote":true}})")),
            "Choose a book World to promote.");
  for (const char* changed : {"world/portrait.png", "world.json", "book.json"}) {
    SCOPED_TRACE(changed);
    const fs::path file = saga.books[1] / changed;
    const std::string kept = read_text(file);
    write_text(file, kept + " ");
    EXPECT_EQ(
        error(promote(2, review)),
        "The series, source World or its assets changed. Review the transfer again; no files were changed.");
    write_text(file, kept);
  }
  EXPECT_EQ(saga_files(saga.shelf), start);
  EXPECT_FALSE(fs::exists(saga.shared));
}

// A promotion is matched to its review byte for byte: another series, or the same book folder
// spelt another way, is not the reviewed promotion. Two reviews of one unchanged request differ in
// their World id and each still passes the apply's check.
TEST_F(SeriesTransfer, APromotionMatchesItsReviewByteForByteAndEveryFreshReviewApplies) {
  const json::Value review = prepare(2, true);
  const auto start = saga_files(saga.shelf);
  const std::string book = saga.books[1].string();
  const std::string tail = R"(,"review":)" + json::write_compact(review) + "}";
  for (const std::string& args :
       {R"({"seriesId":"s2","projectPath":)" + quoted(book) + tail,
        R"({"seriesId":"s1","projectPath":)" + quoted(book + "/") + tail,
        R"({"seriesId":"s1","projectPath":)" + quoted(saga.books[1].parent_path().string() + "/./" +
                                                      saga.books[1].filename().string()) + tail}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(error(call("world_promote_to_series", args)), "The promotion does not match its review.");
  }
  EXPECT_EQ(saga_files(saga.shelf), start);

  const json::Value again = prepare(2, true);
  EXPECT_NE(again["worldId"].as_string(), review["worldId"].as_string());
  EXPECT_EQ(ok(promote(2, review))["id"].as_string(), review["worldId"].as_string());
}

// A review handed back with a key given twice, at its top or in its request, is refused by the
// reader of the argument (a value is never dropped silently), for the apply and the promotion.
TEST_F(SeriesTransfer, AReviewWithAKeyGivenTwiceIsRefused) {
  const std::string copy = json::write_compact(prepare(3, false));
  const std::string promotion = json::write_compact(prepare(2, true));
  const auto start = saga_files(saga.shelf);
  auto twice = [](std::string text, const std::string& extra) {
    text.pop_back();
    return text + "," + extra + "}";
  };
  auto refused = [&](const app::Answer& answer, const std::string& command, const std::string& key) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "invalid args `review` for command `" + command + "`: duplicate field `" + key + "`");
  };
  refused(call("world_apply_series_transfer", R"({"review":)" + twice(copy, R"("entities":7)") + "}"),
          "world_apply_series_transfer", "entities");
  std::string nested = copy;
  nested.replace(nested.find(R"("promote":false)"), 15, R"("promote":false,"promote":true)");
  refused(call("world_apply_series_transfer", R"({"review":)" + nested + "}"), "world_apply_series_transfer",
          "promote");
  refused(call("world_promote_to_series", R"({"seriesId":"s1","projectPath":)" +
                                              quoted(saga.books[1].string()) + R"(,"review":)" +
                                              twice(promotion, R"("sourceFile":null)") + "}"),
          "world_promote_to_series", "sourceFile");
  EXPECT_EQ(saga_files(saga.shelf), start);
  EXPECT_FALSE(fs::exists(saga.shared));
}

// A promotion checks its review against the call before it looks for the series registry: without
// a home folder, the review's own refusals still come first. The user id is changed in a child.
TEST_F(SeriesTransfer, APromotionChecksItsReviewBeforeFindingTheRegistry) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking a user id without a home needs the superuser";
  const json::Value review = prepare(2, true);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("HOME");
        if (::setuid(54321) != 0) std::_Exit(3);
        const bool missing =
            error(call("world_promote_to_series", R"({"seriesId":"s1","projectPath":"/x"})")) ==
            "Review the source and destination before promoting this World.";
        const bool mismatched = error(promote(3, review)) == "The promotion does not match its review.";
        const bool homeless = error(promote(2, review)) == "Could not determine your home folder.";
        std::_Exit(missing && mismatched && homeless ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SeriesTransfer, SeedChoicesTryATransferFromEveryMember) {
  // The third book is also listed in another series, so it cannot seed this one.
  auto listed = stored_series();
  model::Series other{"s2", "Other", {listed[0].books[2]}, std::nullopt};
  listed.push_back(other);
  write_series(listed);
  fs::remove(saga.books[1] / "world.json");
  const app::Answer answer = call("world_series_seed_choices", R"({"seriesId":"s1"})");
  const json::Value choices = ok(answer);
  ASSERT_EQ(choices.as_array().size(), 3u);
  EXPECT_TRUE(answer->starts_with(R"([{"projectPath":)" + quoted(saga.books[0].string()) +
                                  R"(,"title":"Book 1","available":true,"reason":null},)"))
      << *answer;
  EXPECT_EQ(choices[1]["reason"].as_string(),
            "The required file is missing: " + (saga.books[1] / "world.json").string());
  EXPECT_EQ(choices[2]["reason"].as_string(),
            "The source book must belong only to the selected series. Review its membership first.");
  EXPECT_FALSE(fs::exists(saga.shared));
}

}  // namespace
}  // namespace sorvel::commands::testing

namespace sorvel::commands::testing {
namespace {

// The review the front end hands back: optional texts may be left off or null alike; counts are
// whole and not negative.
TEST(SeriesTransferReviewRecord, ReadsBackAsThePrepareWroteIt) {
  const std::string head =
      R"({"request":{"seriesId":"s","sourceProject":null,"promote":false},"worldId":"w","preparedAt":"t",)"
      R"("revision":"r","seriesName":"S","bookProjects":["/b"],"destination":"/d",)";
  const auto read = [](const std::string& text) { return json::read_record<model::SeriesTransferReview>(text); };
  auto omitted = read(head + R"("entities":0,"assets":0,"assetBytes":0,"missingMedia":[]})");
  ASSERT_TRUE(omitted) << omitted.error();
  auto nulls = read(head + R"("sourceFile":null,"sourceName":null,"originalBackup":null,)"
                           R"("entities":0,"assets":0,"assetBytes":0,"missingMedia":[]})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_EQ(*omitted, *nulls);
  EXPECT_EQ(*read(json::write_compact(*nulls)), *nulls);
  for (const char* counts : {R"("entities":3.0,"assets":0,"assetBytes":0)", R"("entities":0,"assets":0,"assetBytes":-1)"}) {
    SCOPED_TRACE(counts);
    EXPECT_FALSE(read(head + counts + R"(,"missingMedia":[]})"));
  }
}

}  // namespace
}  // namespace sorvel::commands::testing
