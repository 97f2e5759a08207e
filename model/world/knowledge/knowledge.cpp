// Field tables of the knowledge, change-review and assistance-decision records.
#include "model/world/knowledge/knowledge.hpp"

#include "json/field_identifiers.hpp"
#include "model/world/knowledge/knowledge_readers.hpp"
#include "model/world/knowledge/knowledge_truth.hpp"
#include "model/world/knowledge/saved_evidence.hpp"
#include "model/world/records/named_reader_ops.hpp"
#include "model/world/records/record_keys.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Marks a record as the body of one alternative of a tagged type. The bodies of `KnowledgeBasis`
// and `ReviewFactChange` use it; records that stand alone take plain `RecordOptions`.
constexpr j::RecordOptions variant_body() {
  j::RecordOptions o;
  o.variant = true;
  return o;
}

// A finding's evidence item is taken whole as a value, then read and checked from it.
Result<void> read_evidence_item(const j::Value& in, ReviewEvidence& out) {
  // Taken whole, a key its text gave twice keeps its last value.
  auto evidence = read_review_evidence_value(in);
  if (!evidence) return std::move(evidence).take_error();
  out = std::move(evidence).value();
  return {};
}

// The same for the tracked reading, which reports the keys the item skips.
Result<void> read_evidence_item_reporting(const j::Value& in, void* out, j::UnknownKeySink& sink) {
  // `read_review_evidence_value` is called with the value alone, so this road uses the general
  // reader instead, with the sink carried in its options. Otherwise the keys skipped inside an
  // evidence item would go unreported.
  j::ReadOptions options;
  options.unknown_keys = &sink;
  auto evidence = j::read_value<ReviewEvidence>(in, options);
  if (!evidence) return std::move(evidence).take_error();
  *static_cast<ReviewEvidence*>(out) = std::move(evidence).value();
  return {};
}

// Joins the two item readers above with the ordinary writer of `ReviewEvidence`. `make_custom` is
// given only the plain reader, so the reporting one is set on the result afterwards; a change to
// how an item is read usually has to be made in both functions.
constexpr j::CustomInfo evidence_item_info = [] {
  j::CustomInfo info = j::make_custom<ReviewEvidence, read_evidence_item, j::to_value<ReviewEvidence>>(
      "struct Fields", &j::type_ops_v<ReviewEvidence>);
  info.read_reporting = &read_evidence_item_reporting;
  return info;
}();
constexpr j::TypeOps evidence_item_ops = j::custom_ops(&evidence_item_info);
// The list ops point to the item ops, which point to the info above. Each link is kept by address,
// so these have to stay objects of namespace scope, declared in this order.
constexpr j::TypeOps evidence_list_ops = j::holder_ops<std::vector<ReviewEvidence>>(&evidence_item_ops);

// The saved review evidence of a change review: read as a list of values, then checked whole
// before the review's next key.
Result<void> check_common_findings(const std::optional<std::vector<j::Value>>& findings) {
  // An absent list passes without a check. A list that is present is handed over even when it is
  // empty, so `check_saved_review_evidence` decides about that case.
  return findings ? check_saved_review_evidence(*findings) : Result<void>{};
}

// Ties the check to the reading itself. The `commonFindings` field and the three
// `read_saved_review_evidence` overloads at the end all read through these ops, so none of them
// can return evidence that skipped the check.
constexpr j::TypeOps common_findings_ops =
    j::checked_ops<std::optional<std::vector<j::Value>>, &check_common_findings>();

using CommonFindings = std::optional<std::vector<j::Value>>;
// A finding is held whole, so no key of it is skipped.
Result<CommonFindings> review_evidence_tracked(const j::Value& value, j::UnknownKeySink&) {
  // The sink is left untouched on purpose: the findings are stored as JSON values with their keys,
  // so there is nothing to report.
  return read_saved_review_evidence(value);
}
// Inside the function `value` is a named object, so the call picks the overload for a borrowed
// value. The findings are read from it and it is not moved from.
Result<CommonFindings> review_evidence_taken(j::Value&& value) { return read_saved_review_evidence(value); }
// The field goes through the review-evidence readers on every road; JSON text is read in place,
// so its errors keep their positions.
constexpr j::CustomInfo common_findings_info =
    named_reader_info<CommonFindings, read_saved_review_evidence, review_evidence_tracked,
                      review_evidence_taken, read_saved_review_evidence>("a sequence", &common_findings_ops);
constexpr j::TypeOps common_findings_field_ops = j::custom_ops(&common_findings_info);
// Tells an absent list from an empty one. Without a list the key is left out when written; a list
// with no items is still written as `[]`, so the difference survives saving and reading again.
bool no_common_findings(const CommonFindings& findings) { return !findings; }
constexpr j::Omit kWithoutCommonFindings = j::omit_if<CommonFindings, &no_common_findings>();

// The basis and evidence of propositions and knowledge records, and the knowledge's records and
// decisions, go through their named readers.
constexpr j::CustomInfo basis_info =
    named_reader_info<KnowledgeBasis, read_knowledge_basis_value_2, read_knowledge_basis_map>(
        "internally tagged enum KnowledgeBasis");
// This info and the basis one serve both `CanonProposition` and `KnowledgeRecord`, so a change to
// either affects propositions and records alike.
constexpr j::CustomInfo evidence_info =
    named_reader_info<KnowledgeEvidence, read_knowledge_evidence_value, deserialize_knowledge_evidence_value>(
        "struct KnowledgeEvidence");
// The pair gives the list's plain reader first and then its tracked one, which serves the reading
// that reports skipped keys. The order matters, here as in the decisions' pair below.
constexpr j::CustomInfo records_info =
    named_reader_info<std::vector<KnowledgeRecord>, read_knowledge_record_list,
                      read_knowledge_record_list_tracked>("a sequence");
constexpr j::CustomInfo decisions_info =
    named_reader_info<std::vector<KnowledgeDecision>, read_knowledge_decision_list,
                      read_knowledge_decision_list_tracked>("a sequence");
constexpr j::TypeOps basis_ops = j::custom_ops(&basis_info);
constexpr j::TypeOps knowledge_evidence_ops = j::custom_ops(&evidence_info);
constexpr j::TypeOps records_ops = j::custom_ops(&records_info);
constexpr j::TypeOps decisions_ops = j::custom_ops(&decisions_info);

}  // namespace

namespace knowledge_basis {
// A day basis has the form `{"kind":"day","day":3}`: the word "day" is both the tag's value and
// the key of the number. The tag belongs to the table of `KnowledgeBasis`, so it is not listed as
// a field here.
SORVEL_JSON_RECORD_TABLE(Day, "KnowledgeBasis::Day", variant_body(), j::field<&Day::day>("day"));
SORVEL_JSON_RECORD_TABLE(Event, "KnowledgeBasis::Event", variant_body(),
                         j::field<&Event::event_id>("eventId"));
SORVEL_JSON_RECORD_TABLE(Order, "KnowledgeBasis::Order", variant_body(), j::field<&Order::book_id>("bookId"),
                         j::field<&Order::section_id>("sectionId"));
}  // namespace knowledge_basis
// The words after "kind" follow the order of the variant's alternatives: "day" is `Day`, "event"
// is `Event`, "order" is `Order`. A new alternative needs its word at the same place in this list,
// or a tag would select the wrong body.
SORVEL_JSON_TAGGED_TABLE(KnowledgeBasis, "KnowledgeBasis", "kind", "day", "event", "order");
SORVEL_JSON_TAG_READER(KnowledgeBasis, knowledge_basis_kind_from_value);

namespace {
// A passage's selection, an evidence's passage and the knowledge's propositions, from a parsed
// value, are read by their own readers.
constexpr j::TypeOps kSelectionOps = j::type_ops_v<KnowledgeSelection>;
// Points to `kSelectionOps` rather than to the type's general ops, so a selection inside a passage
// reaches the reader named on that object below.
constexpr j::TypeOps kOptionalSelectionOps = j::holder_ops<std::optional<KnowledgeSelection>>(&kSelectionOps);
constexpr j::TypeOps kPassageOps = j::type_ops_v<KnowledgePassage>;
// The reading that reports skipped keys takes an evidence's passage through its named reader.
constexpr j::CustomInfo kPassageInfo =
    named_reader_info<KnowledgePassage, deserialize_knowledge_passage_value,
                      deserialize_knowledge_passage_value_2>("struct KnowledgePassage");
constexpr j::TypeOps kPassageFieldOps = j::custom_ops(&kPassageInfo);
// Uses the custom field ops, not `kPassageOps`, because only they carry both named passage
// readers, the second for reading with skipped keys reported.
constexpr j::TypeOps kOptionalPassageOps = j::holder_ops<std::optional<KnowledgePassage>>(&kPassageFieldOps);
constexpr j::TypeOps kPropositionOps = j::type_ops_v<CanonProposition>;
constexpr j::TypeOps kPropositionsOps = j::holder_ops<std::vector<CanonProposition>>(&kPropositionOps);
// The array exists for the calls in its initializer, which attach the named readers to the ops
// objects above; its values are not used. Each call must name the very object that the field
// tables or holders point to, as a copy would not carry the reader.
[[maybe_unused]] const bool kKnowledgeReadersNamed[] = {
    j::read_through(kSelectionOps,
                    j::value_readers_v<KnowledgeSelection, &deserialize_knowledge_selection_value>),
    j::read_through(kPassageOps, j::value_readers_v<KnowledgePassage, &deserialize_knowledge_passage_value>),
    j::read_through(kPropositionOps,
                    j::value_readers_v<CanonProposition, &deserialize_canon_proposition_value>)};
}  // namespace

// `quote_offset` is given `usize_ops` explicitly in place of the default for its 64-bit type.
// Nothing here compares the offset with the length of `paragraph_text`.
SORVEL_JSON_RECORD_TABLE(KnowledgeSelection, "KnowledgeSelection", j::RecordOptions{},
                         j::field<&KnowledgeSelection::paragraph_text>("paragraphText"),
                         j::field<&KnowledgeSelection::quote_offset>("quoteOffset", j::required, {},
                                                                     &j::usize_ops));

// The place of the passage and its quote are plain required fields. Only `selection` may be left
// out, and a passage without one holds no value there rather than an empty selection.
SORVEL_JSON_RECORD_TABLE(
    KnowledgePassage, "KnowledgePassage", j::RecordOptions{}, j::field<&KnowledgePassage::book_id>("bookId"),
    j::field<&KnowledgePassage::section_id>("sectionId"), j::field<&KnowledgePassage::node_id>("nodeId"),
    j::field<&KnowledgePassage::quote>("quote"),
    j::field<&KnowledgePassage::selection>("selection", j::optional_defaulted, {}, &kOptionalSelectionOps));

// Both parts may be missing, so `{}` reads as evidence with neither note nor passage. This table
// does not ask for at least one of them.
SORVEL_JSON_RECORD_TABLE(KnowledgeEvidence, "KnowledgeEvidence", j::RecordOptions{},
                         j::field<&KnowledgeEvidence::note>("note", j::optional_defaulted),
                         j::field<&KnowledgeEvidence::passage>("passage", j::optional_defaulted, {},
                                                               &kOptionalPassageOps));

namespace {
// A truth is looked up by its word on every road.
constexpr j::TypeOps truth_ops = j::type_ops_v<KnowledgeTruth>;
// Wraps the same `truth_ops` in an optional, so the truth of a knowledge record is looked up
// exactly like the truth of a proposition, which uses `truth_ops` directly.
constexpr j::TypeOps optional_truth_ops = j::holder_ops<std::optional<KnowledgeTruth>>(&truth_ops);
constexpr j::NamedReaders truth_readers{
    &j::owned_reader<KnowledgeTruth, &deserialize_knowledge_truth_value>,
    &j::borrowed_reader<KnowledgeTruth, &deserialize_knowledge_truth_value>,
    &j::borrowed_reader<KnowledgeTruth, &deserialize_knowledge_truth_value>,
    &j::text_reader<KnowledgeTruth, &read_knowledge_truth_json>};
// Attaches a text reader as well as the value readers, unlike the `value_readers_v` calls
// elsewhere in these tables, which are given a reader for values alone.
[[maybe_unused]] const bool truth_readers_named = j::read_through(truth_ops, truth_readers);
}  // namespace

// `truth` is required here, while a `KnowledgeRecord` may lack it. Basis and evidence use the ops
// shared with that record.
SORVEL_JSON_RECORD_TABLE(
    CanonProposition, "CanonProposition", j::RecordOptions{}, j::field<&CanonProposition::id>("id"),
    j::field<&CanonProposition::subject_id>("subjectId"), j::field<&CanonProposition::statement>("statement"),
    j::field<&CanonProposition::truth>("truth", j::required, {}, &truth_ops),
    j::field<&CanonProposition::basis>("basis", j::required, {}, &basis_ops),
    j::field<&CanonProposition::evidence>("evidence", j::required, {}, &knowledge_evidence_ops));

// `characterId` and `truth` may both be absent at this level. Whether a given kind or action needs
// them is not tested by the table, so a record that has just been read is not yet known to be
// consistent.
SORVEL_JSON_RECORD_TABLE(
    KnowledgeRecord, "KnowledgeRecord", j::RecordOptions{}, j::field<&KnowledgeRecord::id>("id"),
    j::field<&KnowledgeRecord::kind>("kind"),
    j::field<&KnowledgeRecord::character_id>("characterId", j::optional_defaulted),
    j::field<&KnowledgeRecord::proposition_id>("propositionId"), j::field<&KnowledgeRecord::action>("action"),
    j::field<&KnowledgeRecord::truth>("truth", j::optional_defaulted, {}, &optional_truth_ops),
    j::field<&KnowledgeRecord::basis>("basis", j::required, {}, &basis_ops),
    j::field<&KnowledgeRecord::evidence>("evidence", j::required, {}, &knowledge_evidence_ops));

SORVEL_JSON_RECORD_TABLE(KnowledgeDecision, "KnowledgeDecision", j::RecordOptions{},
                         j::field<&KnowledgeDecision::id>("id"),
                         j::field<&KnowledgeDecision::finding_id>("findingId"),
                         j::field<&KnowledgeDecision::reason>("reason"));

// `decisions` is the one list that may be missing, and it is left out when empty, so knowledge
// without decisions reads back as an empty list. `propositions` and `records` are required and
// therefore written even when they are empty, as `[]`.
SORVEL_JSON_RECORD_TABLE(WorldKnowledge, "WorldKnowledge", j::RecordOptions{},
                         j::field<&WorldKnowledge::propositions>("propositions", j::required, {},
                                                                 &kPropositionsOps),
                         j::field<&WorldKnowledge::records>("records", j::required, {}, &records_ops),
                         j::field<&WorldKnowledge::decisions>("decisions", j::defaulted, j::omit_empty,
                                                              &decisions_ops));

namespace review_fact_change {
// An unknown birth day is written out as null instead of being dropped, as in
// `{"kind":"birth","entityId":"e1","value":null}`. This keeps a change to "unknown" visible in the
// saved review.
SORVEL_JSON_RECORD_TABLE(Birth, "ReviewFactChange::Birth", variant_body(),
                         j::field<&Birth::entity_id>("entityId"),
                         j::field<&Birth::value>("value", j::optional, j::null_when_absent));
SORVEL_JSON_RECORD_TABLE(Pin, "ReviewFactChange::Pin", variant_body(), j::field<&Pin::map_id>("mapId"),
                         j::field<&Pin::pin_id>("pinId"), j::field<&Pin::value>("value"));
SORVEL_JSON_RECORD_TABLE(Rule, "ReviewFactChange::Rule", variant_body(),
                         j::field<&Rule::system_id>("systemId"), j::field<&Rule::rule_id>("ruleId"),
                         j::field<&Rule::value>("value"));
}  // namespace review_fact_change
// As with the basis, the words follow the order of the variant's alternatives: "birth", "pin",
// "rule". The `value` key means something different in each body (a day or null, a point, a
// number), so the tag decides how it is read.
SORVEL_JSON_TAGGED_TABLE(ReviewFactChange, "ReviewFactChange", "kind", "birth", "pin", "rule");
SORVEL_JSON_TAG_READER(ReviewFactChange, review_fact_change_kind_from_value);
// No tag is written, so the shape of the JSON decides: 12 becomes the number 12.0, null becomes
// the number alternative holding nothing, and a point is what remains. A default-made value is
// also the empty number, since that alternative stands first.
SORVEL_JSON_UNTAGGED_TABLE(ReviewFactValue, "ReviewFactValue");

namespace {
// A review's change and its findings, from a parsed value, are read by their own readers.
constexpr j::TypeOps kChangeOps = j::type_ops_v<ReviewFactChange>;
constexpr j::TypeOps kFindingOps = j::type_ops_v<ReviewFinding>;
// Lets each finding of a review be read through `kFindingOps`, and so through the reader named on
// it below. Records and drafts share this list.
constexpr j::TypeOps kFindingsOps = j::holder_ops<std::vector<ReviewFinding>>(&kFindingOps);
// The readers are named on `kChangeOps` and `kFindingOps`, which are separate copies of the types'
// own ops. The named readers themselves call `read_value` for the type, so they start from the
// general ops and not from these copies.
[[maybe_unused]] const bool kReviewReadersNamed[] = {
    j::read_through(kChangeOps, j::value_readers_v<ReviewFactChange, &read_review_fact_change_value_2>),
    j::read_through(kFindingOps, j::value_readers_v<ReviewFinding, &deserialize_review_finding_value>)};
}  // namespace

// `evidence_list_ops` sends each evidence item through `read_evidence_item` or its reporting twin.
// The table has six fields, a count repeated where `kFindingKeys` is set up.
SORVEL_JSON_RECORD_TABLE(ReviewFinding, "ReviewFinding", j::RecordOptions{},
                         j::field<&ReviewFinding::id>("id"),
                         j::field<&ReviewFinding::classification>("classification"),
                         j::field<&ReviewFinding::outcome>("outcome", j::optional_defaulted),
                         j::field<&ReviewFinding::title>("title"), j::field<&ReviewFinding::detail>("detail"),
                         j::field<&ReviewFinding::evidence>("evidence", j::required, {}, &evidence_list_ops));

// `change`, `findings` and `commonFindings` use ops shared with the draft table below. The twelve
// fields here are counted again at `kReviewKeys`, so a field added to this table needs that number
// raised too.
SORVEL_JSON_RECORD_TABLE(
    ChangeReviewRecord, "ChangeReviewRecord", j::RecordOptions{}, j::field<&ChangeReviewRecord::id>("id"),
    j::field<&ChangeReviewRecord::world_id>("worldId"),
    j::field<&ChangeReviewRecord::book_id>("bookId", j::optional_defaulted),
    j::field<&ChangeReviewRecord::accepted_at>("acceptedAt"),
    j::field<&ChangeReviewRecord::change>("change", j::required, {}, &kChangeOps),
    j::field<&ChangeReviewRecord::before>("before"), j::field<&ChangeReviewRecord::after>("after"),
    j::field<&ChangeReviewRecord::target_label>("targetLabel"),
    j::field<&ChangeReviewRecord::findings>("findings", j::required, {}, &kFindingsOps),
    j::field<&ChangeReviewRecord::common_findings>("commonFindings", j::optional_defaulted,
                                                   kWithoutCommonFindings, &common_findings_field_ops),
    j::field<&ChangeReviewRecord::dismissals>("dismissals"),
    j::field<&ChangeReviewRecord::reverted_at>("revertedAt", j::optional_defaulted));

// A draft has the same body as an accepted review, with `savedAt` in place of `acceptedAt` and no
// `revertedAt`. Since both tables name the same ops, a draft's saved evidence passes the same
// check as a record's. A field meant for both has to be added to both tables.
SORVEL_JSON_RECORD_TABLE(
    ChangeReviewDraft, "ChangeReviewDraft", j::RecordOptions{}, j::field<&ChangeReviewDraft::id>("id"),
    j::field<&ChangeReviewDraft::world_id>("worldId"),
    j::field<&ChangeReviewDraft::book_id>("bookId", j::optional_defaulted),
    j::field<&ChangeReviewDraft::saved_at>("savedAt"),
    j::field<&ChangeReviewDraft::change>("change", j::required, {}, &kChangeOps),
    j::field<&ChangeReviewDraft::before>("before"), j::field<&ChangeReviewDraft::after>("after"),
    j::field<&ChangeReviewDraft::target_label>("targetLabel"),
    j::field<&ChangeReviewDraft::findings>("findings", j::required, {}, &kFindingsOps),
    j::field<&ChangeReviewDraft::common_findings>("commonFindings", j::optional_defaulted,
                                                  kWithoutCommonFindings, &common_findings_field_ops),
    j::field<&ChangeReviewDraft::dismissals>("dismissals"));

// The key identifiers every reader of these records finds its fields through.
Result<std::size_t> knowledge_passage_field_from_key(std::string_view key) {
  // The result is a position one above the field's number in the table. An unknown key is not an
  // error: it gives `kNoField` as an ordinary successful result, and whatever the failed lookup
  // held is dropped.
  auto field = j::field_number_of_key(sorvel_json_record_info_KnowledgePassage, key);
  return field ? Result<std::size_t>(field.value() + 1) : Result<std::size_t>(j::kNoField);
}
Result<std::size_t> canon_proposition_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_CanonProposition, key);
  return field ? Result<std::size_t>(field.value() + 1) : Result<std::size_t>(j::kNoField);
}
std::size_t review_finding_field_from_key(std::string_view key) {
  // Returns the field's number without the shift used for passages, propositions and drafts, and a
  // plain number instead of a `Result`. The two styles are not interchangeable: each needs its own
  // adapter when it is registered below.
  return j::field_number_or_other(sorvel_json_record_info_ReviewFinding, key);
}
std::size_t change_review_record_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_ChangeReviewRecord, key);
}
Result<std::size_t> change_review_draft_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_ChangeReviewDraft, key);
  return field ? Result<std::size_t>(field.value() + 1) : Result<std::size_t>(j::kNoField);
}

namespace {
// `field_number_from_position` is the counterpart of the added one in
// `knowledge_passage_field_from_key`. Change the shift in one place only and keys would be matched
// to the neighbouring fields.
[[maybe_unused]] const bool kPassageKeys = j::identify_fields_by(
    sorvel_json_record_info_KnowledgePassage, field_number_from_position<&knowledge_passage_field_from_key>);
[[maybe_unused]] const bool kPropositionKeys = j::identify_fields_by(
    sorvel_json_record_info_CanonProposition, field_number_from_position<&canon_proposition_field_from_key>);
// The 6 is the number of fields in the `ReviewFinding` table, from `id` to `evidence`, and marks
// where "other" keys begin. It is written by hand and must follow the table.
[[maybe_unused]] const bool kFindingKeys = j::identify_fields_by(
    sorvel_json_record_info_ReviewFinding, j::skip_other_key<&review_finding_field_from_key, 6>);
[[maybe_unused]] const bool kReviewKeys = j::identify_fields_by(
    sorvel_json_record_info_ChangeReviewRecord, j::skip_other_key<&change_review_record_field_from_key, 12>);
[[maybe_unused]] const bool kDraftKeys =
    j::identify_fields_by(sorvel_json_record_info_ChangeReviewDraft,
                          field_number_from_position<&change_review_draft_field_from_key>);
}  // namespace

// `scope` and `decision` are plain strings here, so a scope such as "book" reads without an error
// and is refused only later by `check_assistance_decisions`. Code that reads a single decision
// through this table alone does not get that check.
SORVEL_JSON_RECORD_TABLE(WorldAssistanceDecision, "WorldAssistanceDecision", j::RecordOptions{},
                         j::field<&WorldAssistanceDecision::id>("id"),
                         j::field<&WorldAssistanceDecision::world_id>("worldId"),
                         j::field<&WorldAssistanceDecision::scope>("scope"),
                         j::field<&WorldAssistanceDecision::scope_id>("scopeId"),
                         j::field<&WorldAssistanceDecision::finding_id>("findingId"),
                         j::field<&WorldAssistanceDecision::reason>("reason"),
                         j::field<&WorldAssistanceDecision::decision>("decision"),
                         j::field<&WorldAssistanceDecision::finding>("finding", j::optional_defaulted));

std::size_t world_assistance_decision_field_from_key(std::string_view key) {
  return j::field_number_or_other(sorvel_json_record_info_WorldAssistanceDecision, key);
}
namespace {
// The 8 matches the eight fields of the table above, from `id` to `finding`; it has to change
// together with them.
[[maybe_unused]] const bool kDecisionKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldAssistanceDecision,
                          j::skip_other_key<&world_assistance_decision_field_from_key, 8>);
}  // namespace

Result<ReviewFactChange> read_review_fact_change(std::string_view text) {
  return j::read_text<ReviewFactChange>(text);
}
Result<ReviewFinding> deserialize_review_finding_value(const j::Value& value) {
  return j::read_value<ReviewFinding>(value);
}
Result<ReviewFactChange> read_review_fact_change(const j::Value& value) {
  return j::read_value<ReviewFactChange>(value);
}
// This is the reader named on `kChangeOps`, so the change inside a record or draft and a change
// read on its own from a value end in the same call.
Result<ReviewFactChange> read_review_fact_change_value_2(const j::Value& value) {
  return read_review_fact_change(value);
}
Result<ReviewFactValue> read_review_fact_value(std::string_view text) {
  return j::read_text<ReviewFactValue>(text);
}
Result<ReviewFactValue> read_review_fact_value(const j::Value& value) {
  return j::read_value<ReviewFactValue>(value);
}
Result<ReviewPoint> read_review_point(std::string_view text) { return j::read_text<ReviewPoint>(text); }
Result<ReviewPoint> read_review_point(const j::Value& value) { return j::read_value<ReviewPoint>(value); }
Result<KnowledgeBasis> read_knowledge_basis(std::string_view text) {
  return j::read_text<KnowledgeBasis>(text);
}
// Goes to the reader that the `basis` fields of propositions and records also use, so a basis read
// alone from a value behaves as it does inside them.
Result<KnowledgeBasis> read_knowledge_basis(const j::Value& value) {
  return read_knowledge_basis_value_2(value);
}

Result<std::optional<std::vector<j::Value>>> read_saved_review_evidence(const j::Value& value) {
  std::optional<std::vector<j::Value>> out;
  // The empty braces mean default options, so no sink is passed; `review_evidence_tracked` relies
  // on there being nothing to report. The check has run by the time this returns without an error.
  Result<void> r = j::engine::read_value(common_findings_ops, &out, value, {});
  if (!r) return std::move(r).take_error();
  return out;
}
Result<std::optional<std::vector<j::Value>>> read_saved_review_evidence(j::TextCursor& text) {
  std::optional<std::vector<j::Value>> out;
  // Reads at the cursor's present place inside a larger text. The `commonFindings` field uses this
  // overload, which is why its errors point into the whole review.
  Result<void> r = j::engine::read_text_at(common_findings_ops, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}
Result<std::optional<std::vector<j::Value>>> read_saved_review_evidence(std::string_view text) {
  std::optional<std::vector<j::Value>> out;
  // Takes a text that holds the evidence alone, in contrast to the cursor overload, and applies
  // the same check.
  Result<void> r = j::engine::read_text(common_findings_ops, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}

}  // namespace sorvel::model
