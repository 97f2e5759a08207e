// The small records features exchange with the front end or keep in side files: what each form
// reads, what it refuses and with which words, and what the written forms leave out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/feature/exchange.hpp"
#include "model/feature/publishing/export_reports.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/feature/writing/editorial.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "model/ledger/ledger.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;

// The parsed-value path alone, where it differs from the text path on purpose.
template <class T>
std::string value_only(std::string_view text) {
  // The parse result is unwrapped without asking whether it holds a value, so a row has to carry
  // well-formed JSON even when it expects an error. Neither the text path nor the consumed reading
  // is run here, so a row moved from value_error to this helper loses both comparisons.
  auto r = json::read_value<T>(json::parse(text).value());
  // An empty string means that the record was read, the same convention as in the shared helpers,
  // which lets one table hold rows of either kind.
  return r ? std::string() : r.error();
}

// The list begins in the order of the array form: `["paste",null,12]` gives the kind, no section
// and 12 words added. The text is a bare pointer, so the row that uses it starts its message with
// a std::string, because two character pointers cannot be added.
const char* kEventKeys =
    "expected one of `kind`, `sectionId`, `wordsAdded`, `wordsRemoved`, `pasteWords`, `aiKind`, `spanWords`";

// The helpers share one signature, so a table can mix them. A value_error row compares the parsed
// value, the consumed value and the text, so it can fail inside the helper although its own
// message still matches. Records are closed or open: a closed one, such as the transfer request,
// refuses an unknown key and lists those it knows, while an open one, such as Challenge with its
// extra `color`, skips it. Closing an open record would refuse texts that read now. With several
// keys missing, the first in record order is named.
TEST(FeatureExchange, ReadersFollowTheirTables) {
  // Columns match the characters consumed: `"Accepted"` is eight letters and two quotes, so column
  // 10, while the object is refused before its brace is taken, so column 0. The length in a
  // message is the position that could not be filled, which need not be the array's size. An empty
  // CoverageSlot array gives 1, because the first element, `text`, may be absent and `slot` may
  // not. In the same way a copy request of three gives 4: `names`, the fourth, may be absent and
  // `includeNotes`, the fifth, may not.
  testing::run_cases({
      // The suggestion status: its word alone in text; from a parsed value also an object whose
      // one member is named by it and holds null.
      {"status in capitals", text_error<Status>, R"("Accepted")",
       "unknown variant `Accepted`, expected one of `pending`, `accepted`, `rejected` at line 1 column 10"},
      {"status as a number in text", text_error<Status>, "1",
       "invalid type: integer `1`, expected variant identifier at line 1 column 1"},
      {"status as an object in text", text_error<Status>, R"({"rejected":null})",
       "invalid type: map, expected variant identifier at line 1 column 0"},
      {"status as a single-key object", value_only<Status>, R"({"rejected":null})", ""},
      {"status object holding a number", value_only<Status>, R"({"rejected":1})",
       "invalid type: integer `1`, expected unit"},
      {"status object of two keys", value_only<Status>, R"({"pending":null,"rejected":null})",
       "invalid value: map, expected map with a single key"},

      // Writing events: only `kind` required, closed to other keys.
      {"event of kind alone", value_error<IncomingEvent>, R"({"kind":"paste"})", ""},
      {"event array of kind alone", value_error<IncomingEvent>, R"(["paste"])", ""},
      {"event with null counts", value_error<IncomingEvent>, R"({"kind":"paste","wordsAdded":null})",
       "invalid type: null, expected u64"},
      {"event with a negative count", value_error<IncomingEvent>, R"({"kind":"paste","wordsAdded":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"event with null section and assistance", value_error<IncomingEvent>,
       R"({"kind":"ai_assist","sectionId":null,"aiKind":null})", ""},
      {"assistance of two joined words", value_only<IncomingEvent>,
       R"({"kind":"ai_assist","aiKind":"alt_text"})", ""},
      {"assistance words joined by a hyphen", value_only<IncomingEvent>,
       R"({"kind":"ai_assist","aiKind":"launch-kit"})",
       "unknown variant `launch-kit`, expected one of `editorial`, `autopilot`, `alt_text`, `launch_kit`"},
      {"assistance with a capital", value_only<IncomingEvent>, R"({"kind":"ai_assist","aiKind":"Editorial"})",
       "unknown variant `Editorial`, expected one of `editorial`, `autopilot`, `alt_text`, `launch_kit`"},
      {"assistance as a single-key object", value_only<IncomingEvent>,
       R"({"kind":"ai_assist","aiKind":{"autopilot":null}})", ""},
      {"assistance object holding a number", value_only<IncomingEvent>,
       R"({"kind":"ai_assist","aiKind":{"autopilot":1}})", "invalid type: integer `1`, expected unit"},
      {"assistance as an empty object", value_only<IncomingEvent>, R"({"kind":"ai_assist","aiKind":{}})",
       "invalid value: map, expected map with a single key"},
      {"assistance as true", value_only<IncomingEvent>, R"({"kind":"ai_assist","aiKind":true})",
       "invalid type: boolean `true`, expected string or map"},
      {"event with an extra key", value_error<IncomingEvent>, R"({"kind":"paste","ts":1})",
       std::string("unknown field `ts`, ") + kEventKeys},
      {"event without kind", value_error<IncomingEvent>, R"({"wordsAdded":1})", "missing field `kind`"},
      {"event of an unknown kind", value_error<IncomingEvent>, R"({"kind":"typing"})",
       "unknown variant `typing`, expected one of `genesis`, `session_start`, `session_end`, `delta`, "
       "`paste`, `import`, `ai_assist`, `export`"},
      {"empty event array", value_error<IncomingEvent>, "[]",
       "invalid length 0, expected struct IncomingEvent with 7 elements"},
      {"event as a number", value_error<IncomingEvent>, "7",
       "invalid type: integer `7`, expected struct IncomingEvent"},
      {"event array of eight", value_error<IncomingEvent>, R"(["paste",null,0,0,0,null,0,0])",
       "invalid length 8, expected fewer elements in array"},
      {"provenance with a capital V", value_error<ProvenanceFile>, R"({"Version":1})",
       "unknown field `Version`, expected one of `version`, `enabled`, `markInExports`, `salt`, `events`, "
       "`head`, `certificate`"},

      // Challenges and the focus desk are open.
      {"challenge of -5 words", value_error<Challenge>,
       R"({"id":"c","name":"N","start":"s","end":"e","targetWords":-5,"color":"red"})", ""},
      {"challenge of 5.5 words", value_error<Challenge>,
       R"({"id":"c","name":"N","start":"s","end":"e","targetWords":5.5})",
       "invalid type: floating point `5.5`, expected i64"},
      {"challenge without name and end", value_error<Challenge>, R"({"id":"c","start":"s","targetWords":1})",
       "missing field `name`"},
      {"focus desk warmth 256", value_error<FocusDesk>, R"({"warmth":256,"brightness":1,"ambience":"a"})",
       "invalid value: integer `256`, expected u8"},
      {"focus desk without ambience", value_error<FocusDesk>, R"({"warmth":1,"brightness":1})",
       "missing field `ambience`"},

      // Export-side arguments.
      {"export event without the optional three", value_error<ExportEvent>,
       R"({"id":"e","phase":"p","label":"l","notify":true,"readyTitle":"r"})", ""},
      {"export event array with three nulls", value_error<ExportEvent>,
       R"(["e","p","l",null,null,null,true,"r"])", ""},
      {"export event array of seven", value_error<ExportEvent>, R"(["e","p","l",null,null,null,true])",
       "invalid length 7, expected struct ExportEvent with 8 elements"},
      {"export event without notify", value_error<ExportEvent>,
       R"({"id":"e","phase":"p","label":"l","readyTitle":"r"})", "missing field `notify`"},
      {"export event with completed -1", value_error<ExportEvent>,
       R"({"id":"e","phase":"p","label":"l","completed":-1,"notify":true,"readyTitle":"r"})",
       "invalid value: integer `-1`, expected u64"},
      {"recipient with any email", value_error<ArcRecipient>, R"({"name":"A","email":"not an address"})", ""},
      {"coverage slot without text", value_error<CoverageSlot>, R"({"slot":"body","family":"F"})", ""},
      {"coverage slot array with null text", value_error<CoverageSlot>, R"([null,"body","F"])", ""},
      {"coverage slot from an empty array", value_error<CoverageSlot>, "[]",
       "invalid length 1, expected struct CoverageSlot with 3 elements"},
      {"coverage slot text a single text", value_error<CoverageSlot>,
       R"({"text":"abc","slot":"s","family":"F"})", "invalid type: string \"abc\", expected a sequence"},
      {"ledger of version alone", value_error<EditionLedger>, R"({"version":1})", ""},
      {"ledger without version", value_error<EditionLedger>, R"({"history":[]})", "missing field `version`"},
      {"ledger history null", value_error<EditionLedger>, R"({"version":1,"history":null})",
       "invalid type: null, expected a sequence"},
      {"ledger version beyond u32", value_error<EditionLedger>, R"({"version":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},

      // Book-side records.
      {"decision array", value_error<ReimportDecision>, R"([2,"skip"])", ""},
      {"decision Accept", value_error<ReimportDecision>, R"({"incomingIndex":0,"action":"Accept"})",
       "unknown variant `Accept`, expected `accept` or `skip`"},
      {"decision action object holding 5", value_error<ReimportDecision>,
       R"({"incomingIndex":0,"action":{"accept":5}})", "invalid type: integer `5`, expected unit"},
      {"decision index 2.0", value_error<ReimportDecision>, R"({"incomingIndex":2.0,"action":"skip"})",
       "invalid type: floating point `2.0`, expected usize"},
      {"decision without both keys", value_error<ReimportDecision>, R"({})", "missing field `incomingIndex`"},
      {"decision as a number", value_error<ReimportDecision>, "7",
       "invalid type: integer `7`, expected struct ReimportDecision"},
      {"comment message without at", value_error<CommentMessage>,
       R"({"id":"m","authorKey":"k","authorName":"","text":"t"})", "missing field `at`"},

      // World operation requests.
      {"copy request without names", value_error<IndependentCopyRequest>,
       R"({"operationId":"o","entries":[],"references":{},"includeNotes":false})", ""},
      {"copy request without includeNotes", value_error<IndependentCopyRequest>,
       R"({"operationId":"o","entries":[],"references":{}})", "missing field `includeNotes`"},
      {"copy request array of four", value_error<IndependentCopyRequest>, R"(["o",[],{},{}])",
       "invalid length 4, expected struct Request with 5 elements"},
      // Four elements are too few whatever the fourth holds; with five, the fourth is the names.
      {"copy request of four ending in the notes flag", value_error<IndependentCopyRequest>,
       R"(["o",[],{},false])", "invalid length 4, expected struct Request with 5 elements"},
      {"copy request of five with the flag for names", value_error<IndependentCopyRequest>,
       R"(["o",[],{},false,true])", "invalid type: boolean `false`, expected a map"},
      {"copy request array of three", value_error<IndependentCopyRequest>, R"(["o",[],{}])",
       "invalid length 4, expected struct Request with 5 elements"},
      {"copy request empty array", value_error<IndependentCopyRequest>, "[]",
       "invalid length 0, expected struct Request with 5 elements"},
      {"copy request with a further key", value_error<IndependentCopyRequest>,
       R"({"operationId":"o","entries":[],"references":{},"includeNotes":true,"dryRun":true})",
       "unknown field `dryRun`, expected one of `operationId`, `entries`, `references`, `names`, "
       "`includeNotes`"},
      {"copy request reference a number", value_error<IndependentCopyRequest>,
       R"({"operationId":"o","entries":[],"references":{"r":1},"includeNotes":true})",
       "invalid type: integer `1`, expected a string"},
      {"transfer request without source", value_error<series_transfer::Request>,
       R"({"seriesId":"s","promote":true})", ""},
      // Every position must be filled (null for no source): two elements are too few, whatever
      // the second holds; with three, the second is the source.
      {"transfer request array of two", value_error<series_transfer::Request>, R"(["s",true])",
       "invalid length 2, expected struct Request with 3 elements"},
      {"transfer request array of three with the flag for the source", value_error<series_transfer::Request>,
       R"(["s",true,true])", "invalid type: boolean `true`, expected a string"},
      {"transfer request array of one", value_error<series_transfer::Request>, R"(["s"])",
       "invalid length 1, expected struct Request with 3 elements"},
      {"transfer request array with null source", value_error<series_transfer::Request>, R"(["s",null,true])",
       ""},
      // One request serves the prepare command, the review handed back and the pending record: a
      // key it does not know is refused in each, and a record without `sourceProject` still reads.
      {"transfer request with a note", value_error<series_transfer::Request>,
       R"({"seriesId":"s","promote":false,"note":1})",
       "unknown field `note`, expected one of `seriesId`, `sourceProject`, `promote`"},
      {"transfer review whose request has a note", value_error<SeriesTransferReview>,
       R"({"request":{"seriesId":"s","promote":false,"note":1},"worldId":"w","preparedAt":"t",)"
       R"("revision":"r","seriesName":"S","bookProjects":[],"destination":"d","entities":0,"assets":0,)"
       R"("assetBytes":0,"missingMedia":[]})",
       "unknown field `note`, expected one of `seriesId`, `sourceProject`, `promote`"},
      {"transfer record whose request has no source", value_error<SeriesTransferRecord>,
       R"({"version":1,"request":{"seriesId":"s","promote":false},"registryBefore":"a",)"
       R"("registryAfter":"b","identities":[],"destination":"/d"})",
       ""},
      // A review handed back must be the one the prepare command wrote: a key it does not know
      // (one added by a newer front end) is refused, not skipped.
      {"transfer review with a note", value_error<SeriesTransferReview>,
       R"({"request":{"seriesId":"s","promote":false},"worldId":"w","preparedAt":"t","revision":"r",)"
       R"("seriesName":"S","bookProjects":[],"destination":"d","sourceFile":null,"sourceName":null,)"
       R"("originalBackup":null,"entities":0,"assets":0,"assetBytes":0,"missingMedia":[],"note":"n"})",
       "unknown field `note`, expected one of `request`, `worldId`, `preparedAt`, `revision`, "
       "`seriesName`, `bookProjects`, `destination`, `sourceFile`, `sourceName`, `originalBackup`, "
       "`entities`, `assets`, `assetBytes`, `missingMedia`"},
      {"delete request with a note", value_error<EntryDeleteRequest>, R"({"entryId":"e","note":"n"})",
       "unknown field `note`, expected `entryId`"},
      {"delete request array of two", value_error<EntryDeleteRequest>, R"(["e","f"])",
       "invalid length 2, expected fewer elements in array"},
      // The merge request is open: a key it does not know is skipped.
      {"merge request with a note", value_error<EntryMergeRequest>,
       R"({"sourceId":"a","targetId":"b","choices":{},"note":"n"})", ""},
      {"merge request array of three", value_error<EntryMergeRequest>, R"(["a","b",{"name":"source"}])", ""},
      {"merge request choice a number", value_error<EntryMergeRequest>,
       R"({"sourceId":"a","targetId":"b","choices":{"name":3}})",
       "invalid type: integer `3`, expected a string"},
      {"acceptance without draft", value_error<BranchAcceptanceRequest>, R"({"revision":"r","selected":[]})",
       ""},
      {"acceptance array of two", value_error<BranchAcceptanceRequest>, R"(["r",[]])",
       "invalid length 2, expected struct Request with 3 elements"},
      {"acceptance array with null draft", value_error<BranchAcceptanceRequest>,
       R"(["r",[["c",false]],null])", ""},
      {"acceptance selection with a note", value_error<BranchAcceptanceRequest>,
       R"({"revision":"r","selected":[{"id":"c","resolveConflict":true,"note":"n"}]})",
       "unknown field `note`, expected `id` or `resolveConflict`"},
      {"acceptance selection a text", value_error<BranchAcceptanceRequest>,
       R"({"revision":"r","selected":["c"]})", "invalid type: string \"c\", expected struct Selection"},
      {"acceptance selection the number 1", value_error<BranchAcceptanceRequest>,
       R"({"revision":"r","selected":[["c",true],1]})",
       "invalid type: integer `1`, expected struct Selection"},
      {"merge marker root a number", value_error<EntryMergeRecoveryRecord>, R"([1,"i",{"w":1},"w",{}])",
       "invalid type: integer `1`, expected path string"},
      {"import receipt with a note", value_error<markdown_import::Receipt>,
       R"({"version":1,"id":"i","worldId":"w","createdAt":"t","entities":[],"relations":[],"undone":false,)"
       R"("note":"n"})",
       "unknown field `note`, expected one of `version`, `id`, `worldId`, `createdAt`, `entities`, "
       "`relations`, `undone`"},
      {"import receipt without undone", value_error<markdown_import::Receipt>,
       R"({"version":1,"id":"i","worldId":"w","createdAt":"t","entities":[],"relations":[]})",
       "missing field `undone`"},
      {"import receipt undone null", value_error<markdown_import::Receipt>,
       R"({"version":1,"id":"i","worldId":"w","createdAt":"t","entities":[],"relations":[],"undone":null})",
       "invalid type: null, expected a boolean"},
      {"import receipt of version 1.0", value_error<markdown_import::Receipt>,
       R"({"version":1.0,"id":"i","worldId":"w","createdAt":"t","entities":[],"relations":[],"undone":false})",
       "invalid type: floating point `1.0`, expected u32"},
      {"import receipt of version -1", value_error<markdown_import::Receipt>,
       R"({"version":-1,"id":"i","worldId":"w","createdAt":"t","entities":[],"relations":[],"undone":false})",
       "invalid value: integer `-1`, expected u32"},
      {"import receipt of version 2", value_error<markdown_import::Receipt>,
       R"({"version":2,"id":"i","worldId":"w","createdAt":"t","entities":[],"relations":[],"undone":false})",
       ""},
      {"import receipt of six values", value_error<markdown_import::Receipt>, R"([1,"i","w","t",[],[]])",
       "invalid length 6, expected struct Receipt with 7 elements"},
      {"import receipt of seven values", value_error<markdown_import::Receipt>,
       R"([1,"i","w","t",[["e",null,{"id":"e"}]],[],true])", ""},
      {"import receipt of eight values", value_error<markdown_import::Receipt>,
       R"([1,"i","w","t",[],[],true,1])", "invalid length 8, expected fewer elements in array"},
      {"import change with a note", value_error<Delta>, R"({"id":"e","after":{"id":"e"},"note":1})", ""},
      {"import change without id", value_error<Delta>, R"({"before":1})", "missing field `id`"},
      {"import change of two values", value_error<Delta>, R"(["e",null])",
       "invalid length 2, expected struct Delta with 3 elements"},
      {"merge marker with a sixth key", value_error<EntryMergeRecoveryRecord>,
       R"({"version":1,"id":"i","roots":{},"worldId":"w","bookIds":{},"note":"n"})",
       "unknown field `note`, expected one of `version`, `id`, `roots`, `worldId`, `bookIds`"},
      {"merge marker without bookIds", value_error<EntryMergeRecoveryRecord>,
       R"({"version":1,"id":"i","roots":{},"worldId":"w"})", "missing field `bookIds`"},
      {"merge marker without roots and worldId", value_error<EntryMergeRecoveryRecord>,
       R"({"version":1,"id":"i","bookIds":{}})", "missing field `roots`"},
      {"merge marker of version 1.5", value_error<EntryMergeRecoveryRecord>,
       R"({"version":1.5,"id":"i","roots":{},"worldId":"w","bookIds":{}})",
       "invalid type: floating point `1.5`, expected u32"},
      {"merge marker of version 2", value_error<EntryMergeRecoveryRecord>,
       R"({"version":2,"id":"i","roots":{},"worldId":"w","bookIds":{}})", ""},
      {"merge marker book id null", value_error<EntryMergeRecoveryRecord>,
       R"({"version":1,"id":"i","roots":{},"worldId":"w","bookIds":{"book-0":null}})",
       "invalid type: null, expected a string"},
      {"merge marker of five values", value_error<EntryMergeRecoveryRecord>,
       R"([1,"i",{"world":"/w"},"w",{"book-0":"b"}])", ""},
      {"merge marker of four values", value_error<EntryMergeRecoveryRecord>, R"([1,"i",{},"w"])",
       "invalid length 4, expected struct Record with 5 elements"},

      // Reminders and cloud restore.
      {"reminder at -1", value_error<Reminder>, R"({"id":"r","fireAt":-1,"title":"t","body":"b"})", ""},
      {"reminder at 1.5", value_error<Reminder>, R"({"id":"r","fireAt":1.5,"title":"t","body":"b"})",
       "invalid type: floating point `1.5`, expected i64"},
      {"reminder at a text", value_error<Reminder>, R"({"id":"r","fireAt":"1","title":"t","body":"b"})",
       "invalid type: string \"1\", expected i64"},
      {"reminder array in order", value_error<Reminder>, R"(["r",5,"t","b"])", ""},
      {"restore without parentDir", value_error<RestoreInput>,
       R"({"backendUrl":"u","token":"t","cloudBookId":"b","revision":18446744073709551615,"accountId":"a",)"
       R"("parentdir":"/x"})",
       ""},
      {"restore array of five", value_error<RestoreInput>, R"(["u","t","b",1,"a"])",
       "invalid length 5, expected struct RestoreInput with 6 elements"},
      {"restore revision -1", value_error<RestoreInput>,
       R"({"backendUrl":"u","token":"t","cloudBookId":"b","revision":-1,"accountId":"a"})",
       "invalid value: integer `-1`, expected u64"},
      {"upload with a key of its own", value_error<UploadInput>,
       R"({"projectPath":"/p","backendUrl":"u","token":"t","cloudBookId":"c","baseRevision":0,"operationId":"o",)"
       R"("accountId":"a","extra":1})",
       ""},
      // Every upload names its cloud book and the revision it replaces.
      {"upload without its cloud book", value_error<UploadInput>,
       R"({"projectPath":"/p","backendUrl":"u","token":"t","baseRevision":0,"operationId":"o","accountId":"a"})",
       "missing field `cloudBookId`"},
      {"upload with a null base revision", value_error<UploadInput>,
       R"({"projectPath":"/p","backendUrl":"u","token":"t","cloudBookId":"c","baseRevision":null,)"
       R"("operationId":"o","accountId":"a"})",
       "invalid type: null, expected u64"},

      // Shared records in positional form.
      {"first export with nulls", value_error<FirstExport>, R"(["b","T","at","pdf",null,null,false])", ""},
      {"first export of six", value_error<FirstExport>, R"(["b","T","at","pdf",null,null])",
       "invalid length 6, expected struct FirstExport with 7 elements"},
      {"first export page count beyond u32", value_error<FirstExport>,
       R"(["b","T","at","pdf",4294967296,null,false])", "invalid value: integer `4294967296`, expected u32"},
      {"style sheet entry of an unknown source", value_error<StyleSheetEntry>, R"(["t","d","editor","at"])",
       "unknown variant `editor`, expected `ai` or `author`"},
      {"style sheet entry by author object", value_error<StyleSheetEntry>,
       R"(["t","d",{"author":null},"at"])", ""},
      {"narration settings", value_error<NarrationSettings>, "[-18,80,true]", ""},
      {"narration settings as text", value_error<NarrationSettings>, R"(["-18",80,true])",
       "invalid type: string \"-18\", expected f32"},
      {"match field in capitals", value_error<MatchField>, R"("Author")",
       "unknown variant `Author`, expected one of `author`, `publisher`, `language`, `keywords`, `trim`, "
       "`binding`, `margins`, `bleed`"},
      {"match field as an object", value_error<MatchField>, R"({"trim":null})", ""},
  });
}

// An empty message in the table above shows only that a text reads; these lines check what was
// read, since a value put into the wrong member could otherwise pass unseen. value_read goes
// through the parsed value. If the reading fails it records the failure and returns an empty
// record, so the lines after it still run, on that record.
TEST(FeatureExchange, ReadValuesAreTheOnesSent) {
  // Three elements out of seven: the kind, a null section and 12 for `wordsAdded`. The four that
  // are missing fall back to defaults, since only the kind is required. In this record a null is
  // accepted for the section and the assistance, but a null count is refused, so a sender with no
  // count has to leave it out or send 0.
  const auto event = testing::value_read<IncomingEvent>(R"(["paste",null,12])");
  // The word `paste` is turned into its enumerator, so this check also catches two words swapped
  // in the variant list, which a row that only asks whether the text reads would miss.
  EXPECT_EQ(event.kind, EventKind::paste);
  // 12 is the third element. A reader that passed over the null before it without counting its
  // position would try to put 12 into the section and fail.
  EXPECT_EQ(event.words_added, 12u);
  // Null gives an empty optional rather than an empty text, so code that asks whether an event has
  // a section is told that it has none.
  EXPECT_FALSE(event.section_id.has_value());
  // The four elements are id, fireAt, title and body. Position alone tells them apart, so a change
  // in member order would change what a given array means. The time is a signed i64: -1 reads in
  // the table above, while 1.5 and the text "1" are refused.
  EXPECT_EQ(testing::value_read<Reminder>(R"(["r",5,"t","b"])").fire_at, 5);
  // The text holds the integer -18 while the field is an f32: an integer is accepted and
  // converted, though the text "-18" is refused above. Exact comparison works because -18 has an
  // exact float form. A value such as -18.1 has none, and once stored as a float it would not
  // equal the double literal -18.1.
  EXPECT_EQ(testing::value_read<NarrationSettings>("[-18,80,true]").target_rms_db, -18.0f);
  // The action is the second element, after the incoming index 2. Words are matched with their
  // case, so `Accept` is refused above. The object form of a variant, one key holding null, is
  // known to this field too: there a 5 in place of the null is answered with "expected unit".
  EXPECT_EQ(testing::value_read<ReimportDecision>(R"([2,"skip"])").action, ReimportAction::skip);
  // `parentdir` differs from `parentDir` in the case of one letter, so it is an unknown key; this
  // record is open and skips it, and the directory stays absent. An absent directory could also
  // come from the empty record of a failed reading, and the check inside value_read is what tells
  // the two apart. The array form is stricter: five elements, without the directory's place, are
  // refused.
  EXPECT_FALSE(
      testing::value_read<RestoreInput>(
          R"({"backendUrl":"u","token":"t","cloudBookId":"b","revision":1,"accountId":"a","parentdir":"/x"})")
          .parent_dir.has_value());
}

// Two rules for an absent optional meet here. DecidedValue, Panels, ChapterPlace and SharedBlock
// drop the key; the transfer request, the copy reference, the speech job, the identity change and
// the acceptance request write it as null. Moving a key from one rule to the other changes the
// written text even where the record stays equal. Empty lists and maps are not treated as absent
// in these rows: `mustDecide`, `nodes` and `identities` come out as [] and `roots` as {}.
TEST(FeatureExchange, WrittenFormsLeaveOutOnlyWhatTheySay) {
  // A row holds the finished text and not the record: the records have different types and could
  // not share one array, but their texts can.
  struct Row {
    // Names the row when it fails, since the texts of two records may look alike.
    const char* what;
    // Filled by the writer while the array is being built, so the writing for all rows is done
    // before the loop makes its first comparison.
    std::string written;
    // Compared character by character, so key order, spacing and the form of numbers count: a
    // panel rectangle's 0 comes out as `0.0`, while a width of 200 in Panels comes out as `200`.
    std::string expected;
  };
  // JSON has no notation for a number that is not finite. This value goes into the third member of
  // the panel rectangle, and its row expects the key `widthIn` to stay, holding null, with the
  // three other numbers untouched.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The records are filled by position, so the braces must follow each record's member order. A
  // member inserted in the middle shifts the values after it, and where the types still fit only
  // the expected text shows it. Rows built from empty braces, such as ProvenanceFile{} and
  // SnapshotPolicy{}, pin the starting values, so a changed default needs a changed row. In the
  // import receipt `before` and `after` differ on purpose: nullopt is written as null, while a
  // parsed empty object is a value and stays {}.
  const Row rows[] = {
      {"decided value without value",
       json::write_compact(DecidedValue<double>{std::nullopt, {"a", "b"}, std::nullopt}),
       R"({"mustDecide":["a","b"]})"},
      {"decided value with value",
       json::write_compact(DecidedValue<double>{2.5, {}, "print.cost.basis.paperbackRates"}),
       R"({"value":2.5,"mustDecide":[],"basis":"print.cost.basis.paperbackRates"})"},
      {"panel with a width not finite", json::write_compact(PanelRect{0, 1, nan, 2}),
       R"({"xIn":0.0,"yIn":1.0,"widthIn":null,"heightIn":2.0})"},
      {"font in an EPUB", json::write_compact(WeightReportEntry{"f.otf", 10, "font", {}, {}, true, "leave"}),
       R"({"path":"f.otf","bytes":10,"kind":"font","width":null,"height":null,"referenced":true,"plan":"leave"})"},
      {"panels without active panel", json::write_compact(Panels{true, false, 200, 300, std::nullopt}),
       R"({"leftOpen":true,"rightOpen":false,"leftWidth":200,"rightWidth":300})"},
      {"chapter place alone", json::write_compact(ChapterPlace{std::nullopt, 12.5, std::nullopt}),
       R"({"scrollTop":12.5})"},
      {"transfer record for a new World",
       json::write_compact(SeriesTransferRecord{1, {"s", std::nullopt, false}, "a", "b", {}, "/d"}),
       R"({"version":1,"request":{"seriesId":"s","sourceProject":null,"promote":false},)"
       R"("registryBefore":"a","registryAfter":"b","identities":[],"destination":"/d"})"},
      {"draft transaction", json::write_pretty(DraftTransaction{1, "begin", "a", "b"}),
       "{\n  \"version\": 1,\n  \"stage\": \"begin\",\n  \"activeId\": \"a\",\n  \"targetId\": \"b\"\n}"},
      // A book without provenance.json reads as this record, and the first save writes it so.
      {"new provenance file", json::write_pretty(ProvenanceFile{}),
       "{\n  \"version\": 1,\n  \"enabled\": true,\n  \"markInExports\": false,\n  \"salt\": \"\",\n"
       "  \"events\": [],\n  \"head\": \"\",\n  \"certificate\": null\n}"},
      {"empty style sheet", json::write_pretty(StyleSheetFile{}),
       "{\n  \"version\": 1,\n  \"entries\": []\n}"},
      {"shared block without title", json::write_compact(SharedBlock{"s", "N", "back", {}, {}, "at", "h"}),
       R"({"id":"s","name":"N","role":"back","nodes":[],"updatedAt":"at","contentHash":"h"})"},
      {"no shared blocks", json::write_pretty(std::vector<SharedBlock>{}), "[]"},
      {"snapshot policy", json::write_compact(SnapshotPolicy{}),
       R"({"keepEverythingHours":48,"oneADayForDays":30,"thenOneAWeek":true,"maxSnapshots":200})"},
      {"copy reference without choice", json::write_compact(CopyReference{"r", "N", std::nullopt, true}),
       R"({"id":"r","name":"N","choice":null,"detachOnly":true})"},
      {"speech job without problem",
       json::write_compact(SpeechJobStatus{"j", "memo", "running", 40, false, {}}),
       R"({"id":"j","kind":"memo","phase":"running","progress":40,"cancelling":false,"problem":null})"},
      {"merge marker, maps in key order whatever the text's order",
       json::write_compact(
           json::read_text<EntryMergeRecoveryRecord>(
               R"({"bookIds":{"b":"2","a":"1"},"worldId":"w","roots":{"world":"/w","book-0":"/b"},)"
               R"("id":"i","version":1})")
               .value()),
       R"({"version":1,"id":"i","roots":{"book-0":"/b","world":"/w"},"worldId":"w","bookIds":{"a":"1","b":"2"}})"},
      {"import receipt, every key always",
       json::write_pretty(markdown_import::Receipt{1,
                                                   "b",
                                                   "w",
                                                   "2026-01-02T03:04:05.123+00:00",
                                                   {Delta{"e", std::nullopt, json::parse("{}").value()}},
                                                   {},
                                                   false}),
       "{\n  \"version\": 1,\n  \"id\": \"b\",\n  \"worldId\": \"w\",\n"
       "  \"createdAt\": \"2026-01-02T03:04:05.123+00:00\",\n  \"entities\": [\n    {\n      \"id\": \"e\",\n"
       "      \"before\": null,\n      \"after\": {}\n    }\n  ],\n  \"relations\": [],\n  \"undone\": "
       "false\n}"},
      {"merge marker of empty maps", json::write_compact(EntryMergeRecoveryRecord{1, "i", {}, "w", {}}),
       R"({"version":1,"id":"i","roots":{},"worldId":"w","bookIds":{}})"},
      {"identity change without before",
       json::write_compact(IdentityRepairChange{"/a", std::nullopt, "x", false}),
       R"({"path":"/a","before":null,"after":"x","truncated":false})"},
      // The one acceptance request, read from the front end and hashed into the review token:
      // every key, the absent draft as null.
      {"acceptance request without draft",
       json::write_compact(BranchAcceptanceRequest{"r", {{"c", true}}, std::nullopt}),
       R"({"revision":"r","selected":[{"id":"c","resolveConflict":true}],"activeDraftId":null})"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists the rows that
  // differ, each with its `what`.
  for (const Row& r : rows) EXPECT_EQ(r.written, r.expected) << r.what;
}

// The match is by exact text: a capital letter, another word, an empty text and an absent
// alignment give no class at all rather than a default one. No class is an empty optional, so a
// caller can ask for it without comparing texts.
TEST(FeatureExchange, ImageBlocksTakeAnAlignmentClassForExactlyLeftOrRight) {
  // This local type is separate from the shared helpers' table row, which takes a reading function
  // and two texts. Here both columns are optional, because the input and the result can each be
  // absent.
  struct Case {
    // nullopt stands for an image with no alignment and "" for one whose alignment is an empty
    // text. They are separate inputs, and both must end without a class.
    std::optional<std::string> align;
    // Compared as an optional, so an empty class name returned in place of nullopt would fail the
    // row.
    std::optional<std::string> expected;
  };
  // Two rows give a class and four give none. `Left` guards against matching without regard to
  // case, and `center` against building the class from whatever word was given, which would yield
  // `image-block--align-center`.
  const Case cases[] = {{std::nullopt, std::nullopt},
                        {"left", "image-block--align-left"},
                        {"right", "image-block--align-right"},
                        {"Left", std::nullopt},
                        {"center", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) {
    // A new node for each row keeps one alignment from carrying over into the next. Apart from
    // `align` its members keep their defaults, so the rows differ in nothing but the alignment.
    ImageNode image;
    image.align = c.align;
    // value_or prints "(none)" for an absent alignment, so a failure there reads differently from
    // one for the empty text, which prints nothing.
    EXPECT_EQ(image_align_class(image), c.expected) << c.align.value_or("(none)");
  }
}

}  // namespace
}  // namespace sorvel::model
