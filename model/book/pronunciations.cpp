// Field tables of the pronunciation list.
#include "model/book/pronunciations.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(PronunciationEntry, "PronunciationEntry", j::RecordOptions{},
                         j::field<&PronunciationEntry::term>("term"),
                         j::field<&PronunciationEntry::phonetic>("phonetic"),
                         j::field<&PronunciationEntry::ipa>("ipa", j::optional));

// Both keys are marked required, so the defaults in the struct, version 1 and no entries, do not
// stand in for a key that is absent from a stored file; they serve a value built in code.
SORVEL_JSON_RECORD_TABLE(PronunciationFile, "PronunciationFile", j::RecordOptions{},
                         j::field<&PronunciationFile::version>("version", j::required),
                         j::field<&PronunciationFile::entries>("entries", j::required));

}  // namespace sorvel::model
