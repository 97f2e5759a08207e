// The crash safety of accepting a suggested edit. An accept writes the book file,
// `suggestions.json` and `manifest.json` as one journalled transaction under
// `.session-suggestions-transaction`; when a stop leaves that folder behind, the next opening of
// the book finishes or rolls it back and leaves `.session-suggestions-recovered`, which refuses
// every book write until the book is reopened, so that a stale copy held by the front end cannot
// overwrite the recovered files.
//
// States of a folder: settled (neither name), committing (journal only), recovering (both),
// recovered (marker only). The gates themselves live with the other recovery gates.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"

namespace sorvel::persistence {

inline constexpr const char* kSuggestionTransactionFolder = ".session-suggestions-transaction";
inline constexpr const char* kSuggestionRecoveredMarker = ".session-suggestions-recovered";
inline constexpr const char* kSuggestionsFile = "suggestions.json";

// The three names above, which a manifest may not give its book or styles file.
bool is_reserved_suggestion_name(const std::string& name);

// Refuses a folder that lies inside the immutable base of an experimental branch.
Result<void> refuse_branch_base(const std::filesystem::path& canonical_folder);

// With a pending transaction: recovers it, then refuses with the recovered text; otherwise the
// recovery gate. For writers that save a book on behalf of another operation.
Result<void> check_suggestion_store_settled(const std::filesystem::path& folder);

// Creates the marker ("1", created new, flushed) or checks the one there ("1" or empty).
Result<void> ensure_suggestion_recovered_marker(const std::filesystem::path& folder);
// Removes a valid marker; an invalid one is reported and kept.
Result<void> clear_suggestion_recovered_marker(const std::filesystem::path& folder);
// The same, giving up (marker kept) when the read deadline has passed before the removal.
Result<void> clear_suggestion_recovered_marker_in_time(const std::filesystem::path& folder,
                                                       const ReadDeadline& deadline);

// Finishes an interrupted accept: the marker first, then the journal rolled forward or back.
// Nothing to do (and no lock taken) without the transaction folder.
Result<void> finish_suggestion_recovery(const std::filesystem::path& folder);

// Lets every project load and open run the recovery above (installed once at start-up).
void install_suggestion_recovery();

}  // namespace sorvel::persistence
