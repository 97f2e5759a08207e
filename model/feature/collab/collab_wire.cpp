// Field tables of the collaboration wire records.
#include "model/feature/collab/collab_wire.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

constexpr j::RecordOptions wire_variant_body() {
  j::RecordOptions o;
  o.variant = true;
  return o;
}

}  // namespace

// Keys other than "t" and the body's own are ignored.
namespace wire_body {
SORVEL_JSON_RECORD_TABLE(Op, "WireBody::Op", wire_variant_body(), j::field<&Op::op>("op", j::required));
SORVEL_JSON_RECORD_TABLE(HelloErr, "WireBody::HelloErr", wire_variant_body(),
                         j::field<&HelloErr::reason>("reason"));
SORVEL_JSON_RECORD_TABLE(ResumeErr, "WireBody::ResumeErr", wire_variant_body(),
                         j::field<&ResumeErr::reason>("reason"));
SORVEL_JSON_RECORD_TABLE(Hello, "WireBody::Hello", wire_variant_body(), j::field<&Hello::code>("code"),
                         j::field<&Hello::name>("name"), j::field<&Hello::accepts>("accepts", j::defaulted));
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

SORVEL_JSON_RECORD_TABLE(Participant, "Participant", j::RecordOptions{}, j::field<&Participant::id>("id"),
                         j::field<&Participant::name>("name"), j::field<&Participant::role>("role"));

}  // namespace sorvel::model
