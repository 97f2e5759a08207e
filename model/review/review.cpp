// Field tables of the change-review records.
#include "model/review/review.hpp"

#include <algorithm>
#include <array>

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

constexpr std::array<std::string_view, 26> kManuscriptBlockKinds = {
    "paragraph",    "heading",         "block_quote",   "List",     "Letter",    "Excerpt",
    "Endnote",      "Epigraph",        "Redacted",      "Footnote", "Flashback", "DiaryEntry",
    "WrittenNote",  "NewsArticle",     "DreamSequence", "Song",     "Sign",      "Verse",
    "Table",        "Recipe",          "Timeline",      "Playlist", "CodeBlock", "StatBlock",
    "ListeningCue", "TextConversation"};

// The word check runs as the value is read, so it is reported before later keys and before
// missing ones. A value that is not a string gets the engine's own invalid-type message.
Result<void> read_block_kind(const j::Value& in, ManuscriptBlockKind& out) {
  if (!in.is_string()) {
    auto refused = j::read_value<std::string>(in);
    return refused ? Result<void>{} : Result<void>{std::move(refused).take_error()};
  }
  if (!is_manuscript_block_kind(in.as_string())) {
    return make_error("Review evidence needs a supported manuscript block kind.");
  }
  out.word = in.as_string();
  return {};
}

j::Value write_block_kind(const ManuscriptBlockKind& in) { return j::Value(in.word); }

}  // namespace

bool is_manuscript_block_kind(std::string_view word) {
  return std::find(kManuscriptBlockKinds.begin(), kManuscriptBlockKinds.end(), word) !=
         kManuscriptBlockKinds.end();
}

SORVEL_JSON_CUSTOM_TABLE(ManuscriptBlockKind, "ManuscriptBlockKind", read_block_kind, write_block_kind);

SORVEL_JSON_RECORD_TABLE(ReferenceSpan, "ReferenceSpan", j::refuse_unknown_keys(),
                         j::field<&ReferenceSpan::field>("field"),
                         j::field<&ReferenceSpan::item_index>("itemIndex"),
                         j::field<&ReferenceSpan::start>("start"), j::field<&ReferenceSpan::end>("end"));

SORVEL_JSON_RECORD_TABLE(ManuscriptReference, "ManuscriptReference", j::refuse_unknown_keys(),
                         j::field<&ManuscriptReference::entity_id>("entityId"),
                         j::field<&ManuscriptReference::spans>("spans"));

SORVEL_JSON_RECORD_TABLE(Fields, "Fields", j::RecordOptions{}, j::field<&Fields::kind>("kind"),
                         j::field<&Fields::id>("id"), j::field<&Fields::parent_id>("parentId"),
                         j::field<&Fields::node_id>("nodeId"), j::field<&Fields::node_kind>("nodeKind"),
                         j::field<&Fields::reference>("reference"), j::field<&Fields::label>("label"),
                         j::field<&Fields::text>("text"));

SORVEL_JSON_RECORD_TABLE(ReviewPoint, "ReviewPoint", j::RecordOptions{}, j::field<&ReviewPoint::x>("x"),
                         j::field<&ReviewPoint::y>("y"));

}  // namespace sorvel::model
