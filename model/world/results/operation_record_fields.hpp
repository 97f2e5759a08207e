// The field descriptions of the records that the receipts and markers of World operations hold,
// so that each operation can read them through its own record entry (json/named_readers.hpp):
// an array by the record's positional reader, anything else by its table.
#pragma once

#include "json/record.hpp"

namespace sorvel::model {

extern const json::TypeOps kSavedFileEntry;    // an element of an entry-change receipt's `files`
extern const json::TypeOps kImportDeltaEntry;  // an element of an import receipt's `entities`, `relations`
extern const json::TypeOps kTransferRequestEntry;   // `request` of the series-transfer record
extern const json::TypeOps kTransferIdentityEntry;  // an element of that record's `identities`
extern const json::TypeOps kBookIdentityEntry;      // `book` of the promotion-restore record

}  // namespace sorvel::model
