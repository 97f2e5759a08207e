// A suggested edit accepted in a long novel imported the way the shelf imports one, with the book
// going to and from the review as the page sends it: the book's file then holds the edit.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/editorial/editorial_fixture.hpp"

namespace sorvel::editorial_testing {
namespace {

namespace fs = std::filesystem;

// A value as a web page writes it back after reading it: every number is a double, and a whole
// one is written without its fraction.
json::Value as_a_page_writes_it(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::Float: {
      const double f = value.as_double();
      if (std::trunc(f) == f && std::fabs(f) < 1e21) {
        return f < 0 ? json::Value(static_cast<long long>(f))
                     : json::Value(static_cast<unsigned long long>(f));
      }
      return value;
    }
    case json::Kind::Array: {
      json::Array out;
      for (const json::Value& element : value.as_array()) out.push_back(as_a_page_writes_it(element));
      return out;
    }
    case json::Kind::Object: {
      json::Object out;
      for (const auto& [key, member] : value.as_object())
        out.insert_or_assign(key, as_a_page_writes_it(member));
      return out;
    }
    default:
      return value;
  }
}

std::string text_of(const json::Value& value) { return json::write_compact(as_a_page_writes_it(value)); }

class ImportedNovel : public EditorialTest {
 protected:
  // The shelf's import: a book made for the manuscript, the manuscript read, the book made.
  fs::path import_novel() {
    const fs::path novel =
        fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md";
    fs::create_directories(root() / "books");
    auto created = ok("create_project", R"({"name":"the-lighthouse-keepers-daughter","parentDir":)" +
                                            json::write_compact(json::Value((root() / "books").string())) +
                                            R"(,"fromImport":true})");
    const std::string path = created["path"].as_string();
    auto prepared = ok("prepare_manuscript_import",
                       R"({"sourcePath":)" + json::write_compact(json::Value(novel.string())) +
                           R"(,"format":"md","projectPath":)" + json::write_compact(json::Value(path)) + "}");
    json::Value book = created["book"];
    book.as_object()["sections"] = prepared["book"]["sections"];
    book.as_object()["metadata"].as_object()["title"] = prepared["book"]["metadata"]["title"];
    ok("commit_manuscript_import",
       R"({"projectPath":)" + json::write_compact(json::Value(path)) + R"(,"preparationIds":[)" +
           json::write_compact(prepared["preparationId"]) + R"(],"book":)" + text_of(book) + "}");
    return path;
  }

  std::string project_args(const fs::path& project, const std::string& more) {
    return R"({"projectPath":)" + json::write_compact(json::Value(project.string())) + "," + more + "}";
  }
};

TEST_F(ImportedNovel, AnAcceptedSuggestionIsWrittenToTheBook) {
  const fs::path project = import_novel();
  auto snapshot = ok("session_suggestions_snapshot",
                     R"({"projectPath":)" + json::write_compact(json::Value(project.string())) + "}");
  const json::Value& book = snapshot["book"];
  ASSERT_EQ(book["sections"].size(), 52u);

  // The page's suggestion: the first paragraph of chapter 30 reworded, between its neighbours.
  const json::Value& chapter = book["sections"][29];
  const json::Array& nodes = chapter["nodes"].as_array();
  std::size_t at = 0;
  while (at < nodes.size() && nodes[at]["kind"] != json::Value("paragraph")) ++at;
  ASSERT_LT(at + 1, nodes.size());
  json::Value before = nodes[at];
  json::Value after = before;
  const std::string words = "The lamp was lit at dusk, as it had been every night for forty years.";
  after.as_object()["runs"] = json::Array{json::Object{{"text", json::Value(words)}}};
  json::Object patch{{"sectionId", chapter["id"]},
                     {"before", json::Array{before}},
                     {"after", json::Array{after}},
                     {"precedingId", at > 0 ? nodes[at - 1]["id"] : json::Value()},
                     {"followingId", nodes[at + 1]["id"]}};
  json::Object suggestion{{"id", json::Value("9a1f3c52-7d4e-4b8a-9c11-2e5f6a7b8c9d")},
                          {"revision", json::Value(1)},
                          {"authorKey", json::Value("author")},
                          {"authorName", json::Value("Author")},
                          {"createdAt", json::Value("")},
                          {"updatedAt", json::Value("")},
                          {"status", json::Value("pending")},
                          {"patch", json::Value(std::move(patch))}};
  auto saved =
      ok("session_suggestions_save", project_args(project, R"("expectedRevision":0,"suggestions":[)" +
                                                               text_of(json::Value(suggestion)) + "]"));
  ASSERT_EQ(saved["revision"], json::Value(1));

  // The room's Accept: the book the review was given goes back with the decision. One whose
  // manuscript changed since is refused first, and nothing is written.
  const auto decide = [&](const json::Value& expected) {
    return call(
        "session_suggestions_decide",
        project_args(project, R"("expectedRevision":1,"suggestionId":"9a1f3c52-7d4e-4b8a-9c11-2e5f6a7b8c9d",)"
                              R"("expectedSuggestionRevision":1,"decision":"accepted","expectedBook":)" +
                                  text_of(expected)));
  };
  json::Value changed = book;
  changed.as_object()["metadata"].as_object()["title"] = json::Value("Another title");
  auto stale = decide(changed);
  ASSERT_FALSE(stale);
  EXPECT_EQ(
      stale.error(),
      "The manuscript changed since this review. Save your latest work and review the suggestion again.");

  auto accepted = decide(book);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ((*json::parse(*accepted))["document"]["suggestions"][0]["status"], json::Value("accepted"));
  auto stored = json::parse(persistence::testing::read_text(project / "book.json"));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["sections"][29]["nodes"][at]["runs"][0]["text"], json::Value(words));
  EXPECT_EQ((*stored)["sections"].size(), 52u);
  EXPECT_EQ((*stored)["sections"][29]["nodes"].size(), nodes.size());
}

}  // namespace
}  // namespace sorvel::editorial_testing
