// Every small feature record, kept in tests/fixtures/records/<family>/ in its stored (pretty) form, reads
// by both paths and writes back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "model/bible/companion.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"
#include "model/feature/library/cloud_records.hpp"
#include "model/feature/publishing/export_reports.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/feature/writing/editorial.hpp"
#include "model/feature/writing/writing_stats.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "model/ledger/ledger.hpp"
#include "model/reading/reading.hpp"
#include "model/story/story.hpp"
#include "model/style/feature_records.hpp"
#include "model/world/boards/board.hpp"
#include "model/world/calendar/calendar.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/history.hpp"
#include "model/world/maps/map.hpp"
#include "model/world/maps/map_feature.hpp"
#include "model/world/maps/map_story.hpp"
#include "model/world/maps/story_atlas.hpp"
#include "model/world/reader_selection.hpp"
#include "model/world/world.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

// "" when the text reads from text and from its parsed value alike and writes back unchanged.
template <class T>
std::string round_trip(const std::string& text) {
  // The typed reader runs on the raw text first; the same text then goes through json::parse and
  // the value reader. Each failure returns at once with a prefix for its step (`text: `, `parse: `
  // or `value: `), so the test output shows which of the two paths broke.
  auto from_text = json::read_text<T>(text);
  if (!from_text) return "text: " + from_text.error();
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto from_value = json::read_value<T>(*value);
  if (!from_value) return "value: " + from_value.error();
  // T needs nothing beyond == for this check. It has to come before the write because only
  // from_text is written out: once the two records are equal by T's own comparison, one written
  // form answers for both paths.
  if (!(*from_value == *from_text)) return "the two paths read different records";
  const std::string written = json::write_pretty(*from_text);
  // The comparison covers the whole string, so indentation, member order, the spelling of numbers
  // and a final line break all count. The message carries the full written text, which makes the
  // differing place easy to find by setting it beside the fixture.
  if (written != text) return "written back as:\n" + written;
  return "";
}

// A side file kept as a generic document (members sorted by name) writes back byte for byte.
std::string document_round_trip(const std::string& text) {
  // No record type takes part, so there is a single path: parse to a generic value and write that
  // value again. A fixture whose members stood in another order would come back sorted and fail,
  // even though it means the same.
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  const std::string written = json::write_pretty(*value);
  return written == text ? "" : "written back as:\n" + written;
}

struct Fixture {
  // Path below the records folder, family first and without its extension: `maps/MapScene` is
  // opened as maps/MapScene.json. The same string labels the failures of the row.
  const char* file;
  // A plain function pointer lets instantiations of round_trip for unrelated types sit in one
  // array beside document_round_trip. An empty result means success; any other text is the
  // explanation to print.
  std::string (*check)(const std::string&);
};

TEST(RecordFixtures, EveryRecordRoundTripsByteForByte) {
  // A row ties a stored file to the type that must read it. That type needs a text reader, a value
  // reader, equality and a pretty writer, or its round_trip does not compile. It may also be a
  // template or a container: DecidedValue has one row for a number and one for a cost, and
  // SharedBlocks is read as a vector. A new record takes both a row and a file.
  const Fixture fixtures[] = {
      {"publishing/DecidedValue.number", round_trip<DecidedValue<double>>},
      {"publishing/DecidedValue.cost", round_trip<DecidedValue<PrintCostValue>>},
      {"publishing/CaseWrapAllowances", round_trip<CaseWrapAllowances>},
      {"writing/PanelRect", round_trip<PanelRect>},
      {"publishing/WeightReportEntry", round_trip<WeightReportEntry>},
      {"writing/StyleSheetFile", round_trip<StyleSheetFile>},
      {"writing/CommentsFile", round_trip<CommentsFile>},
      {"writing/Panels", round_trip<Panels>},
      {"writing/FocusDesk", round_trip<FocusDesk>},
      {"writing/ChapterPlace", round_trip<ChapterPlace>},
      {"writing/DraftTransaction", round_trip<DraftTransaction>},
      {"publishing/EditionLedger", round_trip<EditionLedger>},
      {"publishing/ProvenanceFile", round_trip<ProvenanceFile>},
      {"publishing/IncomingEvent", round_trip<IncomingEvent>},
      {"publishing/Challenge", round_trip<Challenge>},
      {"storage/SharedBlocks", round_trip<std::vector<SharedBlock>>},
      {"storage/SharedBlockSummary", round_trip<SharedBlockSummary>},
      {"storage/SharedSyncEntry", round_trip<SharedSyncEntry>},
      {"storage/UploadInput", round_trip<UploadInput>},
      {"storage/RestoreInput", round_trip<RestoreInput>},
      {"storage/SizeReportFile", round_trip<SizeReportFile>},
      {"storage/SizeReportCategory", round_trip<SizeReportCategory>},
      {"storage/SnapshotPolicy", round_trip<SnapshotPolicy>},
      {"storage/ArchiveGap", round_trip<ArchiveGap>},
      {"storage/ArchiveExclusion", round_trip<ArchiveExclusion>},
      {"maps/MapScene", round_trip<MapScene>},
      {"maps/MapFeatureStory", round_trip<MapFeatureStory>},
      {"maps/MapConstraint", round_trip<MapConstraint>},
      {"maps/MapScaleAnchor", round_trip<MapScaleAnchor>},
      {"reader/ReadingEdition", round_trip<ReadingEdition>},
      {"reader/AnchorPlacement", round_trip<AnchorPlacement>},
      {"writing/ContextPack", round_trip<ContextPack>},
      {"writing/planning", document_round_trip},
      {"maps/MapStoryPlate", round_trip<MapStoryPlate>},
      {"maps/MapWorldSource", round_trip<WorldMapSource>},
      {"world/CopyReference", round_trip<CopyReference>},
      {"world/BibleSourceIssue", round_trip<BibleSourceIssue>},
      {"reader/ReaderIssue", round_trip<ReaderIssue>},
      {"reader/ReaderPreflight", round_trip<ReaderPreflight>},
      {"reader/ReaderLineageSummary", round_trip<ReaderLineageSummary>},
      {"reader/ReaderTimelineSummary", round_trip<ReaderTimelineSummary>},
      {"world/IdentityRepairChange", round_trip<IdentityRepairChange>},
      {"writing/SpeechJobStatus", round_trip<SpeechJobStatus>},
      {"world_changes/Delta", round_trip<Delta>},
      {"world_changes/MarkdownImportReceipt", round_trip<markdown_import::Receipt>},
      {"world/CompanionPickup", round_trip<CompanionPickup>},
      {"world_changes/MatchFields", round_trip<std::vector<MatchField>>},
      {"publishing/ExportEvent", round_trip<ExportEvent>},
      {"publishing/ArcRecipient", round_trip<ArcRecipient>},
      {"publishing/CoverageSlot", round_trip<CoverageSlot>},
      {"reader/WorldReaderChoice", round_trip<world_reader::Choice>},
      {"world/CardSelection", round_trip<CardSelection>},
      {"world/IllustrationWire", round_trip<IllustrationWire>},
      {"world/CompanionAsset", round_trip<CompanionAsset>},
      {"publishing/ReimportDecision", round_trip<ReimportDecision>},
      {"world/StoreLink", round_trip<StoreLink>},
      {"world_changes/IndependentCopyRequest", round_trip<IndependentCopyRequest>},
      {"world_changes/SeriesTransferReview", round_trip<SeriesTransferReview>},
      {"world_changes/EntryMergeRequest", round_trip<EntryMergeRequest>},
      {"world_changes/EntryDeleteRequest", round_trip<EntryDeleteRequest>},
      {"world_changes/MarkdownImportChoice", round_trip<markdown_import::Choice>},
      {"publishing/BranchAcceptanceRequest", round_trip<BranchAcceptanceRequest>},
      {"publishing/EditionRecordInput", round_trip<EditionRecordInput>},
      {"writing/Reminder", round_trip<Reminder>},
      {"storage/SnapshotDirectory", round_trip<SnapshotDirectory>},
      {"publishing/FirstExport", round_trip<FirstExport>},
      {"writing/StyleSheetEntry", round_trip<StyleSheetEntry>},
      {"writing/NarrationSettings", round_trip<NarrationSettings>},
      {"world_changes/EntryMergeRecoveryRecord", round_trip<EntryMergeRecoveryRecord>},
      {"maps/MapStoryWire", round_trip<MapStory>},
      {"maps/MapActorPosition", round_trip<MapActorPosition>},
      {"maps/MapCreatorLayer", round_trip<MapCreatorLayer>},
      {"maps/FeatureLabel", round_trip<FeatureLabel>},
      {"maps/MapScaleCalibration", round_trip<MapScaleCalibration>},
      {"writing/Track", round_trip<Track>},
      {"world/WorldPropertyTemplate", round_trip<WorldPropertyTemplate>},
      {"world/WorldRelation", round_trip<WorldRelation>},
      {"writing/SystemLimit", round_trip<SystemLimit>},
      {"world/CalendarMonth", round_trip<CalendarMonth>},
      {"world/WorldBoardStroke", round_trip<WorldBoardStroke>},
      {"world/WorldBoardGround", round_trip<WorldBoardGround>},
      {"world/WorldReferenceModel", round_trip<WorldReferenceModel>},
      {"writing/VoiceSegment", round_trip<VoiceSegment>},
      {"writing/WritingStatsSettings", round_trip<WritingStatsSettings>},
      {"world/HistoryRecord", round_trip<HistoryRecord>},
      {"maps/StoryAtlas", round_trip<StoryAtlas>},
  };
  // The closing slash matters, because the row's name is appended directly to this string. The
  // root comes from a build definition, so the fixtures are found whatever directory the test is
  // started in.
  const std::string folder = std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/records/";
  std::size_t checked = 0;
  for (const Fixture& f : fixtures) {
    const std::string text = test_support::slurp(folder + f.file + ".json");
    // An empty text ends the whole test here, before a reader can turn it into a less telling
    // parse error. The rows after it are then not checked in that run.
    ASSERT_FALSE(text.empty()) << f.file;
    // An expectation and not an assertion, so the loop goes on after a mismatch and one run
    // reports each record whose form has changed.
    EXPECT_EQ(f.check(text), "") << f.file;
    ++checked;
  }
  // Every fixture file under the folder is one of the rows.
  std::size_t files = 0;
  // The comparison yields true or false and adds 1 or 0, so files with other extensions leave the
  // count alone. The walk goes into the family folders, where the fixtures lie.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    files += entry.path().extension() == ".json";
  // A fixture added without a row makes files larger than checked. A row entered twice tips it the
  // other way, as checked counts rows and not distinct names.
  EXPECT_EQ(files, checked);
}

}  // namespace
}  // namespace sorvel::model
