// Field table of a system-use declaration.
#include "model/feature/system_uses.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(SystemUse, "SystemUse", j::RecordOptions{},
                         j::field<&SystemUse::section_id>("sectionId"),
                         j::field<&SystemUse::system_id>("systemId"),
                         j::field<&SystemUse::values>("values", j::defaulted, j::omit_empty),
                         j::field<&SystemUse::accepted>("accepted", j::defaulted, j::omit_empty));

SORVEL_JSON_RECORD_TABLE(SystemUseFile, "SystemUseFile", j::RecordOptions{},
                         j::field<&SystemUseFile::version>("version"),
                         j::field<&SystemUseFile::uses>("uses", j::defaulted, j::omit_never));

Result<SystemUse> read_system_use_text(std::string_view text) { return j::read_text<SystemUse>(text); }

}  // namespace sorvel::model
