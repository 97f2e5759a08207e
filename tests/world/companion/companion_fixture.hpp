// Bibles, templates and a saved source World the way the window has them, for the companion
// composition, store and commands.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "tests/persistence/projects/project_fixture.hpp"
#include "tests/world/store/markdown/bible_fixture.hpp"

namespace sorvel::companion::testing {

namespace fs = std::filesystem;

// One bible section as JSON text; `picture` is an "illustration" object or empty.
inline std::string bible_section(const std::string& id, const std::string& title, const std::string& body,
                                 const std::string& picture = "") {
  std::string out = R"({"id":)" + json::write_compact(json::Value(id)) + R"(,"title":)" +
                    json::write_compact(json::Value(title)) + R"(,"body":)" +
                    json::write_compact(json::Value(body)) + R"(,"origin":"author")";
  if (!picture.empty()) out += R"(,"illustration":)" + picture;
  return out + "}";
}

inline std::string bible_text(const std::string& sections,
                              const std::string& horizon_label = "After Book Two") {
  return R"({"horizonLabel":)" + json::write_compact(json::Value(horizon_label)) +
         R"(,"composition":{"version":1,"horizon":2,"sources":[]},"sections":[)" + sections + "]}";
}

inline model::SeriesBible bible_of(const std::string& text) {
  auto bible = json::read_record<model::SeriesBible>(text);
  EXPECT_TRUE(bible.ok()) << (bible.ok() ? "" : bible.error());
  return bible.ok() ? *bible : model::SeriesBible{};
}

// A fresh book from a template: one design in use, no pictures, no companion record.
inline model::Book fresh_template(const std::string& title = "Atlas of Salt") {
  model::Book book = persistence::testing::book_from(persistence::testing::book_text());
  book.metadata.title = title;
  book.style_profiles = {importers::default_import_style_profile("style-1")};
  book.active_style_profile_id = "style-1";
  return book;
}

inline const std::string kRed = commands::testing::png_picture(200);
inline const std::string kBlue = commands::testing::png_picture(40);
inline std::string picture_json(const std::string& png, const std::string& alt = "A map") {
  return commands::testing::illustration_json(png, alt);
}

// A bible of three saved sections: one with a picture, one without a body or picture.
inline std::string three_sections() {
  return bible_section("b-coast", "The Coast", "Salt flats.\n\nGulls over the harbour.", picture_json(kRed)) +
         "," + bible_section("b-empty", "Empty", "  \n ") + "," +
         bible_section("b-houses", "Houses", "Three houses rule.");
}

}  // namespace sorvel::companion::testing
