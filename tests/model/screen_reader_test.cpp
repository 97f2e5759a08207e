/*
 * Checks the exact JSON text written for a screen reader script, both whole and through the
 * separate writers for one announcement and for the metadata. Every comparison is on the full
 * string, so key order, spacing and escaping are fixed along with the values. The tests go from an
 * empty script to a filled one and then through the kind words. They also pin how unset values
 * appear: an announcement leaves the key out, while the metadata writes null.
 */
#include "model/reading/screen_reader.hpp"

#include <gtest/gtest.h>

namespace sorvel::model {
namespace {

TEST(ScreenReaderScript, EmptySectionStillCarriesTheMetadata) {
  EXPECT_EQ(write_screen_reader_script_json({}).value(),
            R"({"announcements":[],"metadata":{"accessMode":[],"accessModeSufficient":[],)"
            R"("accessibilityFeature":[],"accessibilityHazard":[],"accessibilitySummary":null,)"
            R"("conformsTo":null}})");
}

TEST(ScreenReaderScript, AnnouncementsLeaveOutUnsetLevelAndLanguage) {
  ScreenReaderScript script;
  // An empty text is still written, unlike an unset level or language. The accented word is split
  // into two literals because a hex escape takes every hex digit that follows, and `face` consists
  // of nothing else.
  script.announcements = {
      {SpokenItemKind::heading, "Chapter \"One\"", 1, std::nullopt},
      {SpokenItemKind::paragraph, "", std::nullopt, std::nullopt},
      {SpokenItemKind::language_change, "fr", std::nullopt, "fr"},
      {SpokenItemKind::heading,
       "Pr\xC3\xA9"
       "face",
       2, "fr"},
  };
  script.metadata.access_mode = {"textual", "visual"};
  script.metadata.accessibility_hazard = {"none"};
  // Set but empty, the summary must come out as `""`, while the still unset `conforms_to` comes
  // out as null.
  script.metadata.accessibility_summary = "";
  EXPECT_EQ(write_screen_reader_script_json(script).value(),
            R"({"announcements":[{"kind":"heading","text":"Chapter \"One\"","level":1},)"
            R"({"kind":"paragraph","text":""},{"kind":"languageChange","text":"fr","lang":"fr"},)"
            R"({"kind":"heading","text":"Pr)"
            "\xC3\xA9"
            R"(face","level":2,"lang":"fr"}],)"
            R"("metadata":{"accessMode":["textual","visual"],"accessModeSufficient":[],)"
            R"("accessibilityFeature":[],"accessibilityHazard":["none"],"accessibilitySummary":"",)"
            R"("conformsTo":null}})");
  // The item writers give the same objects on their own.
  EXPECT_EQ(write_screen_reader_announcement(script.announcements[2]).value(),
            R"({"kind":"languageChange","text":"fr","lang":"fr"})");
  // Set only now, after the whole script was checked with `conformsTo` as null.
  script.metadata.conforms_to = "EPUB Accessibility 1.1 - WCAG 2.1 Level AA";
  EXPECT_EQ(write_accessibility_metadata(script.metadata).value(),
            R"({"accessMode":["textual","visual"],"accessModeSufficient":[],"accessibilityFeature":[],)"
            R"("accessibilityHazard":["none"],"accessibilitySummary":"",)"
            R"("conformsTo":"EPUB Accessibility 1.1 - WCAG 2.1 Level AA"})");
}

TEST(ScreenReaderScript, KindWords) {
  // Each word is spelled out by hand, so renaming an enumerator cannot silently change the stored
  // spelling.
  const std::pair<SpokenItemKind, const char*> cases[] = {
      {SpokenItemKind::heading, "heading"},
      {SpokenItemKind::paragraph, "paragraph"},
      {SpokenItemKind::image, "image"},
      {SpokenItemKind::unlabelled_image, "unlabelledImage"},
      {SpokenItemKind::skipped_image, "skippedImage"},
      {SpokenItemKind::link, "link"},
      {SpokenItemKind::unhelpful_link, "unhelpfulLink"},
      {SpokenItemKind::list_start, "listStart"},
      {SpokenItemKind::list_item, "listItem"},
      {SpokenItemKind::table_start, "tableStart"},
      {SpokenItemKind::table_without_headers, "tableWithoutHeaders"},
      {SpokenItemKind::quote, "quote"},
      {SpokenItemKind::note_reference, "noteReference"},
      {SpokenItemKind::language_change, "languageChange"},
  };
  for (const auto& [kind, word] : cases) {
    EXPECT_EQ(write_screen_reader_announcement({kind, "t", std::nullopt, std::nullopt}).value(),
              std::string(R"({"kind":")") + word + R"(","text":"t"})");
  }
}

}  // namespace
}  // namespace sorvel::model
