// The keyed readers of the small feature records from a parsed object: a draft of the drafts
// list (handed over), the proofing sweep's settings, a change chosen for acceptance and a line of
// a brief. Each holder reads its field through them; an array goes to the record's positional form.
#pragma once

#include "json/value.hpp"
#include "model/style/export_options.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::model {

Result<DraftMeta> read_draft_meta_from_value(json::Value&& object);
Result<ProofSweepSettings> read_proof_sweep_settings_from_value(const json::Value& object);
Result<BranchAcceptanceSelection> read_acceptance_selection_from_value(const json::Value& object);
Result<BriefPdfField> read_brief_pdf_field_from_value(const json::Value& object);

}  // namespace sorvel::model
