// The key tables of the World, side-file and library records: each key's field, what a table
// does with a key that names none, and that every reader of the record finds its keys through
// the record's one table.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/field_identifiers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/derived_editions.hpp"
#include "model/book/key_tables.hpp"
#include "model/feature/library/library_index.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/review/review.hpp"
#include "model/style/feature_records.hpp"
#include "model/story/key_tables.hpp"
#include "model/story/story.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/boards/board_records.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/history.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/maps/studio_map.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/records/record_keys.hpp"
#include "model/world/world.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using Keys = std::vector<std::string_view>;

// What the refusal lists after ", expected ".
std::string expected_keys(const Keys& keys) {
  // Each key is set in backquotes, and the wording depends on how many there are: one key gives
  // `point` alone, two are joined by "or", and three or more follow "one of " with commas between
  // them. The tests build the expected refusal from this, so it has to match the readers' wording
  // to the letter.
  auto quoted = [](std::string_view k) { return "`" + std::string(k) + "`"; };
  if (keys.size() == 1) return quoted(keys[0]);
  if (keys.size() == 2) return quoted(keys[0]) + " or " + quoted(keys[1]);
  std::string out = "one of ";
  // The separator goes in front of each key but the first, so for the keys id and name the loop
  // leaves no comma at either end. The order is that of the list, which is also the field order.
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + quoted(keys[i]);
  return out;
}

// Keys that name no field: empty, a blank before or after, another case, only the beginning or
// the end of a key.
std::vector<std::string> near_misses(const Keys& keys) {
  // The first three variants and the capitalised one are made from the first key, the two
  // shortened ones from the last. The list must therefore hold at least one key, and its last key
  // must not be empty, or front, back and the length minus one have nothing to work on.
  std::string first(keys.front()), last(keys.back());
  std::string upper = first;
  // Shifts one ASCII letter from lower to upper case, `f` to `F`. This is right only while the
  // first key of a list starts with a lower-case letter, which holds for the lists in these tests.
  upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
  // For the keys field, itemIndex, start and end this gives an empty key, " field", "field ",
  // "Field", "en" and "nd". None of the six may be a real key of the same table, since the callers
  // expect each of them to be turned away; check this when the first or last key of a list
  // changes.
  return {"", " " + first, first + " ", upper, last.substr(0, last.size() - 1), last.substr(1)};
}

// The position in this list is the field number the lookup must return: version is 0 and story is
// 15. Reordering the keys here without reordering the record's fields breaks the test. The list
// stands outside the table because the wire form and the map itself are both checked against it.
const Keys kStudioMapKeys{"version", "generatorVersion", "kind",        "theme",  "customStyle", "width",
                          "height",  "recipe",           "features",    "parent", "showGrid",    "showLabels",
                          "floors",  "floorDetails",     "activeFloor", "story"};

// Tables of this kind answer an unknown key with an error, which ends the read of the record.
// Their lookup returns a Result, unlike the skipping tables further down, whose lookup returns a
// bare number.
TEST(KeyTables, RefusingTablesNameTheirFieldsAndRefuseEveryOtherKey) {
  using Lookup = Result<std::size_t> (*)(std::string_view);
  // One row per key table and not per record type. The readers column takes several record
  // descriptions because a table can serve more than one type: polygon and line share the table
  // with the single key points, and StudioMapWire shares its table with StudioMap.
  const struct {
    const char* record;
    Lookup lookup;
    std::vector<const json::RecordInfo*> readers;
    Keys keys;
  } tables[] = {
      {"StudioMapWire",
       studio_map_field_from_key,
       {sorvel_json_record(json::Exact<StudioMapWire>{}), sorvel_json_record(json::Exact<StudioMap>{})},
       kStudioMapKeys},
      {"MapCustomStyle",
       map_custom_style_field_from_key,
       {sorvel_json_record(json::Exact<MapCustomStyle>{})},
       {"name", "font", "titleFont", "colors", "showCompass", "showRegionOutlines", "paperTexture",
        "showFrame"}},
      {"Geometry polygon and line",
       geometry_points_field_from_key,
       {sorvel_json_record(json::Exact<GeometryPolygon>{}), sorvel_json_record(json::Exact<GeometryLine>{})},
       {"points"}},
      {"Geometry point",
       geometry_point_field_from_key,
       {sorvel_json_record(json::Exact<GeometryPoint>{})},
       {"point"}},
      {"BoardMoment",
       board_moment_field_from_key,
       {sorvel_json_record(json::Exact<BoardMoment>{})},
       {"identity", "entities", "id", "name", "basis", "nodes", "edges", "groups", "strokes", "ground",
        "atmosphere"}},
      {"BoardVisualIdentity",
       board_visual_identity_field_from_key,
       {sorvel_json_record(json::Exact<BoardVisualIdentity>{})},
       {"font", "accent", "palette", "texture", "ambienceUrl"}},
      {"CanvasNodeExperience",
       canvas_node_experience_field_from_key,
       {sorvel_json_record(json::Exact<CanvasNodeExperience>{})},
       {"sourceReference", "boardId", "profileId", "pinned", "crop"}},
      {"CanvasBoardExperience",
       canvas_board_experience_field_from_key,
       {sorvel_json_record(json::Exact<CanvasBoardExperience>{})},
       {"variantGroupId", "parentBoardId", "scene", "atmosphere", "identity", "moments"}},
      {"ReferenceSpan",
       reference_span_field_from_key,
       {sorvel_json_record(json::Exact<ReferenceSpan>{})},
       {"field", "itemIndex", "start", "end"}},
      {"ExperimentalBranch",
       experimental_branch_field_from_key,
       {sorvel_json_record(json::Exact<ExperimentalBranch>{})},
       {"id", "name", "baseBookId", "baseWorldId"}},
      {"import Receipt",
       import_receipt_field_from_key,
       {sorvel_json_record(json::Exact<markdown_import::Receipt>{})},
       {"version", "id", "worldId", "createdAt", "entities", "relations", "undone"}},
      {"entry change Receipt",
       entry_change_receipt_field_from_key,
       {sorvel_json_record(json::Exact<Receipt>{})},
       {"history", "version", "id", "sourceRevision", "afterRevision", "reviewRevision", "sourceId",
        "sourceName", "targetId", "preparedAt", "files", "undone"}},
      {"SavedFile",
       saved_file_field_from_key,
       {sorvel_json_record(json::Exact<SavedFile>{})},
       {"owner", "path", "before", "after"}},
      {"WikiPageBlock",
       wiki_page_block_field_from_key,
       {sorvel_json_record(json::Exact<WikiPageBlock>{})},
       {"id", "kind", "title", "sourceId", "text", "entryIds", "firstVisibleIn"}},
      {"WorldMediaReference",
       world_media_reference_field_from_key,
       {sorvel_json_record(json::Exact<WorldMediaReference>{})},
       {"id", "title", "url", "note"}},
  };
  // Both ways to a table are tried with the same keys: the lookup called directly, and the
  // function each record description holds for its reader. Agreement between them shows that a
  // record does not carry a second list of keys that could drift away from the first.
  for (const auto& t : tables) {
    for (const json::RecordInfo* reader : t.readers) {
      // These three are assertions because the steps below depend on them. The description is
      // dereferenced for its count, and the identifier function is called through its pointer, so
      // a null in either place has to stop the test first.
      ASSERT_NE(reader, nullptr) << t.record;
      // Without the equal count, a field added to the record but not to the list would go
      // unnoticed, since the loop below only asks for keys that are listed here.
      ASSERT_EQ(reader->count, t.keys.size()) << t.record;
      ASSERT_NE(json::field_identifier_of(*reader), nullptr) << t.record << " is read without its table";
    }
    for (std::size_t i = 0; i < t.keys.size(); ++i) {
      // The number is the key's place in the list, so for ReferenceSpan the key start must give 2.
      // An answer that is merely successful is not enough: a swapped pair would put one field's
      // value into another.
      EXPECT_EQ(t.lookup(t.keys[i]).value(), i) << t.record << " " << t.keys[i];
      for (const json::RecordInfo* reader : t.readers)
        EXPECT_EQ(json::field_identifier_of(*reader)(t.keys[i]).value(), i) << t.record << " " << t.keys[i];
    }
    for (const std::string& key : near_misses(t.keys)) {
      // For ReferenceSpan and the key Field this builds "unknown field `Field`, expected one of
      // `field`, `itemIndex`, `start`, `end`". The offending key is quoted as it came, blanks
      // included, so an empty key shows as two backquotes side by side.
      const std::string refusal = "unknown field `" + key + "`, expected " + expected_keys(t.keys);
      auto looked_up = t.lookup(key);
      // Asserted, because the next line asks for the error, which is there only when the lookup
      // has failed. The square brackets in the label make leading and trailing blanks in the key
      // visible.
      ASSERT_FALSE(looked_up.ok()) << t.record << " [" << key << "]";
      EXPECT_EQ(looked_up.error(), refusal);
      for (const json::RecordInfo* reader : t.readers) {
        // The identifier taken from the record description must refuse with the same text as the
        // direct lookup. The message a user of the reader sees is then the table's own, whichever
        // record type led to it.
        auto identified = json::field_identifier_of(*reader)(key);
        ASSERT_FALSE(identified.ok()) << t.record << " [" << key << "]";
        EXPECT_EQ(identified.error(), refusal);
      }
    }
  }
  // This message is spelled out in full, where the loop above builds its expectations with
  // expected_keys. A mistake in that helper which happened to agree with the tables would still
  // show here.
  EXPECT_EQ(studio_map_field_from_key("title").error(),
            "unknown field `title`, expected one of `version`, `generatorVersion`, `kind`, `theme`, "
            "`customStyle`, `width`, `height`, `recipe`, `features`, `parent`, `showGrid`, `showLabels`, "
            "`floors`, `floorDetails`, `activeFloor`, `story`");
  // The two shapes each expect their own one key.
  EXPECT_EQ(geometry_point_field_from_key("points").error(), "unknown field `points`, expected `point`");
  // The loop already tries this direction, since cutting the last letter from points leaves point.
  // It does not try the opposite one, a key with a letter too many, which is what the expectation
  // above adds.
  EXPECT_EQ(geometry_points_field_from_key("point").error(), "unknown field `point`, expected `points`");
}

TEST(KeyTables, ShapeKeysHeldAsBytesAnswerAsText) {
  // The span only views the characters and copies nothing, so the text must outlive the call. The
  // literals below do so by themselves, and the cut sequence is kept in a named string.
  auto bytes = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  // Valid bytes must lead to the same field number as text does. Each of the two tables has one
  // key, so 0 is the only number a match can give.
  EXPECT_EQ(geometry_points_field_from_key(bytes("points")).value(), 0u);
  EXPECT_EQ(geometry_point_field_from_key(bytes("point")).value(), 0u);
  // One U+FFFD for each invalid sequence: a lone byte, and a sequence cut short.
  EXPECT_EQ(geometry_point_field_from_key(bytes("po\xFFnt")).error(),
            "unknown field `po\xEF\xBF\xBDnt`, expected `point`");
  // The literal is split before the letter b because a hex escape takes in as many hex digits as
  // follow, and b is one: "\x82b" would be read as a single, too large escape. The bytes E2 82
  // open a three-byte sequence whose last byte never comes, so together they become one
  // replacement character and not two. The expected text below is split for the same reason.
  const std::string cut_short = std::string("a\xE2\x82") + "b";
  EXPECT_EQ(geometry_points_field_from_key(bytes(cut_short)).error(),
            std::string("unknown field `a\xEF\xBF\xBD") + "b`, expected `points`");
  // A span of length zero is a key like any other: it matches nothing and is refused with an empty
  // pair of backquotes, just as an empty text key is.
  EXPECT_EQ(geometry_points_field_from_key(bytes("")).error(), "unknown field ``, expected `points`");
}

// These lookups cannot fail. For a key they do not know they return the number of keys, one past
// the last field, and the function held by the record turns that into json::kNoField so that the
// reader passes over the member.
TEST(KeyTables, SkippingTablesAnswerOtherKeyForEveryKeyThatNamesNoField) {
  using Lookup = std::size_t (*)(std::string_view);
  // Five parts are held against each other in a row: the direct lookup, the record description,
  // the adapter the description must hold, and the keys in field order, with the record's name for
  // the messages. The number in skip_other_key is the count of keys and has to be changed together
  // with the list when a field comes or goes.
  const struct {
    const char* record;
    // Returns a bare number and not a Result. With LeapRule's five keys the answers 0 to 4 are
    // fields, and 5 says that the key names none.
    Lookup lookup;
    const json::RecordInfo* reader;
    // Function with the signature the record reader calls. It is an instantiation made from one
    // lookup and one count, so naming it here fixes both of them.
    json::FieldFromKey registered;
    Keys keys;
  } tables[] = {
      {"WorldCalendar",
       world_calendar_field_from_key,
       sorvel_json_record(json::Exact<WorldCalendar>{}),
       json::skip_other_key<&world_calendar_field_from_key, 9>,
       {"dayArtwork", "name", "months", "dayNames", "weekOffset", "leap", "moons", "eras", "epochYear"}},
      {"LeapRule",
       leap_rule_field_from_key,
       sorvel_json_record(json::Exact<LeapRule>{}),
       json::skip_other_key<&leap_rule_field_from_key, 5>,
       {"every", "exceptEvery", "unlessEvery", "month", "days"}},
      {"Moon",
       moon_field_from_key,
       sorvel_json_record(json::Exact<Moon>{}),
       json::skip_other_key<&moon_field_from_key, 4>,
       {"name", "cycleDays", "offsetDays", "includeInChronology"}},
      {"MapRoute",
       field_visitor_id_b,
       sorvel_json_record(json::Exact<MapRoute>{}),
       json::skip_other_key<&field_visitor_id_b, 13>,
       {"firstVisibleIn", "id", "name", "points", "color", "lineStyle", "width", "entity", "layer",
        "departsEventId", "arrivesEventId", "mode", "terrain"}},
      {"ReviewFinding",
       review_finding_field_from_key,
       sorvel_json_record(json::Exact<ReviewFinding>{}),
       json::skip_other_key<&review_finding_field_from_key, 6>,
       {"id", "classification", "outcome", "title", "detail", "evidence"}},
      {"ChangeReviewRecord",
       change_review_record_field_from_key,
       sorvel_json_record(json::Exact<ChangeReviewRecord>{}),
       json::skip_other_key<&change_review_record_field_from_key, 12>,
       {"id", "worldId", "bookId", "acceptedAt", "change", "before", "after", "targetLabel", "findings",
        "commonFindings", "dismissals", "revertedAt"}},
      {"WorldAssistanceDecision",
       world_assistance_decision_field_from_key,
       sorvel_json_record(json::Exact<WorldAssistanceDecision>{}),
       json::skip_other_key<&world_assistance_decision_field_from_key, 8>,
       {"id", "worldId", "scope", "scopeId", "findingId", "reason", "decision", "finding"}},
      {"Book",
       book_field_from_key,
       sorvel_json_record(json::Exact<Book>{}),
       json::skip_other_key<&book_field_from_key, 23>,
       {"outlineLayoutId",
        "proStyles",
        "writingCompanion",
        "chapterDesigns",
        "chapterDesignPovs",
        "blockIdentities",
        "id",
        "metadata",
        "goals",
        "hyphenationExceptions",
        "sections",
        "activeStyleProfileId",
        "styleProfiles",
        "exportSettings",
        "assets",
        "terminology",
        "boxSetBooks",
        "alsoBy",
        "tocSettings",
        "restartChapterNumbersEachPart",
        "boxSetNumbering",
        "createdAt",
        "updatedAt"}},
      {"DerivedEditionRecord",
       derived_edition_field_from_key,
       sorvel_json_record(json::Exact<DerivedEditionRecord>{}),
       json::skip_other_key<&derived_edition_field_from_key, 6>,
       {"variantId", "baseProfileId", "kind", "name", "isbn", "meetsStandard"}},
      {"DerivedEditionTransaction",
       derived_edition_transaction_field_from_key,
       sorvel_json_record(json::Exact<DerivedEditionTransaction>{}),
       json::skip_other_key<&derived_edition_transaction_field_from_key, 5>,
       {"version", "record", "editions", "originalBook", "book"}},
      {"ImportedComment",
       imported_comment_field_from_key,
       sorvel_json_record(json::Exact<ImportedComment>{}),
       json::skip_other_key<&imported_comment_field_from_key, 7>,
       {"sectionId", "blockId", "quote", "start", "end", "resolved", "messages"}},
      {"StyleProfile",
       style_profile_field_from_key,
       sorvel_json_record(json::Exact<StyleProfile>{}),
       json::skip_other_key<&style_profile_field_from_key, 40>,
       {"storyBlocks",
        "id",
        "name",
        "category",
        "typography",
        "ebookTypography",
        "pageSettings",
        "headingRules",
        "sceneBreakGlyph",
        "chapterStartNewPage",
        "chapterHeaderOwnPage",
        "chapterOpenerSinkLines",
        "chapterOpenerSinkBodyOnly",
        "dropCap",
        "chapterNumberFormat",
        "chapterTitleFontFamily",
        "chapterNumberFontFamily",
        "chapterTitleColor",
        "chapterNumberColor",
        "chapterHeadingLayout",
        "chapterNumberAlign",
        "chapterOrnamentId",
        "chapterOrnamentAssetId",
        "chapterOrnamentColor",
        "chapterOrnamentScale",
        "chapterOpenerGapEm",
        "headerImageGapEm",
        "showChapterPov",
        "sceneBreakOrnamentId",
        "sceneBreakOrnamentAssetId",
        "sceneBreakOrnamentColor",
        "sceneBreakOrnamentScale",
        "firstParagraphStyle",
        "pageDecoration",
        "pageFurniture",
        "customFonts",
        "blockStyles",
        "noteNumbering",
        "builtInKey",
        "isCustom"}},
      {"IndexEntry",
       library_index_entry_field_from_key,
       sorvel_json_record(json::Exact<IndexEntry>{}),
       json::skip_other_key<&library_index_entry_field_from_key, 17>,
       {"projectId", "projectPath", "bookTitle", "kind", "targetId", "targetLabel", "text", "language",
        "worldId", "worldFile", "worldScope", "boardId", "bookId", "nodeId", "metadataField",
        "metadataItemIndex", "metadataCollectionText"}},
      {"BookMetadata", book_metadata_field_from_key, sorvel_json_record(json::Exact<BookMetadata>{}),
       json::skip_other_key<&book_metadata_field_from_key, 24>, {"quotationStyle", "writingDirection", "worldCompanion", "experimentalBranch", "title", "subtitle", "authorName", "contributors", "language", "description", "isbn", "editionIsbns", "printIsbnOnCopyrightPage", "keywords", "publisher", "publicationYear", "edition", "series", "storeLinks", "coverImageAssetId", "backCoverImageAssetId", "spineImageAssetId", "spineColor", "sprayedEdges"}},
      {"BookGoal", book_goal_field_from_key, sorvel_json_record(json::Exact<BookGoal>{}),
       json::skip_other_key<&book_goal_field_from_key, 6>, {"id", "name", "start", "end", "targetWords", "offeredAt"}},
      {"BoxSetBook", box_set_book_field_from_key, sorvel_json_record(json::Exact<BoxSetBook>{}),
       json::skip_other_key<&box_set_book_field_from_key, 5>, {"id", "title", "authorName", "sourceProjectPath", "sections"}},
      {"ImageAsset", image_asset_field_from_key, sorvel_json_record(json::Exact<ImageAsset>{}),
       json::skip_other_key<&image_asset_field_from_key, 6>, {"id", "filename", "mimeType", "altText", "widthPx", "heightPx"}},
      {"TocSettings", toc_settings_field_from_key, sorvel_json_record(json::Exact<TocSettings>{}),
       json::skip_other_key<&toc_settings_field_from_key, 8>, {"includeSubheadings", "subheadingLevels", "showPartSubtitles", "showChapterSubtitles", "excludedSectionIds", "romanNumeralsFrontMatter", "pageTemplate", "numberContentsPages"}},
      {"BookBlockIdentity", book_block_identity_field_from_key, sorvel_json_record(json::Exact<BookBlockIdentity>{}),
       json::skip_other_key<&book_block_identity_field_from_key, 7>, {"id", "name", "worldEntityId", "handle", "avatarAssetId", "signatureAssetId", "presentation"}},
      {"TerminologySettings", terminology_settings_field_from_key, sorvel_json_record(json::Exact<TerminologySettings>{}),
       json::skip_other_key<&terminology_settings_field_from_key, 7>, {"chapterLabel", "partLabel", "volumeLabel", "prologueLabel", "epilogueLabel", "forewordLabel", "afterwordLabel"}},
      {"WritingCompanionPreferences", writing_companion_preferences_field_from_key, sorvel_json_record(json::Exact<WritingCompanionPreferences>{}),
       json::skip_other_key<&writing_companion_preferences_field_from_key, 13>, {"character", "dragonColour", "unicornColour", "bookwormColour", "penguinColour", "catColour", "enabled", "words", "allowed", "mode", "scarf", "sound", "pickups"}},
      {"CompanionPickup", companion_pickup_field_from_key, sorvel_json_record(json::Exact<CompanionPickup>{}),
       json::skip_other_key<&companion_pickup_field_from_key, 9>, {"character", "chapterId", "nodeId", "item", "offset", "before", "after", "runs", "widthEm"}},
      {"ExportSettings", export_settings_field_from_key, sorvel_json_record(json::Exact<ExportSettings>{}),
       json::skip_other_key<&export_settings_field_from_key, 5>, {"includeListeningCuesInPrint", "includeListeningCuesInEbook", "emojiAppearance", "epub", "print"}},
      {"PrintExportSettings", print_export_settings_field_from_key, sorvel_json_record(json::Exact<PrintExportSettings>{}),
       json::skip_other_key<&print_export_settings_field_from_key, 22>, {"pageSettings", "includePageNumbers", "pageNumberPosition", "includeRunningHeaders", "includeTableOfContents", "runningHeaderContent", "runningHeaderLeft", "runningHeaderRight", "runningHeaderLeftText", "runningHeaderRightText", "runningHeaderLeftAlign", "runningHeaderRightAlign", "rectoChapterStart", "bleed", "trimSizeName", "paper", "channel", "binding", "chapterOrnamentDisabled", "artworkLayers", "flipbookAnimation", "pageObjects"}},
      {"EpubExportSettings", epub_export_settings_field_from_key, sorvel_json_record(json::Exact<EpubExportSettings>{}),
       json::skip_other_key<&epub_export_settings_field_from_key, 7>, {"includeTableOfContents", "coverImageAssetId", "chapterOrnamentDisabled", "seriesName", "seriesIndex", "targets", "arc"}},
      {"PageSettings", page_settings_field_from_key, sorvel_json_record(json::Exact<PageSettings>{}),
       json::skip_other_key<&page_settings_field_from_key, 6>, {"trimWidthIn", "trimHeightIn", "marginTopIn", "marginBottomIn", "marginInsideIn", "marginOutsideIn"}},
      {"PrintArtworkLayer", print_artwork_layer_field_from_key, sorvel_json_record(json::Exact<PrintArtworkLayer>{}),
       json::skip_other_key<&print_artwork_layer_field_from_key, 23>, {"id", "name", "layerType", "layoutType", "imageAssetId", "anchor", "fit", "positionX", "positionY", "scale", "rotation", "opacity", "flipHorizontal", "flipVertical", "customFrame", "adjustments", "overlay", "borderPreset", "borderSize", "textSafeFrame", "scope", "mirrorOnFacingPages", "applyToBlankPages"}},
      {"PrintArtworkScope", print_artwork_scope_field_from_key, sorvel_json_record(json::Exact<PrintArtworkScope>{}),
       json::skip_other_key<&print_artwork_scope_field_from_key, 5>, {"mode", "chapterIds", "sectionIds", "excludedSectionIds", "excludedPageRoles"}},
      {"PrintFlipbookAnimation", print_flipbook_animation_field_from_key, sorvel_json_record(json::Exact<PrintFlipbookAnimation>{}),
       json::skip_other_key<&print_flipbook_animation_field_from_key, 4>, {"preset", "placement", "hideOnChapterOpeners", "hideOnFrontAndBackMatter"}},
      {"TypographySettings", typography_settings_field_from_key, sorvel_json_record(json::Exact<TypographySettings>{}),
       json::skip_other_key<&typography_settings_field_from_key, 10>, {"bodyFontFamily", "headingFontFamily", "baseFontSizePt", "lineHeightMultiplier", "paragraphSpacingEm", "firstLineIndentEm", "dropFirstLineIndentAfterHeading", "bodyAlignment", "smallCapsTrackingEm", "figureStyle"}},
      {"EbookTypographyOverride", ebook_typography_override_field_from_key, sorvel_json_record(json::Exact<EbookTypographyOverride>{}),
       json::skip_other_key<&ebook_typography_override_field_from_key, 7>, {"bodyFontFamily", "headingFontFamily", "baseFontSizePt", "lineHeightMultiplier", "paragraphSpacingEm", "firstLineIndentEm", "dropFirstLineIndentAfterHeading"}},
      {"HeadingStyleRule", heading_style_rule_field_from_key, sorvel_json_record(json::Exact<HeadingStyleRule>{}),
       json::skip_other_key<&heading_style_rule_field_from_key, 10>, {"level", "fontSizePt", "fontWeight", "spacingBeforeEm", "spacingAfterEm", "uppercase", "smallCaps", "textAlign", "fontFamily", "trackingEm"}},
      {"DropCapSettings", drop_cap_settings_field_from_key, sorvel_json_record(json::Exact<DropCapSettings>{}),
       json::skip_other_key<&drop_cap_settings_field_from_key, 7>, {"enabled", "lines", "fontFamily", "fontColor", "style", "autoFitLines", "gapPt"}},
      {"PageDecoration", page_decoration_field_from_key, sorvel_json_record(json::Exact<PageDecoration>{}),
       json::skip_other_key<&page_decoration_field_from_key, 8>, {"backgroundAssetId", "backgroundOpacity", "backgroundFit", "backgroundScope", "backgroundColor", "backgroundInk", "borderStyle", "borderAssetId"}},
      {"PageFurnitureStyle", page_furniture_style_field_from_key, sorvel_json_record(json::Exact<PageFurnitureStyle>{}),
       json::skip_other_key<&page_furniture_style_field_from_key, 7>, {"showPageNumbers", "pageNumberPosition", "pageNumberFontFamily", "pageNumberNumeralSystem", "footerRule", "showRunningHeaders", "headerRule"}},
      {"BlockStyleRules", block_style_rules_field_from_key, sorvel_json_record(json::Exact<BlockStyleRules>{}),
       json::skip_other_key<&block_style_rules_field_from_key, 6>, {"version", "quote", "epigraph", "verse", "letter", "table"}},
      {"EditionRecordInput", edition_record_input_field_from_key, sorvel_json_record(json::Exact<EditionRecordInput>{}),
       json::skip_other_key<&edition_record_input_field_from_key, 6>, {"exportId", "at", "styleProfileId", "styleProfileName", "target", "engineVersion"}},
      {"Part", part_field_from_key, sorvel_json_record(json::Exact<Part>{}),
       json::skip_other_key<&part_field_from_key, 5>, {"id", "title", "displayName", "subtitle", "partNumber"}},
      {"Volume", volume_field_from_key, sorvel_json_record(json::Exact<Volume>{}),
       json::skip_other_key<&volume_field_from_key, 6>, {"id", "title", "displayName", "subtitle", "authorName", "sections"}},
      {"Chapter", chapter_field_from_key, sorvel_json_record(json::Exact<Chapter>{}),
       json::skip_other_key<&chapter_field_from_key, 32>, {"povId", "chapterDesignId", "chapterDesignOverrides", "id", "title", "displayName", "subtitle", "chapterPageNodeIds", "chapterNumber", "numbered", "headerImageAssetId", "headerImagePlacement", "headerImageWidthPct", "layout", "beginOn", "openerBackgroundAssetId", "openerBackgroundOpacity", "openerBackgroundDisabled", "openerBackgroundPlacement", "dropCapDisabled", "firstLineIndentDisabled", "ornamentOverrideId", "ornamentOverrideAssetId", "ornamentDisabled", "includedInPlatforms", "showPageNumber", "synopsis", "cardStatus", "scenePlans", "pov", "labels", "nodes"}},
      {"ScenePlan", scene_plan_field_from_key, sorvel_json_record(json::Exact<ScenePlan>{}),
       json::skip_other_key<&scene_plan_field_from_key, 7>, {"tension", "thread", "purpose", "title", "synopsis", "pov", "status"}},
      {"Heading", heading_field_from_key, sorvel_json_record(json::Exact<Heading>{}),
       json::skip_other_key<&heading_field_from_key, 7>, {"id", "level", "text", "runs", "spaceBeforeEm", "spaceAfterEm", "textAlign"}},
      {"Paragraph", paragraph_field_from_key, sorvel_json_record(json::Exact<Paragraph>{}),
       json::skip_other_key<&paragraph_field_from_key, 8>, {"proLayout", "textDirection", "id", "runs", "alignment", "spaceBeforeEm", "spaceAfterEm", "lineHeightMultiplier"}},
      {"TextRun", text_run_field_from_key, sorvel_json_record(json::Exact<TextRun>{}),
       json::skip_other_key<&text_run_field_from_key, 22>, {"proStyle", "fontFamily", "text", "bold", "italic", "underline", "strikethrough", "smallCaps", "superscript", "subscript", "code", "href", "footnoteRef", "internalLinkTarget", "endnoteRef", "citationRef", "indexRef", "worldRef", "worldLinkSuppressed", "sizeEm", "sizePt", "color"}},
      {"ImageNode", image_node_field_from_key, sorvel_json_record(json::Exact<ImageNode>{}),
       json::skip_other_key<&image_node_field_from_key, 16>, {"id", "assetId", "altText", "placementHint", "caption", "captionStyle", "displayStyle", "borderStyle", "widthPct", "align", "wrap", "wrapXPercent", "wrapGapEm", "wrapDepthLines", "spaceBeforeEm", "spaceAfterEm"}},
      {"MapNode", map_node_field_from_key, sorvel_json_record(json::Exact<MapNode>{}),
       json::skip_other_key<&map_node_field_from_key, 19>, {"worldMapSource", "purpose", "id", "assetId", "layout", "fit", "scale", "offsetXPct", "offsetYPct", "rotation", "fullBleed", "splitPct", "beginOn", "backgroundColor", "caption", "captionStyle", "altText", "blankReverse", "showGutterGuide"}},
      {"SceneBreak", scene_break_field_from_key, sorvel_json_record(json::Exact<SceneBreak>{}),
       json::skip_other_key<&scene_break_field_from_key, 5>, {"id", "styleVariant", "ornamentAssetId", "spaceBeforeEm", "spaceAfterEm"}},
      {"VerseBlock", verse_block_field_from_key, sorvel_json_record(json::Exact<VerseBlock>{}),
       json::skip_other_key<&verse_block_field_from_key, 5>, {"id", "lines", "attribution", "alignment", "lineHeightMultiplier"}},
      {"SongBlock", song_block_field_from_key, sorvel_json_record(json::Exact<SongBlock>{}),
       json::skip_other_key<&song_block_field_from_key, 6>, {"id", "title", "lines", "attribution", "lineHeightMultiplier", "compact"}},
      {"EndnoteNode", endnote_node_field_from_key, sorvel_json_record(json::Exact<EndnoteNode>{}),
       json::skip_other_key<&endnote_node_field_from_key, 5>, {"id", "marker", "content", "runs", "placement"}},
      {"LetterBlock", letter_block_field_from_key, sorvel_json_record(json::Exact<LetterBlock>{}),
       json::skip_other_key<&letter_block_field_from_key, 19>, {"salutation", "proTypeParts", "letterhead", "postmark", "signatureAssetId", "envelope", "cc", "attachments", "thread", "identityId", "presentation", "id", "letterType", "from", "to", "date", "subject", "runs", "signOff"}},
      {"ProTypeRule", pro_type_rule_field_from_key, sorvel_json_record(json::Exact<ProTypeRule>{}),
       json::skip_other_key<&pro_type_rule_field_from_key, 9>, {"name", "fontFamily", "sizePt", "firstLineIndentEm", "spaceBeforeEm", "spaceAfterEm", "lineHeightMultiplier", "keepTogether", "keepWithNext"}},
      {"StoryFigure", story_figure_field_from_key, sorvel_json_record(json::Exact<StoryFigure>{}),
       json::skip_other_key<&story_figure_field_from_key, 6>, {"id", "assetId", "altText", "caption", "date", "annotation"}},
      {"TextConversation", text_conversation_field_from_key, sorvel_json_record(json::Exact<TextConversation>{}),
       json::skip_other_key<&text_conversation_field_from_key, 9>, {"identityId", "presentation", "id", "messages", "style", "protagonistBubbleColor", "otherBubbleColor", "edge", "bubbleFill"}},
      {"TextMessage", text_message_field_from_key, sorvel_json_record(json::Exact<TextMessage>{}),
       json::skip_other_key<&text_message_field_from_key, 13>, {"proTypeParts", "timestamp", "dateLabel", "status", "replyTo", "reactions", "imageAssetId", "altText", "identityId", "avatarAssetId", "sender", "text", "isProtagonist"}},
      {"WrittenNote", written_note_field_from_key, sorvel_json_record(json::Exact<WrittenNote>{}),
       json::skip_other_key<&written_note_field_from_key, 11>, {"date", "location", "journalTitle", "figures", "annotations", "identityId", "presentation", "id", "runs", "author", "noteStyle"}},
      {"DiaryEntryBlock", diary_entry_block_field_from_key, sorvel_json_record(json::Exact<DiaryEntryBlock>{}),
       json::skip_other_key<&diary_entry_block_field_from_key, 12>, {"author", "location", "journalTitle", "paperStyle", "figures", "annotations", "identityId", "presentation", "id", "date", "runs", "mood"}},
      {"SocialPostBlock", social_post_block_field_from_key, sorvel_json_record(json::Exact<SocialPostBlock>{}),
       json::skip_other_key<&social_post_block_field_from_key, 20>, {"avatarAssetId", "figures", "identityId", "presentation", "id", "variant", "displayName", "handle", "timestamp", "location", "imageAssetId", "altText", "engagement", "likeCount", "commentCount", "showComments", "comments", "runs", "spaceBeforeEm", "spaceAfterEm"}},
      {"SocialPostComment", social_post_comment_field_from_key, sorvel_json_record(json::Exact<SocialPostComment>{}),
       json::skip_other_key<&social_post_comment_field_from_key, 10>, {"parentId", "likeCount", "pinned", "isAuthor", "avatarAssetId", "id", "displayName", "handle", "timestamp", "text"}},
      {"ExcerptBlock", excerpt_block_field_from_key, sorvel_json_record(json::Exact<ExcerptBlock>{}),
       json::skip_other_key<&excerpt_block_field_from_key, 4>, {"id", "runs", "sourceTitle", "sourceAuthor"}},
      {"TimelineBlock", timeline_block_field_from_key, sorvel_json_record(json::Exact<TimelineBlock>{}),
       json::skip_other_key<&timeline_block_field_from_key, 6>, {"title", "layout", "identityId", "presentation", "id", "entries"}},
      {"TimelineEntry", timeline_entry_field_from_key, sorvel_json_record(json::Exact<TimelineEntry>{}),
       json::skip_other_key<&timeline_entry_field_from_key, 7>, {"title", "lane", "imageAssetId", "altText", "caption", "date", "text"}},
      {"NewsArticleBlock", news_article_block_field_from_key, sorvel_json_record(json::Exact<NewsArticleBlock>{}),
       json::skip_other_key<&news_article_block_field_from_key, 13>, {"publication", "issue", "editionStyle", "imageAssetId", "imageCaption", "altText", "identityId", "presentation", "id", "headline", "byline", "dateline", "runs"}},
      {"StoryDocumentBlock", story_document_block_field_from_key, sorvel_json_record(json::Exact<StoryDocumentBlock>{}),
       json::skip_other_key<&story_document_block_field_from_key, 20>, {"id", "variant", "runs", "title", "subtitle", "agency", "reference", "classification", "artifactType", "calloutType", "fields", "figures", "entries", "prompts", "answerLines", "redactedRanges", "identityId", "presentation", "spaceBeforeEm", "spaceAfterEm"}},
      {"StoryDocumentEntry", story_document_entry_field_from_key, sorvel_json_record(json::Exact<StoryDocumentEntry>{}),
       json::skip_other_key<&story_document_entry_field_from_key, 5>, {"id", "speaker", "timestamp", "text", "direction"}},
      {"LetterThreadEntry", letter_thread_entry_field_from_key, sorvel_json_record(json::Exact<LetterThreadEntry>{}),
       json::skip_other_key<&letter_thread_entry_field_from_key, 6>, {"id", "from", "to", "date", "subject", "text"}},
      {"FrontMatterBlock", front_matter_block_field_from_key, sorvel_json_record(json::Exact<FrontMatterBlock>{}),
       json::skip_other_key<&front_matter_block_field_from_key, 11>, {"id", "role", "title", "showHeading", "displayName", "layout", "includedInPlatforms", "showPageNumber", "firstLineIndentDisabled", "beginOn", "nodes"}},
      {"BackMatterBlock", back_matter_block_field_from_key, sorvel_json_record(json::Exact<BackMatterBlock>{}),
       json::skip_other_key<&back_matter_block_field_from_key, 12>, {"id", "role", "title", "showHeading", "displayName", "layout", "includedInPlatforms", "showPageNumber", "firstLineIndentDisabled", "beginOn", "sharedBlockId", "nodes"}},
      {"ParagraphLayout", paragraph_layout_field_from_key, sorvel_json_record(json::Exact<ParagraphLayout>{}),
       json::skip_other_key<&paragraph_layout_field_from_key, 4>, {"type", "dropCapLines", "firstLineIndentEm", "styleName"}},
      {"StoryBlockPresentation", story_block_presentation_field_from_key, sorvel_json_record(json::Exact<StoryBlockPresentation>{}),
       json::skip_other_key<&story_block_presentation_field_from_key, 5>, {"collection", "ink", "paper", "accent", "typeface"}},
      {"PrintPageObject::Text", print_page_text_field_from_key, sorvel_json_record(json::Exact<PrintPageObject::Text>{}),
       json::skip_other_key<&print_page_text_field_from_key, 14>, {"id", "page", "anchor", "readingSection", "readingAfter", "runs", "sizePt", "paddingPt", "wrap", "locked", "x", "y", "width", "height"}},
      {"PrintPageObject::Image", print_page_image_field_from_key, sorvel_json_record(json::Exact<PrintPageObject::Image>{}),
       json::skip_other_key<&print_page_image_field_from_key, 9>, {"id", "page", "anchor", "assetId", "x", "y", "width", "height", "behind"}},
      {"PrintPageObject::Source", print_page_source_field_from_key, sorvel_json_record(json::Exact<PrintPageObject::Source>{}),
       json::skip_other_key<&print_page_source_field_from_key, 8>, {"id", "page", "anchor", "x", "y", "scaleX", "scaleY", "layer"}},
  };
  // The rows are checked alike from here on, so a new skipping record needs no code of its own,
  // just a row with its lookup, its count and its keys.
  for (const auto& t : tables) {
    // If the list and the record differ in length, the numbers checked below would mean different
    // things in each, so the test ends here instead of reporting a run of misleading mismatches.
    ASSERT_EQ(t.reader->count, t.keys.size()) << t.record;
    // Function pointers are compared, not behaviour. A record registered with the right lookup but
    // another count would hold a different instantiation and fail here, even if the two answered
    // alike for the keys tried below.
    EXPECT_EQ(json::field_identifier_of(*t.reader), t.registered) << t.record << " is read without its table";
    // The expected number is again the key's place in the list. For Moon the key offsetDays must
    // give 2; the message names the key, as the record may have dozens.
    for (std::size_t i = 0; i < t.keys.size(); ++i) EXPECT_EQ(t.lookup(t.keys[i]), i) << t.keys[i];
    for (const std::string& key : near_misses(t.keys)) {
      // The direct lookup must give exactly the number of keys. For Moon, "Name" gives 4, one past
      // includeInChronology at 3. A smaller number would be taken for a field.
      EXPECT_EQ(t.lookup(key), t.keys.size()) << t.record << " [" << key << "]";
      // The same key through the adapter must succeed and give kNoField. Success matters as much
      // as the value, because an error at this point would end the read of the record instead of
      // passing over one member.
      EXPECT_EQ(t.registered(key).value(), json::kNoField) << t.record << " [" << key << "]";
    }
  }
  // WorldCalendar has nine keys, numbered 0 to 8, so 9 stands for no field. The literal numbers in
  // this part are written by hand and must be raised when a field is added to the table concerned.
  EXPECT_EQ(world_calendar_field_from_key("Name"), 9u);
  // The C++ member is called day_names, but the stored key is dayNames. The member's spelling must
  // not be accepted as a second name for it.
  EXPECT_EQ(world_calendar_field_from_key("day_names"), 9u);
  // Only the case of the last letter differs from findingId. The misses made by near_misses change
  // the case of the first letter, so they do not reach this one.
  EXPECT_EQ(world_assistance_decision_field_from_key("findingID"), 8u);
  // The beginning of metadataCollectionText, which is the table's last key. A lookup that was
  // content with a common beginning would return 16 here instead of 17.
  EXPECT_EQ(library_index_entry_field_from_key("metadataCollection"), 17u);
  EXPECT_EQ(library_index_entry_field_from_key("metadataItem"), 17u);
  // A stored thread's own keys name nothing in an imported comment.
  EXPECT_EQ(imported_comment_field_from_key("id"), 7u);
  // The number 7 is the count of the comment's keys, sectionId to messages. These keys do reach
  // the lookup when a fuller record is read as an imported comment, and their values are then
  // dropped without an error.
  EXPECT_EQ(imported_comment_field_from_key("createdAt"), 7u);
  // StyleProfile has the longest list of these rows, with 40 keys numbered 0 to 39. Both tries
  // differ from a real key in spelling alone: the capital in Name, and underscores where
  // chapterStartNewPage has capitals.
  EXPECT_EQ(style_profile_field_from_key("Name"), 40u);
  EXPECT_EQ(style_profile_field_from_key("chapter_start_new_page"), 40u);
  // Look-alike keys name nothing in a table that lacks them.
  const struct {
    // The lookups run while the array is being filled, so a row holds two plain numbers. Many of
    // the keys are real ones from a neighbouring record: figureStyle belongs to TypographySettings
    // but not to the ebook override, sharedBlockId to back matter but not to front matter, and
    // noteStyle and mood are tried on each other's record. Giving one of these tables such a key
    // later on turns its row here into a failure.
    std::size_t got, expected;
  } others[] = {
      {book_field_from_key("Id"), 23},
      {book_field_from_key("restartChapterNumbersEach"), 23},
      {book_metadata_field_from_key("ISBN"), 24},
      {print_export_settings_field_from_key("runningHeaderLef"), 22},
      {print_export_settings_field_from_key("showRunningHeaders"), 22},
      {page_furniture_style_field_from_key("includeRunningHeaders"), 7},
      {ebook_typography_override_field_from_key("figureStyle"), 7},
      {writing_companion_preferences_field_from_key("catColor"), 13},
      {edition_record_input_field_from_key("contentHash"), 6},
      {edition_record_input_field_from_key("sections"), 6},
      {chapter_field_from_key("Id"), 32},
      {chapter_field_from_key("openerBackground"), 32},
      {image_node_field_from_key("alignment"), 16},
      {paragraph_field_from_key("align"), 8},
      {verse_block_field_from_key("align"), 5},
      {image_node_field_from_key("wrapXPct"), 16},
      {text_run_field_from_key("id"), 22},
      {scene_plan_field_from_key("id"), 7},
      {pro_type_rule_field_from_key("id"), 9},
      {text_message_field_from_key("protypeParts"), 13},
      {text_message_field_from_key("id"), 13},
      {front_matter_block_field_from_key("sharedBlockId"), 11},
      {front_matter_block_field_from_key("firstLineIndentDisable"), 11},
      {print_page_text_field_from_key("X"), 14},
      {print_page_text_field_from_key("xy"), 14},
      {print_page_source_field_from_key("width"), 8},
      {social_post_block_field_from_key("comment"), 20},
      {social_post_comment_field_from_key("comments"), 10},
      {news_article_block_field_from_key("caption"), 13},
      {timeline_entry_field_from_key("id"), 7},
      {diary_entry_block_field_from_key("noteStyle"), 12},
      {written_note_field_from_key("mood"), 11},
      {paragraph_layout_field_from_key("kind"), 4},
      {paragraph_layout_field_from_key("Type"), 4},
      {text_conversation_field_from_key("kind"), 9},
      {letter_thread_entry_field_from_key("To"), 6},
      {story_block_presentation_field_from_key("typeFace"), 5},
      {story_block_presentation_field_from_key("Ink"), 5},
  };
  // A failure prints the two numbers without the key. The expected number is the key count of the
  // table, which narrows the search to the rows that carry it.
  for (const auto& o : others) EXPECT_EQ(o.got, o.expected);
}

// The two enumerations of the book's settings taken out of a parsed value: the word first, then
// the value beside it, through the one reader each that every parsed-value read goes through.
TEST(VariantLookups, ExportTargetAndCompanionFromParsedValues) {
  // Compares addresses, so it shows that the enumeration's description leads to this very
  // function. The direct calls below then also speak for the reads that start from the
  // description.
  EXPECT_EQ(json::variant_value_reader_of(*sorvel_json_enum(json::Exact<EpubTarget>{})), &epub_target_from_value);
  EXPECT_EQ(json::variant_value_reader_of(*sorvel_json_enum(json::Exact<CompanionCharacter>{})),
            &companion_character_from_value);
  // A default-constructed Value is JSON null. The second argument of the readers is a pointer,
  // which keeps two cases apart: no value at all, as with a bare word, and a value that is present
  // and null.
  const json::Value null_value, one(1);
  // A null pointer stands for the bare word. The result is the variant's number in the order the
  // refusals list them, so kindle is 0 and generic is 3.
  EXPECT_EQ(epub_target_from_value("kindle", nullptr).value(), 0u);
  // The form {"generic":null} arrives as the word with a pointer to a null value, and is as good
  // as the bare word.
  EXPECT_EQ(epub_target_from_value("generic", &null_value).value(), 3u);
  // The variants carry no data, so anything but null beside the word is a type error. The word
  // itself is known here, which is why the message speaks of the value.
  EXPECT_EQ(epub_target_from_value("kindle", &one).error(), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(epub_target_from_value("Kindle", &one).error(),
            "unknown variant `Kindle`, expected one of `kindle`, `apple`, `kobo`, `generic`");
  // The second enumeration follows the same rules with six words, goose at 0 to cat at 5. The
  // empty word is refused as an unknown variant and does not fall back to the first one.
  EXPECT_EQ(companion_character_from_value("goose", nullptr).value(), 0u);
  EXPECT_EQ(companion_character_from_value("cat", &null_value).value(), 5u);
  EXPECT_EQ(companion_character_from_value("", nullptr).error(),
            "unknown variant ``, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, `penguin`, `cat`");
  // Both spellings may stand in one list, a plain word next to a one-key object. value_error gives
  // an empty string when the record reads, so an empty string is the expected result.
  EXPECT_EQ(testing::value_error<EpubExportSettings>(R"({"includeTableOfContents":true,"targets":["kobo",{"apple":null}]})"), "");
  // The error from inside the list comes out unchanged, without the path to the element, and fails
  // the whole record.
  EXPECT_EQ(testing::value_error<EpubExportSettings>(R"({"includeTableOfContents":true,"targets":[{"kindle":1}]})"),
            "invalid type: integer `1`, expected unit");
}

// The tag of a tagged choice read from a parsed value goes through the choice's one tag reader: a
// string naming the variant exactly; the variant's number is the wrong type here.
TEST(TagReaders, ParsedValuesTakeTheirTagsThroughTheChoicesReader) {
  using TagReader = json::TagFromValue;
  // A row pairs a tagged choice with the function that must read its tag. Only the link is checked
  // through the table; what the functions accept is tried one by one below it.
  const struct {
    const json::TaggedInfo* choice;
    TagReader reader;
  } readers[] = {
      {sorvel_json_tagged(json::Exact<Geometry>{}), geometry_type_from_value},
      {sorvel_json_tagged(json::Exact<KnowledgeBasis>{}), knowledge_basis_kind_from_value},
      {sorvel_json_tagged(json::Exact<ReviewFactChange>{}), review_fact_change_kind_from_value},
      {sorvel_json_tagged(json::Exact<PrintPageObject>{}), print_page_object_kind_from_value},
      {sorvel_json_tagged(json::Exact<Section>{}), section_kind_from_value},
      {sorvel_json_tagged(json::Exact<ContentNode>{}), content_node_kind_from_value},
  };
  // Equality of pointers again: a choice with a private copy of its tag reader would fail, even if
  // that copy gave the same answers.
  for (const auto& r : readers) EXPECT_EQ(json::tag_reader_of(*r.choice), r.reader) << r.choice->name;
  EXPECT_EQ(geometry_type_from_value(json::Value("point")).value(), 2u);
  // The case has to match exactly; the refusal quotes the tag as it was given and lists the three
  // accepted words.
  EXPECT_EQ(geometry_type_from_value(json::Value("Point")).error(),
            "unknown variant `Point`, expected one of `polygon`, `line`, `point`");
  // The integer 2 would be the number of point, yet it is refused by its type before any variant
  // is looked for.
  EXPECT_EQ(geometry_type_from_value(json::Value(2)).error(),
            "invalid type: integer `2`, expected variant identifier");
  // Part is written with a capital and chapter without one. The names are matched as they are, so
  // a rule that lowered or raised the case of tags would break one of these two lines.
  EXPECT_EQ(section_kind_from_value(json::Value("Part")).value(), 3u);
  EXPECT_EQ(section_kind_from_value(json::Value("chapter")).value(), 1u);
  // Content nodes and page objects get one sample each, which ties a word to its number: paragraph
  // is 3, and source comes third among the page objects, so it is 2.
  EXPECT_EQ(content_node_kind_from_value(json::Value("paragraph")).value(), 3u);
  EXPECT_EQ(print_page_object_kind_from_value(json::Value("source")).value(), 2u);
  // A tag that is present but null is a wrong type and not a missing field. Compare the empty
  // array at the end of this test, where the tag is absent.
  EXPECT_EQ(knowledge_basis_kind_from_value(json::Value()).error(),
            "invalid type: null, expected variant identifier");
  // The whole record gives the same message as the tag reader alone. The point beside the bad tag
  // is well formed, so the tag must be the cause.
  EXPECT_EQ(testing::value_error<Geometry>(R"({"type":"Point","point":[1,2]})"),
            "unknown variant `Point`, expected one of `polygon`, `line`, `point`");
  // An array is accepted as a positional form with the tag in front. With no elements there is no
  // tag to read, so the complaint is about the missing field and not about the array.
  EXPECT_EQ(testing::value_error<KnowledgeBasis>("[]"), "missing field `kind`");
}

// What the tables do to whole records on every road: skipped keys go with their values, refused
// ones end the read, and the positional forms of the two receipts tell their lengths apart.
TEST(KeyTables, RecordsReadAsTheirTablesSay) {
  using testing::value_error;
  // An unknown key takes its whole value with it, however deeply nested, and the reader must go on
  // at the right place to find name after it. The 7 would not do as a day name, but it stands
  // under a key that names no field and is never looked at.
  EXPECT_EQ(value_error<WorldCalendar>(R"({"Name":{"a":[1,{"b":null}]},"name":"Reckoning","day_names":[7]})"),
            "");
  // Name and name are different keys. Were the case ignored, the record would either keep "x" or
  // complain about a repeated field.
  EXPECT_EQ(testing::value_read<WorldCalendar>(R"({"Name":"x","name":"Reckoning","day_names":["Mo"]})").name,
            "Reckoning");
  // The value is a valid list of names this time, so an empty result can only come from the key
  // being skipped. It also shows that the record reads with name alone, the other fields taking
  // their defaults.
  EXPECT_TRUE(testing::value_read<WorldCalendar>(R"({"name":"R","day_names":["Mo"]})").day_names.empty());
  // The text is left without its closing brace on purpose, so that the check below can close it
  // directly or add one more member first.
  const std::string edition =
      R"({"variantId":"p:large-print","baseProfileId":"p","kind":"large-print","name":"L","isbn":null,)"
      R"("meetsStandard":true)";
  // Adds a member with an empty key and an object as its value. The two records must be equal, so
  // the skipped member leaves no trace in any field that the comparison looks at.
  EXPECT_EQ(testing::value_read<DerivedEditionRecord>(edition + R"(,"":{"x":[]}})"),
            testing::value_read<DerivedEditionRecord>(edition + "}"));
  // The four required keys are there with proper values, which leaves createdAt as the only
  // possible cause of the refusal.
  EXPECT_EQ(value_error<ExperimentalBranch>(
                R"({"id":"b","name":"B","baseBookId":"k","baseWorldId":"w","createdAt":"t"})"),
            "unknown field `createdAt`, expected one of `id`, `name`, `baseBookId`, `baseWorldId`");
  // An array is read by position, and two elements are too few for seven fields. Both this type
  // and the next one appear as "struct Receipt" in their messages, so the number of elements is
  // what tells them apart.
  EXPECT_EQ(value_error<markdown_import::Receipt>(R"([1,"r"])"),
            "invalid length 2, expected struct Receipt with 7 elements");
  // Here the first position is the history folder's name and not the version, as history leads the
  // key list of this receipt. Twelve elements are expected, one for each key in its table.
  EXPECT_EQ(value_error<Receipt>(R"([".world-entry-merges",1])"),
            "invalid length 2, expected struct Receipt with 12 elements");
  // An empty key gets no special treatment in a refusing table. In a skipping table the same
  // member would have been dropped, as the edition record above shows.
  EXPECT_EQ(value_error<SavedFile>(R"({"owner":"world","path":"p","before":"a","after":"b","":1})"),
            "unknown field ``, expected one of `owner`, `path`, `before`, `after`");
}

// The variant lookups of the studio map's enumerations, and the value readers through them.
TEST(VariantLookups, StudioMapEnumerationsByName) {
  // With one argument the lookup judges a bare word and returns the enumerator itself. With a
  // second argument it judges the value beside the word as well, which must be null.
  EXPECT_EQ(map_kind_from_name("dwelling").value(), MapKind::dwelling);
  EXPECT_EQ(map_theme_from_name("minimal", json::Value()).value(), MapTheme::minimal);
  // The stored word has a hyphen where the C++ enumerator has an underscore, since an identifier
  // cannot hold a hyphen. The refusals below show that the underscore form is not accepted as a
  // word.
  EXPECT_EQ(map_font_from_name("space-grotesk").value(), MapFont::space_grotesk);
  EXPECT_EQ(map_floor_kind_from_name("basement").value(), MapFloorKind::basement);
  EXPECT_EQ(recipe_size_from_name("large").value(), RecipeSize::large);
  // The object form {"small":null} comes down to this call: the key as the word and null as the
  // value beside it.
  EXPECT_EQ(recipe_size_from_name("small", json::Value()).value(), RecipeSize::small);
  EXPECT_EQ(recipe_water_from_name("island").value(), RecipeWater::island);
  // Every reader of a recipe's water, word or one-key object, matches its name with that lookup.
  ASSERT_NE(json::variant_identifier_of(sorvel_json_enum_info_RecipeWater), nullptr);
  // The identifier gives a number and not an enumerator, here 2 for inland after coast and island.
  // The assertion above it is needed because the pointer is called.
  EXPECT_EQ(json::variant_identifier_of(sorvel_json_enum_info_RecipeWater)("inland").value(), 2u);
  EXPECT_EQ(testing::value_error<RecipeWater>(R"({"inland":null})"), "");
  // The same word has different numbers in different tables: settlement is 8 among the feature
  // kinds and 0 among the place kinds. A number therefore means something only together with the
  // lookup it came from.
  EXPECT_EQ(feature_kind_variant_from_name("settlement").value(), 8u);
  EXPECT_EQ(map_place_kind_variant_from_name("settlement").value(), 0u);
  EXPECT_EQ(world_property_type_variant_from_name("entity").value(), 4u);
  // Strings are stored, not references, because the errors come from temporary results that are
  // gone once the array is filled. In the row that passes Lora with the value 1, both parts are
  // wrong and the word wins; its message is cut to 24 characters, which is the length of "unknown
  // variant `Lora`, " with the final blank, so the list of fonts is not repeated.
  const struct {
    std::string got;
    std::string expected;
  } refusals[] = {
      {map_kind_from_name("Realm").error(),
       "unknown variant `Realm`, expected one of `realm`, `city`, `village`, `dungeon`, `cave`, `glade`, "
       "`dwelling`"},
      {map_theme_from_name("").error(),
       "unknown variant ``, expected one of `vellum`, `northern`, `gothic`, `folklore`, `imperial`, "
       "`modern`, "
       "`futuristic`, `blueprint`, `minimal`"},
      {map_font_from_name("space_grotesk").error(),
       "unknown variant `space_grotesk`, expected one of `newsreader`, `lora`, `cormorant`, `fraunces`, "
       "`manrope`, `space-grotesk`, `spline-sans-mono`"},
      {recipe_water_from_name("Island").error(),
       "unknown variant `Island`, expected one of `coast`, `island`, `inland`"},
      {map_floor_kind_from_name("cellar ").error(),
       "unknown variant `cellar `, expected one of `ground`, `upper`, `cellar`, `basement`"},
      {world_property_type_variant_from_name("Text").error(),
       "unknown variant `Text`, expected one of `text`, `number`, `date`, `select`, `entity`"},
      // The name is judged first, then the value beside it.
      {map_kind_from_name("city", json::Value(1)).error(), "invalid type: integer `1`, expected unit"},
      {map_font_from_name("Lora", json::Value(1)).error().substr(0, 24), "unknown variant `Lora`, "},
      {map_floor_kind_from_name("upper", json::Value("x")).error(),
       "invalid type: string \"x\", expected unit"},
      {recipe_size_from_name("Medium").error(),
       "unknown variant `Medium`, expected one of `small`, `medium`, `large`"},
      {recipe_size_from_name("large", json::Value(1)).error(), "invalid type: integer `1`, expected unit"},
  };
  // A failure shows both strings in full, and the quoted word in them is enough to find the row.
  for (const auto& r : refusals) EXPECT_EQ(r.got, r.expected);

  // The value readers give what they gave before: a word or a one-key object holding null.
  auto read = [](auto reader, std::string_view text) {
    // The text must be valid JSON, because value() is taken without a check. These samples are
    // about the shape of a value and not about its syntax.
    json::Value value = json::parse(text).value();
    // The value is handed over by move, as these readers take it as their own. It must not be used
    // after this line.
    auto v = reader(std::move(value));
    return v ? std::string() : v.error();
  };
  // An object with one key and null beside it counts as the word itself, so the read succeeds and
  // the lambda returns an empty string.
  EXPECT_EQ(read(deserialize_map_kind_value, R"({"glade":null})"), "");
  // With no key there is no word to judge, so the complaint is about the shape of the object. An
  // object with two keys gets the same message, even when both words are known and both values are
  // null, as the next check shows.
  EXPECT_EQ(read(deserialize_map_theme_value, "{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(read(deserialize_map_font_value, R"({"lora":null,"manrope":null})"),
            "invalid value: map, expected map with a single key");
  // Null in place of the whole value is a type error, while null beside a word is the accepted
  // form. The difference is where the null stands.
  EXPECT_EQ(read(deserialize_map_floor_kind_value, "null"), "invalid type: null, expected string or map");
  // Zero is not taken for null or for nothing: it is an integer, and the message says so.
  EXPECT_EQ(read(deserialize_map_kind_value, R"({"city":0})"), "invalid type: integer `0`, expected unit");
  EXPECT_EQ(read(deserialize_recipe_size_value, R"({"large":null})"), "");
  EXPECT_EQ(read(deserialize_recipe_size_value, R"({"large":1})"), "invalid type: integer `1`, expected unit");
  // The recipe's size is read under the same three rules as the map's own enumerations: null
  // beside the word passes, any other value there is refused, and an object without a key is
  // refused by its shape.
  EXPECT_EQ(read(deserialize_recipe_size_value, "{}"), "invalid value: map, expected map with a single key");
  // A custom style's fonts from a borrowed value go through the font's reader too.
  EXPECT_EQ(testing::value_error<MapCustomStyle>(
                R"({"name":"n","font":{"lora":1},"titleFont":"lora","colors":{"paper":"","land":"","ink":"",)"
                R"("muted":"","water":"","waterLine":"","forest":"","roof":"","accent":""}})"),
            "invalid type: integer `1`, expected unit");
}

}  // namespace
}  // namespace sorvel::model
