// Field tables of the collaboration wire records.
#include "model/feature/collab/collab_wire.hpp"

#include <array>

#include "json/field_identifiers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// Starts from the default record options and changes only `variant`, so the seven bodies below
// share one setting and a later change here reaches all of them.
constexpr j::RecordOptions wire_variant_body() {
  j::RecordOptions o;
  o.variant = true;
  return o;
}

}  // namespace

// Keys other than "t" and the body's own are ignored.
namespace wire_body {
// The member is a raw json::Value, so this table gives the operation no shape of its own. It is
// the one field among the bodies marked j::required.
SORVEL_JSON_RECORD_TABLE(Op, "WireBody::Op", wire_variant_body(), j::field<&Op::op>("op", j::required));
SORVEL_JSON_RECORD_TABLE(HelloErr, "WireBody::HelloErr", wire_variant_body(),
                         j::field<&HelloErr::reason>("reason"));
SORVEL_JSON_RECORD_TABLE(ResumeErr, "WireBody::ResumeErr", wire_variant_body(),
                         j::field<&ResumeErr::reason>("reason"));
// The order here must stay that of kKeys in hello_field_from_key, because that function answers
// with a field number and not a name.
SORVEL_JSON_RECORD_TABLE(Hello, "WireBody::Hello", wire_variant_body(), j::field<&Hello::code>("code"),
                         j::field<&Hello::name>("name"), j::field<&Hello::accepts>("accepts", j::defaulted));
// Five fields, numbered 0 to 4 as in hello_ok_field_from_key; accepts and resumeToken are the two
// that carry an option.
SORVEL_JSON_RECORD_TABLE(HelloOk, "WireBody::HelloOk", wire_variant_body(),
                         j::field<&HelloOk::self_id>("selfId"), j::field<&HelloOk::host_name>("hostName"),
                         j::field<&HelloOk::book_title>("bookTitle"),
                         j::field<&HelloOk::accepts>("accepts", j::defaulted),
                         j::field<&HelloOk::resume_token>("resumeToken", j::optional_defaulted));
SORVEL_JSON_RECORD_TABLE(Resume, "WireBody::Resume", wire_variant_body(), j::field<&Resume::code>("code"),
                         j::field<&Resume::resume_token>("resumeToken"),
                         j::field<&Resume::last_seq>("lastSeq"));
SORVEL_JSON_RECORD_TABLE(ResumeOk, "WireBody::ResumeOk", wire_variant_body(),
                         j::field<&ResumeOk::self_id>("selfId"), j::field<&ResumeOk::host_name>("hostName"),
                         j::field<&ResumeOk::book_title>("bookTitle"),
                         j::field<&ResumeOk::replaying>("replaying"));
}  // namespace wire_body

namespace {

// Linear search whose result doubles as the "not found" signal: with the keys code, name, accepts,
// "name" gives 1 and "Name" gives 3, which is N.
template <std::size_t N>
std::size_t key_number(const std::array<std::string_view, N>& keys, std::string_view key) {
  std::size_t i = 0;
  while (i < N && keys[i] != key) ++i;
  return i;
}

// A key table as the record readers take it: an ignored key names no field.
template <std::size_t (*FromKey)(std::string_view), std::size_t Ignored>
Result<std::size_t> read_by_table(std::string_view key) {
  // Ignored has to equal the size of FromKey's key list. For Hello, "t" gives 3 and becomes
  // kNoField; if a fourth key were added while 3 stayed, that key would be dropped and an unknown
  // one would come through as field 4.
  const std::size_t field = FromKey(key);
  return field == Ignored ? j::kNoField : field;
}

}  // namespace

std::size_t hello_field_from_key(std::string_view key) {
  static constexpr std::array<std::string_view, 3> kKeys{"code", "name", "accepts"};
  return key_number(kKeys, key);
}
// Adding a key changes the number for unknown keys, so the 5 given to read_by_table below must
// grow with this array.
std::size_t hello_ok_field_from_key(std::string_view key) {
  static constexpr std::array<std::string_view, 5> kKeys{"selfId", "hostName", "bookTitle", "accepts",
                                                         "resumeToken"};
  return key_number(kKeys, key);
}
std::size_t resume_field_from_key(std::string_view key) {
  static constexpr std::array<std::string_view, 3> kKeys{"code", "resumeToken", "lastSeq"};
  return key_number(kKeys, key);
}
std::size_t resume_ok_field_from_key(std::string_view key) {
  static constexpr std::array<std::string_view, 4> kKeys{"selfId", "hostName", "bookTitle", "replaying"};
  return key_number(kKeys, key);
}

namespace wire_body {
// The call is made for its effect while this constant is initialised; nothing here reads the bool,
// hence maybe_unused. The same holds for the three constants after it.
[[maybe_unused]] const bool kHelloKeys =
    j::identify_fields_by(sorvel_json_record_info_Hello, read_by_table<hello_field_from_key, 3>);
[[maybe_unused]] const bool kHelloOkKeys =
    j::identify_fields_by(sorvel_json_record_info_HelloOk, read_by_table<hello_ok_field_from_key, 5>);
[[maybe_unused]] const bool kResumeKeys =
    j::identify_fields_by(sorvel_json_record_info_Resume, read_by_table<resume_field_from_key, 3>);
[[maybe_unused]] const bool kResumeOkKeys =
    j::identify_fields_by(sorvel_json_record_info_ResumeOk, read_by_table<resume_ok_field_from_key, 4>);
}  // namespace wire_body

// Not a message body, so it takes the plain options without `variant`.
SORVEL_JSON_RECORD_TABLE(Participant, "Participant", j::RecordOptions{}, j::field<&Participant::id>("id"),
                         j::field<&Participant::name>("name"), j::field<&Participant::role>("role"));

}  // namespace sorvel::model
