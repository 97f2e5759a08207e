/*
 * Maps journals to and from compact JSON through one table per record, used for both writing and
 * reading. Only the shape is checked here; versions, paths and hashes are left to
 * load_transaction_journal.
 */
#include "src/persistence/transactions/transaction_journal.hpp"

namespace sorvel::persistence {

namespace j = sorvel::json;

// Journals are read back by recovery, so anything unexpected in them is refused, never skipped.
SORVEL_JSON_RECORD_TABLE(Entry, "Entry", j::refuse_unknown_keys(), j::field<&Entry::owner>("owner"),
                         j::field<&Entry::path>("path"),
                         j::field<&Entry::before>("before", j::null_when_absent),
                         j::field<&Entry::after>("after", j::null_when_absent),
                         j::field<&Entry::temp>("temp", j::null_when_absent));

// "directories" may be absent, so a version 1 journal, which cannot list any, still reads;
// "version" and "entries" have no such allowance.
SORVEL_JSON_RECORD_TABLE(Journal, "Journal", j::refuse_unknown_keys(), j::field<&Journal::version>("version"),
                         j::field<&Journal::entries>("entries"),
                         j::field<&Journal::directories>("directories", j::defaulted));

std::string write_journal(const Journal& journal) { return j::write_compact(journal); }

Result<Journal> read_journal(std::string_view text) { return j::read_text<Journal>(text); }

}  // namespace sorvel::persistence
