// A book of two paragraphs with one suggested edit that rewrites the first, saved the way the
// front end saves the author's review.
#pragma once

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/suggestion_store/suggestion_recovery.hpp"
#include "src/persistence/suggestion_store/suggestion_store.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {

inline const std::string kTwoParagraphs =
    R"({"kind":"paragraph","id":"p1","runs":[{"text":"The mill stood by the river."}]},)"
    R"({"kind":"paragraph","id":"p2","runs":[{"text":"She waited."}]})";

class SuggestionTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    install_suggestion_recovery();
    folder_ = make_project("Mill", book_text(kTwoParagraphs));
  }

  json::Value stored_book() { return *json::parse(read_text(folder_ / "book.json")); }
  json::Value stored_node(std::size_t index) { return stored_book()["sections"][0]["nodes"][index]; }

  // Rewrites paragraph p1 (or inserts a paragraph after p2 with `insert`).
  model::Suggestion rewrite(const std::string& id, const std::string& text, std::uint64_t revision = 1) {
    model::Suggestion s;
    s.id = id;
    s.revision = revision;
    s.author_key = "editor";
    s.author_name = "Editor Ed";
    s.patch.section_id = "c1";
    s.patch.before = {stored_node(0)};
    json::Value after = stored_node(0);
    after.as_object()["runs"] = json::Array{json::Object{{"text", json::Value(text)}}};
    s.patch.after = {after};
    s.patch.following_id = "p2";
    return s;
  }

  std::filesystem::path folder_;
};

}  // namespace sorvel::persistence::testing
