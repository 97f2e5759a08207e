// A suggested edit accepted in a long novel read from a manuscript, with the book going to the
// review and back as a web page sends it: the book's file then holds the edit.
#include <gtest/gtest.h>

#include <cmath>

#include "src/import/formats/markdown_importer.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/persistence/suggestions/suggestion_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::Status;

// A value as a web page writes it back after reading it: every number is a double, and a whole
// one is written without its fraction.
json::Value as_a_page_writes_it(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Float: {
      const double f = value.as_double();
      if (std::trunc(f) != f || std::fabs(f) >= 1e21) return value;
      return f < 0 ? json::Value(static_cast<long long>(f)) : json::Value(static_cast<unsigned long long>(f));
    }
    case json::Kind::Array: {
      json::Array out;
      for (const json::Value& element : value.as_array()) out.push_back(as_a_page_writes_it(element));
      return out;
    }
    case json::Kind::Object: {
      json::Object out;
      for (const auto& [key, member] : value.as_object()) out.insert_or_assign(key, as_a_page_writes_it(member));
      return out;
    }
    default:
      return value;
  }
}

class ImportedNovel : public testing::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    install_suggestion_recovery();
  }
};

TEST_F(ImportedNovel, AnAcceptedSuggestionIsWrittenToTheBook) {
  const fs::path novel = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md";
  fs::create_directories(root() / "staging");
  auto imported = importers::import_markdown(novel, root() / "staging", importers::ChapterSplit::Automatic, nullptr);
  ASSERT_TRUE(imported) << imported.error();
  std::size_t chapters = 0;
  for (const auto& section : imported->book.sections) chapters += std::holds_alternative<model::Chapter>(section);
  ASSERT_EQ(chapters, 52u);
  ASSERT_FALSE(imported->book.style_profiles.empty());  // the import's own design
  auto created = create_project_folder(root() / "shelf", "The Lighthouse Keeper's Daughter", imported->book, true);
  ASSERT_TRUE(created) << created.error_text();
  const fs::path folder = created->folder;

  // The review as the page has it, and its suggestion: the first paragraph of chapter 30 reworded.
  auto snapshot = snapshot_suggestions(folder);
  ASSERT_TRUE(snapshot) << snapshot.error();
  const json::Value book = as_a_page_writes_it(snapshot->book);
  const json::Value& chapter = book["sections"][29];
  const json::Array& nodes = chapter["nodes"].as_array();
  std::size_t at = 0;
  while (at < nodes.size() && nodes[at]["kind"] != json::Value("paragraph")) ++at;
  ASSERT_LT(at + 1, nodes.size());
  const std::string words = "The lamp was lit at dusk, as it had been every night for forty years.";
  model::Suggestion suggestion;
  suggestion.id = "s1";
  suggestion.revision = 1;
  suggestion.author_key = "author";
  suggestion.author_name = "Author";
  suggestion.patch.section_id = chapter["id"].as_string();
  suggestion.patch.before = {nodes[at]};
  json::Value after = nodes[at];
  after.as_object()["runs"] = json::Array{json::Object{{"text", json::Value(words)}}};
  suggestion.patch.after = {after};
  if (at > 0) suggestion.patch.preceding_id = nodes[at - 1]["id"].as_string();
  suggestion.patch.following_id = nodes[at + 1]["id"].as_string();
  ASSERT_TRUE(save_suggestions(folder, 0, {suggestion}));

  // A book changed since the review is refused, and nothing is written; the book as the review
  // had it is accepted.
  json::Value changed = book;
  changed.as_object()["metadata"].as_object()["title"] = json::Value("Another title");
  auto stale = decide_suggestion(folder, 1, "s1", 1, Status::accepted, changed);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(),
            "The manuscript changed since this review. Save your latest work and review the suggestion again.");
  auto accepted = decide_suggestion(folder, 1, "s1", 1, Status::accepted, book);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(accepted->document.suggestions[0].status, Status::accepted);
  auto stored = json::parse(testing::read_text(folder / "book.json"));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["sections"].size(), book["sections"].size());
  EXPECT_EQ((*stored)["sections"][29]["nodes"].size(), nodes.size());
  EXPECT_EQ((*stored)["sections"][29]["nodes"][at]["runs"][0]["text"], json::Value(words));
}

}  // namespace
}  // namespace sorvel::persistence
