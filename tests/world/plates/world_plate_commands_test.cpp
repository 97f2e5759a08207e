// Plates through their commands: checked against the book and World the author looks at, stored
// as new files of the book (and, when asked, of the World's images), never over another file.
#include <gtest/gtest.h>

#include "src/commands/world/assets/world_plate_commands.hpp"
#include "tests/world/plates/plate_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Sends JSON to world_prepare_plate and world_write_plate and checks the answer, the refusal
// sentence and the files left on disk. Prepare compares the expected book and World with the
// stored ones and answers the branch label; write takes the PNG in base64 with that label and
// stores it in the book's assets folder, and also in the World's image folder when derived is
// true. Tests swap one part of the request text to make a single check fail. The series and branch
// tests show that a book's surroundings decide which World file it must name.
TEST_F(PlateTest, APlateIsStoredInTheBookAndOnRequestAmongTheWorldsImages) {
  auto label = prepare_plate();
  ASSERT_TRUE(label) << label.error();
  EXPECT_EQ(*label, "null");

  const std::string png = png_of(40, 30);
  auto first = ok(write_plate(png, false));
  const std::string name = first["filename"].as_string();
  EXPECT_EQ(name.rfind("world-plate-", 0), 0u);
  // The name is 12 + 36 + 4 = 52 characters long, so a change in its shape fails here even when
  // the prefix stays.
  EXPECT_EQ(name.size(), std::string("world-plate-").size() + 36 + 4);
  EXPECT_TRUE(first["worldImage"].is_null());
  EXPECT_EQ(first["width"].as_uint(), 40u);
  EXPECT_EQ(first["height"].as_uint(), 30u);
  EXPECT_EQ(read_text(project() / "assets" / name), png);  // the bytes as sent
  // Must be checked before the second write, which does put a file among the World's images.
  EXPECT_TRUE(names_in(images()).empty());

  auto second = ok(write_plate(png, true));
  const std::string other = second["filename"].as_string();
  // The same bytes are sent twice and get two names, so a plate's name does not depend on the
  // picture alone and cannot run into the first file.
  EXPECT_NE(other, name);
  EXPECT_EQ(second["worldImage"].as_string(), other);
  EXPECT_EQ(read_text(images() / other), png);
  EXPECT_EQ(read_text(project() / "assets" / name), png);  // the first is still there
  // The keys in their order.
  auto answer = write_plate(png, false);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->rfind(R"({"filename":")", 0), 0u) << *answer;
  // Searched in the raw text because a lookup in parsed JSON would not show key order. The pattern
  // starts with the quote that closes the filename, so worldImage must follow it directly.
  EXPECT_NE(answer->find(R"(","worldImage":null,"width":40,"height":30})"), std::string::npos) << *answer;
}

TEST_F(PlateTest, APlateIsRefusedInASentenceAndNothingIsWritten) {
  const auto assets_before = names_in(project() / "assets");
  // The two size cases go over 8,000 × 6,000 by one row and by one column. They come to 48,008,000
  // and 48,006,000 pixels against 48,000,000, so they hold for a limit on the sides and for one on
  // the area.
  const struct {
    const char* what;
    std::string png;
    std::string label;
    std::string expected;
  } cases[] = {
      {"8,000 × 6,000 is the largest", png_claiming(8000, 6001), "null",
       "Choose a smaller print size before making this plate."},
      {"one column more", png_claiming(8001, 6000), "null",
       "Choose a smaller print size before making this plate."},
      {"no pixels", png_claiming(0, 10), "null", "Choose a smaller print size before making this plate."},
      {"a label for a book without one", png_of(2, 2), quoted("Experiment: Storm"),
       "The branch label changed. Render the plate again."},
      {"a JPEG", std::string("\xFF\xD8\xFF\xE0rest", 8), "null", "The plate is not a readable PNG: "},
  };
  for (const auto& c : cases) {
    const std::string text = error(write_plate(c.png, true, c.label));
    // Compares the opening of the text, because the PNG refusal goes on after its colon with a
    // reason that is not fixed here. A text shorter than expected gives a mismatch, not an
    // exception.
    EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << c.what << ": " << text;
  }
  // Text that is not base64 is refused by the decoder.
  EXPECT_FALSE(
      call("world_write_plate",
           "{" + plate_members(world()) + R"(,"expectedLabel":null,"base64":"not base64!","derived":true})"));
  // Both folders are checked before the accepted plate below, which adds a file to assets.
  EXPECT_EQ(names_in(project() / "assets"), assets_before);
  EXPECT_TRUE(names_in(images()).empty());
  // The largest print size itself is taken.
  auto largest = ok(write_plate(png_claiming(8000, 6000), false));
  EXPECT_EQ(largest["width"].as_uint(), 8000u);
}

TEST_F(PlateTest, TheBookAndTheWorldMustBeTheOnesTheAuthorLooksAt) {
  // Only the saved time and an older schema version are allowed to differ.
  json::Value older = world();
  older.as_object().insert_or_assign("updatedAt", json::Value(std::string("2020-01-01T00:00:00Z")));
  // The key is removed altogether, so a World without any schemaVersion still counts as the same
  // World.
  older.as_object().erase("schemaVersion");
  EXPECT_TRUE(call("world_prepare_plate", "{" + plate_members(older) + "}"));

  json::Value renamed = world();
  renamed.as_object().insert_or_assign("name", json::Value(std::string("Other")));
  EXPECT_EQ(error(call("world_prepare_plate", "{" + plate_members(renamed) + "}")),
            "The World changed. Review it before making a plate.");

  std::string members = plate_members(world());
  // 14 is the length of "title":"Tide" with its quotes. If the text were not there, find would
  // give npos and replace would throw, so the test cannot pass on an unaltered request.
  members.replace(members.find(R"("title":"Tide")"), 14, R"("title":"Ebb")");
  EXPECT_EQ(error(call("world_prepare_plate", "{" + members + "}")),
            "The owning book changed. Review it before making a plate.");

  // Another book's World is not this book's to make plates from.
  const fs::path other = book("Ebb", "Ebb");
  auto other_world =
      ok(call("world_create_for_book", R"({"projectPath":)" + quoted(other.string()) + R"(,"name":"Ebb"})"));
  std::string foreign = plate_members(other_world);
  // The expected World and the named file now belong together, and the project is still this book.
  // Ownership is what is left to refuse.
  foreign.replace(foreign.find(quoted(world_file().string())), quoted(world_file().string()).size(),
                  quoted((other / "world.json").string()));
  EXPECT_EQ(error(call("world_prepare_plate", "{" + foreign + "}")),
            "Open the book that owns this World before making a plate.");
}

// The prepare call's checks as a routine of their own: the book's label, or the first refusal.
TEST_F(PlateTest, ThePrepareChecksAnswerTheBooksLabelOrTheirRefusal) {
  persistence::WorldPlateRequest request;
  request.world_file = world_file();
  request.expected_world = json::read_value<model::World>(world()).value();
  request.project_path = project();
  request.expected_book = persistence::load_project(project())->book;
  request.series_registry = root() / "series.json";
  auto label = prepare_world_plate_locked(request);
  ASSERT_TRUE(label) << label.error();
  // Two layers: the outer value says the checks passed, the empty inner one says the book has no
  // label. The command writes that as null.
  EXPECT_FALSE(label->has_value());
  // Changes the caller's expectation, not the stored book; a difference on either side is the same
  // refusal.
  request.expected_book.metadata.title = "Ebb";
  EXPECT_EQ(prepare_world_plate_locked(request).error(),
            "The owning book changed. Review it before making a plate.");
}

TEST_F(PlateTest, ASeriesBookMakesPlatesFromItsSharedWorldOnly) {
  const fs::path shared = root() / "Saga World";
  fs::create_directories(shared);
  write_text(shared / "world.json", world_text("saga", "Saga"));
  model::Series series;
  series.id = "s";
  series.name = "Saga";
  model::SeriesBookRef ref;
  ref.project_path = project().string();
  ref.position = 1;
  series.books = {ref};
  series.world_path = shared.string();
  write_series({series});

  // The book's own World served in the tests above; once the registry ties the book to a shared
  // World, it is refused.
  EXPECT_EQ(error(prepare_plate()), "Open the book that owns this World before making a plate.");
  auto saga = json::parse(read_text(shared / "world.json"));
  ASSERT_TRUE(saga);
  std::string members = plate_members(*saga);
  members.replace(members.find(quoted(world_file().string())), quoted(world_file().string()).size(),
                  quoted((shared / "world.json").string()));
  auto plate = call("world_write_plate", "{" + members + R"(,"expectedLabel":null,"base64":)" +
                                             quoted(b64(png_of(3, 3))) + R"(,"derived":true})");
  ASSERT_TRUE(plate) << plate.error();
  auto record = ok(plate);
  EXPECT_TRUE(fs::exists(project() / "assets" / record["filename"].as_string()));
  // The image copy goes into the "world" folder beside the shared World's file, while the plate
  // itself stays in the book's assets.
  EXPECT_TRUE(fs::exists(shared / "world" / record["filename"].as_string()));
}

// A branch working copy makes plates from its own World only, rendered with its branch label.
TEST_F(PlateTest, ABranchMakesPlatesFromItsOwnWorldWithItsLabel) {
  auto created = make_branch(project());
  ASSERT_TRUE(created) << created.error();
  const fs::path branch = created->project_path;
  auto loaded = persistence::load_project(branch);
  ASSERT_TRUE(loaded) << loaded.error_text();
  // Puts the World file's text in as the expected World, so the content agrees for either path and
  // the first call below can fail on ownership alone.
  const auto members = [&](const fs::path& world) {
    return R"("worldFile":)" + quoted(world.string()) + R"(,"expectedWorld":)" + read_text(world) +
           R"(,"projectPath":)" + quoted(branch.string()) + R"(,"expectedBook":)" +
           json::write_compact(loaded->book);
  };
  EXPECT_EQ(error(call("world_prepare_plate", "{" + members(world_file()) + "}")),
            "Open the book that owns this World before making a plate.");
  auto label = call("world_prepare_plate", "{" + members(branch / "world.json") + "}");
  ASSERT_TRUE(label) << label.error();
  // The answer is a JSON string with its quotes, so it can be passed on as expectedLabel
  // unaltered.
  EXPECT_EQ(*label, R"("Experimental branch: Try")");
  const auto write = [&](const std::string& expected_label) {
    return call("world_write_plate", "{" + members(branch / "world.json") + R"(,"expectedLabel":)" +
                                         expected_label + R"(,"base64":)" + quoted(b64(png_of(2, 2))) +
                                         R"(,"derived":false})");
  };
  EXPECT_EQ(error(write("null")), "The branch label changed. Render the plate again.");
  EXPECT_TRUE(names_in(branch / "assets").empty());
  const std::string name = ok(write(*label))["filename"].as_string();
  // The exact listing also proves that the refused write before it left no file behind.
  EXPECT_EQ(names_in(branch / "assets"), std::vector<std::string>{name});
}

}  // namespace
}  // namespace sorvel::commands::testing
