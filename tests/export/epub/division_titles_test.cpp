// Default titles of front- and back-matter pages by the book's language: the place-name and
// people lists before the language's own table, English where a language has no word, and a
// custom role made readable.
#include "src/export/common/sections/division_titles.hpp"

#include <gtest/gtest.h>

#include "model/story/story_text.hpp"
#include "src/export/common/sections/sections.hpp"

namespace sorvel::exporting {
namespace {

TEST(DivisionTitles, RolesTakeTheWordOfTheBooksLanguage) {
  struct Case {
    bool back;
    const char* language;
    const char* role;
    const char* title;
  };
  for (const auto& c : {
           // The reference lists come first, so Dutch shows its own glossary word in back matter.
           Case{true, "nl", "glossary", "Woordenlijst"},
           Case{true, "ro-RO", "glossary", "Glosar"},
           Case{true, "en", "glossary", "Glossary"},
           Case{false, "ro", "glossary", "Glossary"},
           Case{false, "fr", "gazetteer", "Gazetteer"},
           Case{false, "de", "dramatis_personae", "Personenverzeichnis"},
           Case{true, "de-AT", "about_author", "Über den Autor"},
           Case{true, "fr", "about_author", "À propos de l’auteur"},
           Case{true, "", "also_by", "Also By"},
           Case{true, "is", "other", "Lokasíður"},
           Case{false, "is", "toc", "Efnisyfirlit"},
           Case{false, "en", "toc", "Table of Contents"},
           Case{false, "de", "title_page", "Titelblatt"},
           Case{false, "PT_br", "copyright", "Ficha técnica"},
           Case{false, "ja", "playlist", "プレイリスト"},
           Case{false, "ro", "playlist", "Playlist"},
           Case{false, "french", "dedication", "Dedication"},
           Case{true, "es", "index", "Índice analítico"},
           // A role without a table of its own is read from its key.
           Case{true, "de", "notes_on_the_text", "Notes on the Text"},
           Case{false, "en", "reading_group_guide", "Reading Group Guide"},
           Case{true, "en", "__", "__"},
           Case{false, "de", "", ""},
       }) {
    const std::string got = c.back ? localized_back_matter_title(c.language, c.role)
                                   : localized_front_matter_title(c.language, c.role);
    EXPECT_EQ(got, c.title) << (c.back ? "back " : "front ") << c.language << " " << c.role;
  }
}

TEST(DivisionTitles, PersianTitlesKeepTheirJoinersAndMarks) {
  // A zero-width non-joiner (U+200C) inside the word, a hamza above (U+0654) after its letter.
  EXPECT_EQ(localized_front_matter_title("fa", "dedication"), "تقدیم\u200cنامه");
  EXPECT_EQ(localized_back_matter_title("fa-IR", "glossary"), "واژه\u200cنامه");
  EXPECT_NE(localized_back_matter_title("fa", "about_author").find("\u0654"), std::string::npos);
}

TEST(DivisionTitles, OwnNameAndTitleComeBeforeTheRolesWord) {
  model::BackMatterBlock back;
  back.role = "afterword";
  EXPECT_EQ(default_back_matter_title(back, "sv"), "Efterord");
  back.title = " ";  // a blank title names nothing
  EXPECT_EQ(default_back_matter_title(back, "sv"), "Efterord");
  back.title = "Till sist ";
  EXPECT_EQ(default_back_matter_title(back, "sv"), "Till sist ");
  back.display_name = "  Efteråt  ";
  EXPECT_EQ(default_back_matter_title(back, "sv"), "Efteråt");

  model::FrontMatterBlock front;
  front.role = "toc";
  front.layout = "blank";  // layout and heading flags play no part in the name
  front.show_heading = false;
  EXPECT_EQ(section_display_title(model::Section{front}, "pl"), "Spis treści");
  EXPECT_EQ(section_display_title(model::Section{front}), "Contents");  // the English form keeps its words
}

TEST(DivisionTitles, BlankMeansUnicodeWhiteSpace) {
  // An ideographic space, a no-break space, a form feed: titles of nothing but these are blank,
  // as they are for whether the section shows a title at all.
  for (const char* blank : {"\u3000", "\u00a0 ", "\f", "\v\u2003"}) {
    model::BackMatterBlock back;
    back.role = "afterword";
    back.title = blank;
    EXPECT_EQ(back_matter_title(back, "sv"), std::nullopt) << blank;
    EXPECT_EQ(default_back_matter_title(back, "sv"), "Efterord") << blank;
    model::FrontMatterBlock front;
    front.role = "preface";
    front.title = blank;
    EXPECT_EQ(front_matter_title(front, "en"), std::nullopt) << blank;
    EXPECT_EQ(front_matter_heading_title(front, "en"), std::nullopt) << blank;
    EXPECT_FALSE(model::section_kind_shows_title(front)) << blank;
    front.display_name = blank;
    EXPECT_EQ(default_front_matter_title(front, "en"), "Preface") << blank;
  }
  model::FrontMatterBlock named;
  named.role = "preface";
  named.display_name = "\u3000Vorwort\u00a0";
  EXPECT_EQ(default_front_matter_title(named, "de"), "Vorwort");
}

TEST(DivisionTitles, ATitlePageIsHeadedOnlyAsItsHeadingTitle) {
  model::FrontMatterBlock page;
  page.role = "title_page";
  EXPECT_EQ(front_matter_title(page, "en"), std::nullopt);
  EXPECT_EQ(front_matter_heading_title(page, "en"), "Title Page");
  EXPECT_EQ(front_matter_heading_title(page, "de"), "Titelblatt");
  page.title = " ";  // set but blank: no heading
  EXPECT_EQ(front_matter_heading_title(page, "en"), std::nullopt);
  page.title = "The Harbour";
  EXPECT_EQ(front_matter_heading_title(page, "en"), "The Harbour");
  page.show_heading = false;
  EXPECT_EQ(front_matter_heading_title(page, "en"), std::nullopt);
  page.show_heading = true;
  page.layout = "blank";
  EXPECT_EQ(front_matter_heading_title(page, "en"), std::nullopt);
}

}  // namespace
}  // namespace sorvel::exporting
