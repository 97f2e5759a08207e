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
}  // namespace wire_body

SORVEL_JSON_RECORD_TABLE(Participant, "Participant", j::RecordOptions{}, j::field<&Participant::id>("id"),
                         j::field<&Participant::name>("name"), j::field<&Participant::role>("role"));

}  // namespace sorvel::model
