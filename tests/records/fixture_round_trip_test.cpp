// Every small feature record, kept in tests/fixtures/records/ in its stored (pretty) form, reads
// by both paths and writes back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "model/bible/companion.hpp"
#include "model/book/book.hpp"
#include "model/feature/library/cloud_records.hpp"
#include "model/feature/writing/editorial.hpp"
#include "model/feature/exchange.hpp"
#include "model/feature/publishing/export_reports.hpp"
#include "model/feature/world/world_operations.hpp"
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
#include "model/world/reader_selection.hpp"
#include "model/world/maps/story_atlas.hpp"
#include "model/world/world.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

// "" when the text reads from text and from its parsed value alike and writes back unchanged.
template <class T>
std::string round_trip(const std::string& text) {
  auto from_text = json::read_text<T>(text);
  if (!from_text) return "text: " + from_text.error();
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto from_value = json::read_value<T>(*value);
  if (!from_value) return "value: " + from_value.error();
  if (!(*from_value == *from_text)) return "the two paths read different records";
  const std::string written = json::write_pretty(*from_text);
  if (written != text) return "written back as:\n" + written;
  return "";
}

// A side file kept as a generic document (members sorted by name) writes back byte for byte.
std::string document_round_trip(const std::string& text) {
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  const std::string written = json::write_pretty(*value);
  return written == text ? "" : "written back as:\n" + written;
}

struct Fixture {
  const char* file;
  std::string (*check)(const std::string&);
};

TEST(RecordFixtures, EveryRecordRoundTripsByteForByte) {
  const Fixture fixtures[] = {
      {"DecidedNumber", round_trip<DecidedNumber>},
      {"DecidedCost", round_trip<DecidedCost>},
      {"CaseWrapAllowances", round_trip<CaseWrapAllowances>},
      {"PanelRect", round_trip<PanelRect>},
      {"WeightReportEntry", round_trip<WeightReportEntry>},
      {"StyleSheetFile", round_trip<StyleSheetFile>},
      {"CommentsFile", round_trip<CommentsFile>},
      {"Panels", round_trip<Panels>},
      {"FocusDesk", round_trip<FocusDesk>},
      {"ChapterPlace", round_trip<ChapterPlace>},
      {"DraftTransaction", round_trip<DraftTransaction>},
      {"EditionLedger", round_trip<EditionLedger>},
      {"ProvenanceFile", round_trip<ProvenanceFile>},
      {"IncomingEvent", round_trip<IncomingEvent>},
      {"Challenge", round_trip<Challenge>},
      {"SharedBlocks", round_trip<std::vector<SharedBlock>>},
      {"SharedBlockSummary", round_trip<SharedBlockSummary>},
      {"SharedBlockSyncResult", round_trip<SharedBlockSyncResult>},
      {"UploadInput", round_trip<UploadInput>},
      {"RestoreInput", round_trip<RestoreInput>},
      {"SizeReportFile", round_trip<SizeReportFile>},
      {"SizeReportCategory", round_trip<SizeReportCategory>},
      {"SnapshotPolicy", round_trip<SnapshotPolicy>},
      {"ArchiveGap", round_trip<ArchiveGap>},
      {"ArchiveExclusion", round_trip<ArchiveExclusion>},
      {"MapScene", round_trip<MapScene>},
      {"MapFeatureStory", round_trip<MapFeatureStory>},
      {"MapConstraint", round_trip<MapConstraint>},
      {"MapScaleAnchor", round_trip<MapScaleAnchor>},
      {"ReadingEdition", round_trip<ReadingEdition>},
      {"AnchorPlacement", round_trip<AnchorPlacement>},
      {"ContextPack", round_trip<ContextPack>},
      {"planning", document_round_trip},
      {"MapStoryPlate", round_trip<MapStoryPlate>},
      {"MapWorldSource", round_trip<MapWorldSource>},
      {"CopyReference", round_trip<CopyReference>},
      {"BibleSourceIssue", round_trip<BibleSourceIssue>},
      {"ReaderIssue", round_trip<ReaderIssue>},
      {"ReaderLineage", round_trip<ReaderLineage>},
      {"ReaderTimeline", round_trip<ReaderTimeline>},
      {"IdentityRepairChange", round_trip<IdentityRepairChange>},
      {"SpeechJobStatus", round_trip<SpeechJobStatus>},
      {"Delta", round_trip<Delta>},
      {"MarkdownImportReceipt", round_trip<MarkdownImportReceipt>},
      {"CompanionPickup", round_trip<CompanionPickup>},
      {"MatchFields", round_trip<std::vector<MatchField>>},
      {"ExportEvent", round_trip<ExportEvent>},
      {"ArcRecipient", round_trip<ArcRecipient>},
      {"CoverageSlot", round_trip<CoverageSlot>},
      {"WorldReaderChoice", round_trip<world_reader::Choice>},
      {"CardSelection", round_trip<CardSelection>},
      {"IllustrationWire", round_trip<BibleIllustration>},
      {"CompanionAsset", round_trip<CompanionAsset>},
      {"ReimportDecision", round_trip<ReimportDecision>},
      {"StoreLink", round_trip<StoreLink>},
      {"IndependentCopyRequest", round_trip<IndependentCopyRequest>},
      {"SeriesTransferReview", round_trip<SeriesTransferReview>},
      {"EntryMergeRequest", round_trip<EntryMergeRequest>},
      {"EntryDeleteRequest", round_trip<EntryDeleteRequest>},
      {"MarkdownImportChoice", round_trip<markdown_import::Choice>},
      {"BranchAcceptanceRequest", round_trip<BranchAcceptanceRequest>},
      {"EditionRecordInput", round_trip<EditionRecordInput>},
      {"Reminder", round_trip<Reminder>},
      {"SnapshotDirectory", round_trip<SnapshotDirectory>},
      {"FirstExport", round_trip<FirstExport>},
      {"StyleSheetEntry", round_trip<StyleSheetEntry>},
      {"NarrationSettings", round_trip<NarrationSettings>},
      {"EntryMergeRecoveryRecord", round_trip<EntryMergeRecoveryRecord>},
      {"MapStoryWire", round_trip<MapStory>},
      {"MapActorPosition", round_trip<MapActorPosition>},
      {"MapCreatorLayer", round_trip<MapCreatorLayer>},
      {"FeatureLabel", round_trip<FeatureLabel>},
      {"MapScaleCalibration", round_trip<MapScaleCalibration>},
      {"Track", round_trip<Track>},
      {"WorldPropertyTemplate", round_trip<WorldPropertyTemplate>},
      {"WorldRelation", round_trip<WorldRelation>},
      {"SystemLimit", round_trip<SystemLimit>},
      {"CalendarMonth", round_trip<CalendarMonth>},
      {"WorldBoardStroke", round_trip<WorldBoardStroke>},
      {"WorldBoardGround", round_trip<WorldBoardGround>},
      {"WorldReferenceModel", round_trip<WorldReferenceModel>},
      {"VoiceSegment", round_trip<VoiceSegment>},
      {"WritingStatsSettings", round_trip<WritingStatsSettings>},
      {"HistoryRecord", round_trip<HistoryRecord>},
      {"StoryAtlas", round_trip<StoryAtlas>},
  };
  const std::string folder = std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/records/";
  std::size_t checked = 0;
  for (const Fixture& f : fixtures) {
    const std::string text = test_support::slurp(folder + f.file + ".json");
    ASSERT_FALSE(text.empty()) << f.file;
    EXPECT_EQ(f.check(text), "") << f.file;
    ++checked;
  }
  // Every fixture file in the folder is one of the rows.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files += entry.path().extension() == ".json";
  EXPECT_EQ(files, checked);
}

}  // namespace
}  // namespace sorvel::model
