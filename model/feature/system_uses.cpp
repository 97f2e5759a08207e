// Field table of a system-use declaration.
#include "model/feature/system_uses.hpp"

#include "json/named_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Binds the two records of the system-use file to their JSON keys, in positional order. The table
// of SystemUse comes first because the operations built from it serve as the element operations of
// the list `uses`. Those are wrapped for a vector and handed to the table of SystemUseFile, so
// each declaration here needs the ones before it.
SORVEL_JSON_RECORD_TABLE(SystemUse, "SystemUse", j::RecordOptions{},
                         j::field<&SystemUse::section_id>("sectionId"),
                         j::field<&SystemUse::system_id>("systemId"),
                         j::field<&SystemUse::values>("values", j::defaulted, j::omit_empty),
                         j::field<&SystemUse::accepted>("accepted", j::defaulted, j::omit_empty));

namespace {
// The file's uses are read by the use's own readers, from a parsed value and from text.
constexpr j::TypeOps kUseOps = j::type_ops_v<SystemUse>;
constexpr j::TypeOps kUsesOps = j::holder_ops<std::vector<SystemUse>>(&kUseOps);
// Nothing reads the bool; it is there so that the call is made at namespace scope.
[[maybe_unused]] const bool kUseReadersNamed = j::read_through(
    kUseOps, j::value_and_text_readers_v<SystemUse, &deserialize_system_use_value, &read_system_use_text>);
}  // namespace

// A file of {"version":1} reads as an empty list, and writing it back adds an empty `uses`.
SORVEL_JSON_RECORD_TABLE(SystemUseFile, "SystemUseFile", j::RecordOptions{},
                         j::field<&SystemUseFile::version>("version"),
                         j::field<&SystemUseFile::uses>("uses", j::defaulted, j::omit_never, &kUsesOps));

Result<SystemUse> read_system_use_text(std::string_view text) { return j::read_text<SystemUse>(text); }
Result<SystemUse> read_system_use_text(j::TextPosition& at) { return j::read_text_at<SystemUse>(at); }
Result<SystemUse> deserialize_system_use_value(const j::Value& value) {
  return j::read_record<SystemUse>(value);
}

}  // namespace sorvel::model
