// The checks of a World's knowledge.
#include "model/world/knowledge/knowledge_checks.hpp"

#include <set>
#include <string>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "model/world/knowledge/knowledge_readers.hpp"
#include "model/world/records/key_readers.hpp"
#include "model/world/records/named_reader_ops.hpp"

namespace sorvel::model {

namespace {

// JavaScript's safe integers: days beyond them cannot be stored by the front end exactly.
constexpr std::int64_t kMaxSafeDay = 9007199254740991;

// The loop has no step of its own because `utf::next` moves `i` past each character it decodes.
// From U+10000 up a character takes a surrogate pair: U+1F600 leaves 0xF600 after the subtraction,
// whose upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
std::u16string utf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf::next(text, i);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Both texts are converted so that sizes and offset count the same units: in a paragraph of
// U+1F600, a space and `yes`, the quote `yes` stands at offset 3, not at 2 (characters) or 5
// (bytes).
bool selection_holds_quote(const KnowledgeSelection& selection, std::string_view quote) {
  const std::u16string paragraph = utf16(selection.paragraph_text);
  const std::u16string wanted = utf16(quote);
  // Compared without adding, so an offset near the top of its range cannot wrap.
  if (selection.quote_offset > paragraph.size() ||
      wanted.size() > paragraph.size() - selection.quote_offset) {
    return false;
  }
  // The cast loses nothing, as the offset is by now at most the paragraph's size. In 10 units a
  // quote of 4 fits at offset 6 and is refused at 7, where 3 remain.
  return paragraph.compare(static_cast<std::size_t>(selection.quote_offset), wanted.size(), wanted) == 0;
}

// Ids are tested for being blank, not looked up. The closing `std::get` relies on Order being the
// one alternative left, so a new kind of basis needs its own branch before it.
bool basis_is_valid(const KnowledgeBasis& basis) {
  if (const auto* day = std::get_if<knowledge_basis::Day>(&basis)) {
    return day->day >= -kMaxSafeDay && day->day <= kMaxSafeDay;
  }
  if (const auto* event = std::get_if<knowledge_basis::Event>(&basis)) return !utf::is_blank(event->event_id);
  const auto& order = std::get<knowledge_basis::Order>(basis);
  return !utf::is_blank(order.book_id) && !utf::is_blank(order.section_id);
}

// A disclosure has no owner, so even a blank `character_id` refuses it when present, and `reveal`
// is reserved for it. Other kinds need a character that is not blank.
bool owner_is_valid(const KnowledgeRecord& record) {
  if (record.kind == KnowledgeKind::disclosure) {
    return !record.character_id && record.action == KnowledgeAction::reveal;
  }
  return record.character_id && !utf::is_blank(*record.character_id) &&
         record.action != KnowledgeAction::reveal;
}

// Only `forget` may leave `truth` out, and a `forget` that carries one passes too.
bool record_is_valid(const KnowledgeRecord& record) {
  return owner_is_valid(record) && !utf::is_blank(record.proposition_id) &&
         (record.truth || record.action == KnowledgeAction::forget) && basis_is_valid(record.basis) &&
         knowledge_evidence_is_valid(record.evidence);
}

}  // namespace

bool knowledge_evidence_is_valid(const KnowledgeEvidence& evidence) {
  if (evidence.passage) {
    const KnowledgePassage& p = *evidence.passage;
    if (utf::is_blank(p.book_id) || utf::is_blank(p.section_id) || utf::is_blank(p.node_id) ||
        utf::is_blank(p.quote)) {
      return false;
    }
    // The quote is known not to be blank here; an empty one would match at any offset up to the
    // paragraph's end.
    return !p.selection || selection_holds_quote(*p.selection, p.quote);
  }
  return evidence.note && !utf::is_blank(*evidence.note);
}

Result<void> check_world_knowledge(const WorldKnowledge& knowledge) {
  // The views point into the strings of `knowledge`, which must stay unchanged while the set is in
  // use.
  std::set<std::string_view> ids;
  // Tests and records in one step: a blank id is refused before it is inserted, and a repeated one
  // by the failed insert. A decision with the id of a proposition is caught too, since the set is
  // shared.
  auto fresh = [&](const std::string& id) { return !utf::is_blank(id) && ids.insert(id).second; };
  for (const CanonProposition& p : knowledge.propositions) {
    if (!fresh(p.id)) return make_error(std::string(kKnowledgeIdsRefused));
  }
  for (const KnowledgeRecord& r : knowledge.records) {
    if (!fresh(r.id)) return make_error(std::string(kKnowledgeIdsRefused));
  }
  for (const KnowledgeDecision& d : knowledge.decisions) {
    if (!fresh(d.id)) return make_error(std::string(kKnowledgeIdsRefused));
  }
  // Starts only after all ids have passed, so a repeated decision id is reported ahead of a
  // proposition without a statement.
  for (const CanonProposition& p : knowledge.propositions) {
    if (utf::is_blank(p.subject_id) || utf::is_blank(p.statement) || !basis_is_valid(p.basis) ||
        !knowledge_evidence_is_valid(p.evidence)) {
      return make_error(std::string(kPropositionRefused));
    }
  }
  for (const KnowledgeRecord& r : knowledge.records) {
    if (!record_is_valid(r)) return make_error(std::string(kKnowledgeRecordRefused));
  }
  for (const KnowledgeDecision& d : knowledge.decisions) {
    if (utf::is_blank(d.finding_id) || utf::is_blank(d.reason)) {
      return make_error(std::string(kKnowledgeDecisionRefused));
    }
  }
  return {};
}

namespace {
namespace j = sorvel::json;
using Knowledge = std::optional<WorldKnowledge>;

// The knowledge, when given, is read by its own readers (the tracked one reports what it skips)
// and then checked whole.
constexpr j::CustomInfo kKnowledgeInfo =
    named_reader_info<WorldKnowledge, deserialize_world_knowledge_value, deserialize_world_knowledge_tracked>(
        "struct WorldKnowledge");
constexpr j::TypeOps kKnowledgeItemOps = j::custom_ops(&kKnowledgeInfo);
constexpr j::TypeOps kKnowledgeOps = j::holder_ops<Knowledge>(&kKnowledgeItemOps);

// Absent knowledge succeeds unchecked, which keeps `check_world_knowledge` free of the optional.
Result<void> check_present(const Knowledge& knowledge) {
  return knowledge ? check_world_knowledge(*knowledge) : Result<void>{};
}
}  // namespace

Result<Knowledge> read_world_knowledge_a(j::TextCursor& text) {
  return key_readers::from_text<Knowledge>(kKnowledgeOps, &check_present, text);
}
Result<Knowledge> read_world_knowledge_b(j::TextCursor& text) { return read_world_knowledge_a(text); }
Result<Knowledge> read_world_knowledge_c(j::Value&& value) {
  return key_readers::taken<Knowledge>(kKnowledgeOps, &check_present, std::move(value));
}
Result<Knowledge> read_world_knowledge_d(const j::Value& value) {
  return key_readers::borrowed<Knowledge>(kKnowledgeOps, &check_present, value);
}
Result<Knowledge> read_world_knowledge_e(const j::Value& value, j::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<Knowledge>(kKnowledgeOps, &check_present, value, &unknown_keys);
}

}  // namespace sorvel::model
