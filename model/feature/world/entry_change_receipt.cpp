// Field tables of the entry change receipt.
#include "model/feature/world/entry_change_receipt.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Binds the receipt of an entry change and its saved-file rows to their JSON keys. The row's table
// stands before the receipt's, whose `files` is a list of such rows. All four texts of a row are
// required, so a row without `after` fails the read.
SORVEL_JSON_RECORD_TABLE(EntryChangeSavedFile, "SavedFile", j::RecordOptions{},
                         j::field<&EntryChangeSavedFile::owner>("owner"),
                         j::field<&EntryChangeSavedFile::path>("path"),
                         j::field<&EntryChangeSavedFile::before>("before"),
                         j::field<&EntryChangeSavedFile::after>("after"));

// Only `history` and `sourceName` may be missing when read. The first then keeps the merge
// folder's name from the struct, the second stays empty. The order of the fields is also the
// written key order, so moving one changes the file.
SORVEL_JSON_RECORD_TABLE(EntryChangeReceipt, "Receipt", j::RecordOptions{},
                         j::field<&EntryChangeReceipt::history>("history", j::defaulted),
                         j::field<&EntryChangeReceipt::version>("version"),
                         j::field<&EntryChangeReceipt::id>("id"),
                         j::field<&EntryChangeReceipt::source_revision>("sourceRevision"),
                         j::field<&EntryChangeReceipt::after_revision>("afterRevision"),
                         j::field<&EntryChangeReceipt::review_revision>("reviewRevision"),
                         j::field<&EntryChangeReceipt::source_id>("sourceId"),
                         j::field<&EntryChangeReceipt::source_name>("sourceName", j::defaulted),
                         j::field<&EntryChangeReceipt::target_id>("targetId"),
                         j::field<&EntryChangeReceipt::prepared_at>("preparedAt"),
                         j::field<&EntryChangeReceipt::files>("files"),
                         j::field<&EntryChangeReceipt::undone>("undone"));

}  // namespace sorvel::model
