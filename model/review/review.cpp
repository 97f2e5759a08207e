// Field tables of the change-review records.
#include "model/review/review.hpp"

#include <algorithm>
#include <array>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/review/span_readers.hpp"
#include "model/story/utf.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// The word check runs as the value is read, so it is reported before later keys and before
// missing ones. The evidence's optional field takes null as none before it gets here.
Result<void> read_block_kind(const j::Value& in, ManuscriptBlockKind& out) {
  auto kind = read_review_evidence_node_kind(in);
  if (!kind) return std::move(kind).take_error();
  // No word means the value was null, which a bare kind cannot hold. Reading the same value as a
  // string is done only to obtain the engine's own type error.
  if (!*kind) {
    auto refused = j::read_value<std::string>(in);
    return refused ? Result<void>{} : Result<void>{std::move(refused).take_error()};
  }
  // Reached only with an accepted word, so a refused value leaves `out` as it was.
  out.word = std::move(**kind);
  return {};
}

j::Value write_block_kind(const ManuscriptBlockKind& in) { return j::Value(in.word); }

// 2^53 - 1, the top of the range in which a double, and so a JavaScript number, holds each integer
// exactly.
constexpr std::uint64_t kMaxSafeInteger = 9007199254740991ull;

// Span positions count UTF-16 units, not bytes: "é" is two bytes in UTF-8 but one unit, and an
// emoji outside the basic plane is four bytes but two units. The cap also bounds span ends, since
// an end may not pass this length.
std::uint64_t utf16_length(std::string_view s) {
  return std::min<std::uint64_t>(utf::utf16_length(s), kMaxSafeInteger);
}

// A block source may name every kind whose text a reference captures.
static_assert([] {
  // Compares by index, so the kinds with captured text have to open REVIEW_BLOCK_KINDS in the same
  // order as in REFERENCE_TEXT_BLOCK_KINDS. A kind added to one at a different place stops the
  // build.
  for (std::size_t i = 0; i < REFERENCE_TEXT_BLOCK_KINDS.size(); ++i)
    if (REVIEW_BLOCK_KINDS[i] != REFERENCE_TEXT_BLOCK_KINDS[i].kind) return false;
  return true;
}());

// The text part that spans of a reference into a block of `kind` name; empty for a kind whose
// text is not captured.
// The text part a captured span names for a block of `kind`; empty for a kind without one.
std::string_view text_part_of(std::string_view kind) {
  // These two kinds are answered before the table is asked; the others get the `field` of their
  // table row. Comparison is exact, so "flashback" is not "Flashback".
  if (kind == "paragraph" || kind == "Flashback") return "runs";
  if (!is_reference_text_block_kind(kind)) return {};
  for (const ReferenceTextBlockKind& k : REFERENCE_TEXT_BLOCK_KINDS)
    if (k.kind == kind) return k.field;
  return {};
}

constexpr std::string_view kBadReference =
    "Review references need an exact manuscript source and valid captured text ranges.";

// `node_id` is tested for presence before it is dereferenced, and the walk over the spans comes
// last, once the cheaper tests have passed.
bool reference_is_exact(const std::string& kind, const std::string& id,
                        const std::optional<std::string>& node_id,
                        const std::optional<ManuscriptBlockKind>& node_kind,
                        const ManuscriptReference& reference, const std::string& text) {
  return kind == "manuscript" && !utf::is_blank(id) && node_id && !utf::is_blank(*node_id) &&
         manuscript_reference_fits_text(reference, node_kind ? node_kind->word : "", text);
}

// Evidence without a reference passes untouched. Both ways of making evidence end here: the
// ReviewEvidence table runs it after reading, and review_evidence_from_fields calls it directly.
Result<void> check_evidence(ReviewEvidence& e) {
  if (e.reference && !reference_is_exact(e.kind, e.id, e.node_id, e.node_kind, *e.reference, e.text)) {
    return make_error(std::string(kBadReference));
  }
  return {};
}

}  // namespace

// Accepts "paragraph" on top of the review block kinds; is_review_block_kind alone answers for the
// list.
bool is_manuscript_block_kind(std::string_view word) {
  return word == "paragraph" || is_review_block_kind(word);
}

bool is_reference_text_block_kind(std::string_view kind) {
  return std::any_of(REFERENCE_TEXT_BLOCK_KINDS.begin(), REFERENCE_TEXT_BLOCK_KINDS.end(),
                     [&](const ReferenceTextBlockKind& k) { return k.kind == kind; });
}

bool is_review_block_kind(std::string_view kind) {
  return std::find(REVIEW_BLOCK_KINDS.begin(), REVIEW_BLOCK_KINDS.end(), kind) != REVIEW_BLOCK_KINDS.end();
}

// A value that is not a string gets the engine's own invalid-type message.
Result<std::optional<std::string>> read_review_evidence_node_kind(const j::Value& value) {
  // Null is a valid answer, no kind, and differs from an unsupported word, which is an error.
  if (value.is_null()) return std::optional<std::string>{};
  if (!value.is_string()) {
    auto refused = j::read_value<std::string>(value);
    if (!refused) return std::move(refused).take_error();
  }
  if (!is_manuscript_block_kind(value.as_string()))
    return make_error("Review evidence needs a supported manuscript block kind.");
  return std::optional<std::string>{value.as_string()};
}

// Spans have to name the text part of the block's kind, lie inside the text and come in ascending
// order without touching. One span that breaks a rule refuses the whole reference.
bool manuscript_reference_fits_text(const ManuscriptReference& reference, std::string_view node_kind,
                                    std::string_view text) {
  // A reference with no spans is refused, so the loop below cannot pass by having nothing to
  // check.
  if (utf::is_blank(reference.entity_id) || reference.spans.empty()) return false;
  const std::string_view part = text_part_of(node_kind);
  if (part.empty()) return false;
  const bool items = part == "items";
  const std::uint64_t length = utf16_length(text);
  const ReferenceSpan* previous = nullptr;
  for (const ReferenceSpan& span : reference.spans) {
    // A span runs from `start` up to but not including `end`. In a text of 5 units, 0 to 5 fits,
    // while 3 to 3 is empty and 4 to 6 runs past the end.
    if (span.field != part || span.start >= span.end || span.end > length) return false;
    // An item index has to be there for "items" and has to be missing for other parts. Later lines
    // dereference it on the strength of this test.
    if (items != span.item_index.has_value()) return false;
    // The index has no length to bound it, unlike `end`, so the limit is tested on its own.
    if (items && *span.item_index > kMaxSafeInteger) return false;
    if (previous) {
      // Outside "items" all spans share one text, so each is compared with the one before. Inside,
      // positions start afresh with each item: item 0 at 6 to 9 may be followed by item 1 at 0 to
      // 2.
      const bool same_item = !items || *span.item_index == *previous->item_index;
      if (items && *span.item_index < *previous->item_index) return false;
      // Touching counts as overlap: after 0 to 4, a span from 4 to 8 is refused and one from 5 to
      // 8 passes. Adjoining ranges therefore have to arrive as a single span.
      if (same_item && span.start <= previous->end) return false;
    }
    previous = &span;
  }
  return true;
}

// The members are moved in by position, so this list has to follow the declaration order of
// ReviewEvidence; several share a type, and a swap between those would still compile. The check
// runs on the finished record, after `fields` has been emptied.
Result<ReviewEvidence> review_evidence_from_fields(Fields fields) {
  ReviewEvidence out{std::move(fields.kind),    std::move(fields.id),        std::move(fields.parent_id),
                     std::move(fields.node_id), std::move(fields.node_kind), std::move(fields.reference),
                     std::move(fields.label),   std::move(fields.text)};
  Result<void> checked = check_evidence(out);
  if (!checked) return std::move(checked).take_error();
  return out;
}

SORVEL_JSON_CUSTOM_TABLE(ManuscriptBlockKind, "ManuscriptBlockKind", read_block_kind, write_block_kind);

// Only shape is settled here. Whether the range is ordered and the index belongs is decided in
// manuscript_reference_fits_text, which also has the text and the kind.
SORVEL_JSON_RECORD_TABLE(ReferenceSpan, "ReferenceSpan", j::refuse_unknown_keys(),
                         j::field<&ReferenceSpan::field>("field"),
                         j::field<&ReferenceSpan::item_index>("itemIndex", j::optional_defaulted),
                         j::field<&ReferenceSpan::start>("start"), j::field<&ReferenceSpan::end>("end"));

// Looks the key up in the table's own record info, so the keys are listed in one place only.
Result<std::size_t> reference_span_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_ReferenceSpan, key);
}
Result<ReferenceSpan> read_reference_span_from_value(const j::Value& object) {
  return j::read_value<ReferenceSpan>(object);
}
Result<ReferenceSpan> visit_reference_span(const j::Value& array) {
  return j::read_value<ReferenceSpan>(array);
}

namespace {
// The range entry of a parsed value: an array by position, an object by key; the table refuses
// any other kind, naming the record.
Result<ReferenceSpan> read_reference_span_entry(const j::Value& value) {
  // Arrays and objects go to separately named functions, though both end in the same typed read.
  if (value.is_array()) return visit_reference_span(value);
  if (value.is_object()) return read_reference_span_from_value(value);
  return j::read_value<ReferenceSpan>(value);
}
constexpr j::TypeOps kSpanOps = j::type_ops_v<ReferenceSpan>;
constexpr j::TypeOps kSpansOps = j::holder_ops<std::vector<ReferenceSpan>>(&kSpanOps);
// Attached to kSpanOps, a copy of the type's ops. The entry reader itself finishes with the plain
// typed read of ReferenceSpan.
[[maybe_unused]] const bool kSpanReadersNamed =
    j::read_through(kSpanOps, j::value_readers_v<ReferenceSpan, &read_reference_span_entry>);
[[maybe_unused]] const bool kReferenceSpanKeys =
    j::identify_fields_by(sorvel_json_record_info_ReferenceSpan, reference_span_field_from_key);
}  // namespace

// Uses the same list ops as the `spans` field of ManuscriptReference, so a list read alone and one
// inside a reference follow the same path.
Result<std::vector<ReferenceSpan>> read_reference_spans_from_value(const j::Value& list) {
  std::vector<ReferenceSpan> spans;
  if (auto r = j::engine::read_value(kSpansOps, &spans, list, {}); !r) return std::move(r).take_error();
  return spans;
}

SORVEL_JSON_RECORD_TABLE(ManuscriptReference, "ManuscriptReference", j::refuse_unknown_keys(),
                         j::field<&ManuscriptReference::entity_id>("entityId"),
                         j::field<&ManuscriptReference::spans>("spans", j::required, {}, &kSpansOps));

// This table carries no evidence check, so a Fields value may hold a reference that does not fit
// its text; review_evidence_from_fields applies the check when it is turned into evidence.
SORVEL_JSON_RECORD_TABLE(Fields, "Fields", j::RecordOptions{}, j::field<&Fields::kind>("kind"),
                         j::field<&Fields::id>("id"), j::field<&Fields::parent_id>("parentId"),
                         j::field<&Fields::node_id>("nodeId"),
                         j::field<&Fields::node_kind>("nodeKind", j::optional_defaulted),
                         j::field<&Fields::reference>("reference"), j::field<&Fields::label>("label"),
                         j::field<&Fields::text>("text"));

// The same keys as `Fields`, and the same name in errors: evidence is read through them.
SORVEL_JSON_RECORD_TABLE(ReviewEvidence, "Fields",
                         (j::RecordOptions{false, false, false, j::check<&check_evidence>()}),
                         j::field<&ReviewEvidence::kind>("kind"), j::field<&ReviewEvidence::id>("id"),
                         j::field<&ReviewEvidence::parent_id>("parentId"),
                         j::field<&ReviewEvidence::node_id>("nodeId"),
                         j::field<&ReviewEvidence::node_kind>("nodeKind", j::optional_defaulted),
                         j::field<&ReviewEvidence::reference>("reference"),
                         j::field<&ReviewEvidence::label>("label"), j::field<&ReviewEvidence::text>("text"));

// The table's check runs as part of this read, so a reference that does not fit comes back as an
// error, not as evidence.
Result<ReviewEvidence> read_review_evidence_value(const j::Value& value) {
  return j::read_value<ReviewEvidence>(value);
}

SORVEL_JSON_RECORD_TABLE(ReviewPoint, "ReviewPoint", j::RecordOptions{}, j::field<&ReviewPoint::x>("x"),
                         j::field<&ReviewPoint::y>("y"));

}  // namespace sorvel::model
