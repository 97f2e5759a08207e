/*
 * Binds the structs of suggested edits to their JSON keys and reads a whole suggestions text into
 * a Document. The nesting follows the types: a Document holds suggestions, and a Suggestion holds
 * one patch. Each table has a key lookup over it, which is handed to the JSON layer during static
 * initialisation, so the final read function needs to name just the root type.
 */
#include "model/feature/writing/suggestion_patch.hpp"

#include "json/field_identifiers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The two neighbour ids may be missing, and none is written out as null; the other three keys must
// be there.
SORVEL_JSON_RECORD_TABLE(SuggestionPatch, "SuggestionPatch", j::refuse_unknown_keys(),
                         j::field<&SuggestionPatch::section_id>("sectionId"),
                         j::field<&SuggestionPatch::before>("before"),
                         j::field<&SuggestionPatch::after>("after"),
                         j::field<&SuggestionPatch::preceding_id>("precedingId", j::optional, j::null_when_absent),
                         j::field<&SuggestionPatch::following_id>("followingId", j::optional, j::null_when_absent));

// No field here has a presence argument, so the struct's initial values, such as revision 0, never
// stand in for a missing key.
SORVEL_JSON_RECORD_TABLE(Suggestion, "Suggestion", j::refuse_unknown_keys(), j::field<&Suggestion::id>("id"),
                         j::field<&Suggestion::revision>("revision"),
                         j::field<&Suggestion::author_key>("authorKey"),
                         j::field<&Suggestion::author_name>("authorName"),
                         j::field<&Suggestion::created_at>("createdAt"),
                         j::field<&Suggestion::updated_at>("updatedAt"),
                         j::field<&Suggestion::status>("status"), j::field<&Suggestion::patch>("patch"));

SORVEL_JSON_RECORD_TABLE(Document, "Document", j::refuse_unknown_keys(),
                         j::field<&Document::version>("version"), j::field<&Document::book_id>("bookId"),
                         j::field<&Document::revision>("revision"),
                         j::field<&Document::suggestions>("suggestions"));

Result<std::size_t> match_suggestion_field(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_Suggestion, key);
}
Result<std::size_t> suggestion_patch_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_SuggestionPatch, key);
}
Result<std::size_t> suggestions_document_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_Document, key);
}
// These constants exist for the call in their initialiser, which ties a table to its lookup;
// nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool kSuggestionKeys =
    j::identify_fields_by(sorvel_json_record_info_Suggestion, match_suggestion_field);
[[maybe_unused]] const bool kSuggestionPatchKeys =
    j::identify_fields_by(sorvel_json_record_info_SuggestionPatch, suggestion_patch_field_from_key);
[[maybe_unused]] const bool kSuggestionsDocumentKeys =
    j::identify_fields_by(sorvel_json_record_info_Document, suggestions_document_field_from_key);

Result<Document> read_suggestions_document(std::string_view text) { return j::read_text<Document>(text); }

}  // namespace sorvel::model
