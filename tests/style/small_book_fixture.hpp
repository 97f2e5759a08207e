// A small book for the tests that typeset whole books through `sorvel invoke`: a title page, a
// dedication, two parts of chapters with headings and scene breaks, and a page about the author.
// Each chapter's paragraphs name the chapter, so a page's text tells where it belongs.
#pragma once

#include <string>

#include "json/text.hpp"
#include "json/value.hpp"

namespace sorvel::test_support {

inline std::string small_book_paragraph(const std::string& id, const std::string& text) {
  return R"({"kind":"paragraph","id":")" + id + R"(","runs":[{"text":")" + text + R"("}]})";
}

// Chapter `n` of `paragraphs` paragraphs; its first words are "Chapter <n> opens".
inline std::string small_book_chapter(int n, int paragraphs) {
  const std::string c = std::to_string(n);
  std::string nodes;
  for (int i = 0; i < paragraphs; ++i) {
    if (i == paragraphs / 2)
      nodes += R"({"kind":"scene_break","id":"sb)" + c + R"("},{"kind":"heading","id":"h)" + c +
               R"(","level":2,"text":"A turn in chapter )" + c + R"("},)";
    std::string text = i == 0 ? "Chapter " + c + " opens with the morning tide." : "In chapter " + c + ",";
    text +=
        " The harbour lay quiet under a pale sky while the boats waited for the turn of the water, and the "
        "keeper walked the long wall counting the gulls that rode the swell beside the stones. Nobody spoke "
        "of the storm that had come the winter before, though every house along the front still carried "
        "its marks in new slate and fresh paint.";
    nodes += small_book_paragraph("p" + c + "-" + std::to_string(i), text) + (i + 1 < paragraphs ? "," : "");
  }
  return R"({"kind":"chapter","id":"ch)" + c + R"(","title":"The )" + c + R"(th Tide","chapterNumber":)" + c +
         R"(,"numbered":true,"labels":[],"nodes":[)" + nodes + "]}";
}

inline std::string small_book_sections(int paragraphs_per_chapter = 8) {
  const auto part = [](int n, const char* title) {
    return R"({"kind":"Part","id":"part)" + std::to_string(n) + R"(","title":")" + title +
           R"(","partNumber":)" + std::to_string(n) + "}";
  };
  return "[" +
         std::string(R"({"kind":"front_matter","id":"fm-title","role":"title_page","showPageNumber":false,)"
                     R"("nodes":[)") +
         small_book_paragraph("tp1", "The Harbour Book") + "]}," +
         R"({"kind":"front_matter","id":"fm-dedication","role":"dedication","title":"Dedication","nodes":[)" +
         small_book_paragraph("ded1", "For the keepers of the harbour wall.") + "]}," + part(1, "Spring") +
         "," + small_book_chapter(1, paragraphs_per_chapter) + "," +
         small_book_chapter(2, paragraphs_per_chapter) + "," + part(2, "Autumn") + "," +
         small_book_chapter(3, paragraphs_per_chapter) + "," + small_book_chapter(4, paragraphs_per_chapter) +
         "," +
         R"({"kind":"back_matter","id":"bm-author","role":"about_the_author","title":"About the Author","nodes":[)" +
         small_book_paragraph("ab1", "The author lives by the sea.") + "]}]";
}

// `book` (as create_project answers it) with the small book's sections and `profile` as its one,
// active style profile; the print settings take the profile's trim and margins.
inline json::Value small_book_with_design(json::Value book, json::Value profile) {
  auto sections = json::parse(small_book_sections());
  if (!sections) return {};
  auto& object = book.as_object();
  object.insert_or_assign("sections", *sections);
  const json::Value page_settings = profile["pageSettings"];
  object.insert_or_assign("activeStyleProfileId", profile["id"]);
  json::Array profiles;
  profiles.push_back(std::move(profile));
  object.insert_or_assign("styleProfiles", json::Value(std::move(profiles)));
  object["exportSettings"].as_object()["print"].as_object().insert_or_assign("pageSettings", page_settings);
  return book;
}

}  // namespace sorvel::test_support
