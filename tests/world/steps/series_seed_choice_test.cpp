/*
 * Checks how the books of a series are offered as sources for its World, as a list, as a single
 * choice and as JSON. Except in the writer's test, a FakePreparation answers for the transfer
 * preparation and records what it was asked, so the tests decide availability and reasons while
 * titles come from projects on disk. A title that cannot be had is replaced by the listed path.
 */
#include "src/persistence/series/series_seed_choice.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/world/steps/seed_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::SeedTest;

// A stand-in for the World store's preparation: refuses the sources it is told to, and keeps the
// requests it was given.
struct FakePreparation {
  std::vector<std::pair<std::string, std::string>> refusals;  // source project -> message
  std::vector<model::series_transfer::Request> requests;

  // The callable points back to this object, so the object must outlive it. Rows put into refusals
  // after this call still count, because they are looked up when a request comes.
  PrepareSeriesTransfer function() {
    return [this](const model::series_transfer::Request& request) -> Result<void> {
      // Recorded before the refusals are looked at, so refused requests are counted too.
      requests.push_back(request);
      for (const auto& [source, message] : refusals) {
        if (request.source_project == source) return make_error(message);
      }
      // A source that no row names is accepted, whether or not it exists on disk.
      return {};
    };
  }
};

model::Series series_of(const std::string& id, const std::vector<std::string>& paths) {
  model::Series series;
  series.id = id;
  series.name = "Saga";
  // Three paths get the positions 3, 2 and 1; an empty list starts at 0 and adds no book.
  std::uint32_t position = static_cast<std::uint32_t>(paths.size());
  // Positions run backwards: the listing keeps the stored order, not the positions.
  for (const std::string& path : paths)
    series.books.push_back({path, position--, std::nullopt, std::nullopt});
  return series;
}

class SeedChoices : public SeedTest {};

// The registry also holds a series "S1", listed first. Asking for "s1" must pass over it, so
// identities are compared with their letter case.
TEST_F(SeedChoices, EveryMemberInRegistryOrderWithTitlesFromTheBooks) {
  const fs::path first = make_book_in(root() / "shelf", "First", "The First Book");
  // This project has a title of its own, yet with branch.json beside it the choice is expected to
  // show the path instead.
  make_book_in(root() / "branch", "Trial", "Branch Copy");
  testing::write_text(root() / "branch" / "branch.json", "{}");

  // Listed paths are kept as listed even when they are not canonical.
  const std::string listed_first = (root() / "shelf" / "." / "First.bookproj").string();
  const std::string gone = (root() / "shelf" / "Gone.bookproj").string();
  const std::string on_branch = (root() / "branch" / "Trial.bookproj").string();
  const std::vector<model::Series> registry = {
      series_of("S1", {(root() / "other").string()}),
      series_of("s1", {listed_first, gone, on_branch}),
  };
  FakePreparation prepare;
  prepare.refusals = {{gone, "The required file is missing: " + gone + "/world.json"},
                      {on_branch, "That series already has a World."}};

  auto choices = list_series_seed_choices(registry, "s1", prepare.function());
  ASSERT_TRUE(choices.ok()) << choices.error();
  const std::vector<SeedChoice> expected = {
      {listed_first, "The First Book", true, std::nullopt},
      {gone, gone, false, "The required file is missing: " + gone + "/world.json"},
      {on_branch, on_branch, false, "That series already has a World."},
  };
  EXPECT_EQ(*choices, expected);

  // One request for each member, in stored order, the two refused ones included.
  ASSERT_EQ(prepare.requests.size(), 3u);
  const std::vector<std::string> sources = {listed_first, gone, on_branch};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(prepare.requests[i].series_id, "s1");
    EXPECT_EQ(prepare.requests[i].source_project, sources[i]);
    // Listing asks what would happen and must not ask for promotion.
    EXPECT_FALSE(prepare.requests[i].promote);
  }
  EXPECT_TRUE(fs::exists(first / "book.json"));
}

TEST_F(SeedChoices, AMissingFolderStillAsksThePreparation) {
  // Whether the member is available is the preparation's answer alone.
  const std::string gone = (root() / "nowhere" / "Lost.bookproj").string();
  // Without refusals the fake accepts the missing folder, so the choice is available although no
  // title could be read.
  FakePreparation prepare;
  const SeedChoice choice =
      series_seed_choice("s1", {gone, 1, std::nullopt, std::nullopt}, prepare.function());
  EXPECT_EQ(choice, (SeedChoice{gone, gone, true, std::nullopt}));
  EXPECT_EQ(prepare.requests.size(), 1u);
}

// A listed path is resolved as the transfer preparation resolves it: a relative one against the
// working folder; one holding a NUL byte cannot be resolved and stands in for the title.
TEST_F(SeedChoices, AListedPathIsResolvedAsTheTransferResolvesIt) {
  make_book_in(root() / "shelf", "Near", "Near Book");
  // The working folder belongs to the whole process. It is put back before the results are
  // checked, so that later tests do not run inside this fixture's folder.
  const fs::path before = fs::current_path();
  fs::current_path(root());
  FakePreparation prepare;
  // The length 2 is needed: built from the literal alone, the string would end at the NUL and the
  // second path would lose its odd part.
  const std::vector<std::string> listed = {
      "shelf/Near.bookproj", (root() / "shelf" / "Near.bookproj").string() + std::string("\0x", 2)};
  std::vector<SeedChoice> choices;
  for (const std::string& path : listed) {
    choices.push_back(series_seed_choice("s1", {path, 1, std::nullopt, std::nullopt}, prepare.function()));
  }
  fs::current_path(before);
  EXPECT_EQ(choices[0].title, "Near Book");
  // Resolving serves to find the title; the path is answered relative, as it was listed.
  EXPECT_EQ(choices[0].project_path, listed[0]);
  EXPECT_EQ(choices[1].title, listed[1]);
}

TEST_F(SeedChoices, AnUnknownSeriesIsRefused) {
  FakePreparation prepare;
  // The identities differ in letter case alone, and that is enough for the series to be unknown.
  auto choices = list_series_seed_choices({series_of("s1", {})}, "S1", prepare.function());
  ASSERT_FALSE(choices.ok());
  EXPECT_EQ(choices.error(), "That series could not be found. It may have been deleted.");

  // A known series without books is no error: it gives an empty list, written as an empty JSON
  // array.
  auto empty = list_series_seed_choices({series_of("s1", {})}, "s1", prepare.function());
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(seed_choices_to_json(*empty), "[]");
}

TEST(SeedChoiceWriter, KeysInOrderAndReasonAlwaysWritten) {
  const std::vector<SeedChoice> choices = {
      {"/books/One.bookproj", "One \"quoted\"", true, std::nullopt},
      {"/books/Two.bookproj", "/books/Two.bookproj", false, "That series already has a World."},
  };
  // The quote in the title stays escaped, and a missing reason is written as null rather than left
  // out.
  EXPECT_EQ(
      seed_choices_to_json(choices),
      R"([{"projectPath":"/books/One.bookproj","title":"One \"quoted\"","available":true,"reason":null},)"
      R"({"projectPath":"/books/Two.bookproj","title":"/books/Two.bookproj","available":false,)"
      R"("reason":"That series already has a World."}])");
}

}  // namespace
}  // namespace sorvel::persistence
