// Field tables of a World entry and of what it carries: its reference model and media links.
#include "model/world/entries/entity.hpp"

#include "json/error_texts.hpp"
#include "json/field_identifiers.hpp"
#include "model/world/entries/reference_model_writers.hpp"
#include "model/world/records/record_keys.hpp"
#include "model/world/results/entry_change_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// Only the shape of a model is settled here. The validity check is not part of this table, so each
// reader of an entry's model has to bring it in, as the code below does.
SORVEL_JSON_RECORD_TABLE(WorldReferenceModel, "WorldReferenceModel", j::refuse_unknown_keys(),
                         j::field<&WorldReferenceModel::asset>("asset"),
                         j::field<&WorldReferenceModel::name>("name"),
                         j::field<&WorldReferenceModel::preview>("preview", j::optional_defaulted));

SORVEL_JSON_RECORD_TABLE(WorldMediaReference, "WorldMediaReference", j::refuse_unknown_keys(),
                         j::field<&WorldMediaReference::id>("id"),
                         j::field<&WorldMediaReference::title>("title"),
                         j::field<&WorldMediaReference::url>("url"),
                         j::field<&WorldMediaReference::note>("note", j::optional_defaulted));

// The lookup error for an unknown key is passed on as it is, which suits a record that refuses
// unknown keys. The entry's own lookup further down turns the same error into a skip.
Result<std::size_t> world_media_reference_field_from_key(std::string_view key) {
  return j::field_number_of_key(sorvel_json_record_info_WorldMediaReference, key);
}
[[maybe_unused]] const bool kWorldMediaReferenceKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldMediaReference, world_media_reference_field_from_key);

namespace {

// Both roads share this check: the text road through the options below, the parsed-value road by a
// direct call in `validate_reference_model`.
Result<void> check_entry_reference_model(WorldReferenceModel& model) {
  if (!reference_model_is_valid(model)) return make_error(std::string(kInvalidReferenceModel));
  return {};
}

// An entry's model is checked as soon as it is read, before the entry's next key: the same
// fields as the record, with the check added.
constexpr j::RecordOptions checked_model_options() {
  // Starts from the same options as the record's own table, so the check is the only difference
  // between the two.
  j::RecordOptions o = j::refuse_unknown_keys();
  o.check = j::check<&check_entry_reference_model>();
  return o;
}
// Reuses the record's field array and takes its size with `std::size`, so a field added to the
// table above is read here too without a second edit.
constexpr j::RecordInfo kEntryReferenceModel{
    "WorldReferenceModel", sorvel_json_fields_WorldReferenceModel,
    static_cast<std::uint32_t>(std::size(sorvel_json_fields_WorldReferenceModel)), checked_model_options()};
constexpr j::TypeOps kEntryReferenceModelOps = j::record_ops(&kEntryReferenceModel);
// Wraps the checked model so that null gives an empty optional. The text form of
// `validate_reference_model` reads through it.
constexpr j::TypeOps kOptionalEntryReferenceModelOps =
    j::holder_ops<std::optional<WorldReferenceModel>>(&kEntryReferenceModelOps);

// Each list is checked as soon as it is read, before the entry's next key, like the model above.
constexpr j::TypeOps kMediaReferencesOps =
    j::checked_ops<std::vector<WorldMediaReference>, &validate_media_references>();
// The text form of `read_voice_memos` reads through these ops, so the list and its check come as
// one step.
constexpr j::TypeOps kVoiceMemosOps = j::checked_ops<std::vector<WorldVoiceMemo>, &check_voice_memos>();

// An entry's `referenceModel` and `voiceMemos` are read, on every road, by their named readers:
// validate_reference_model (the holder has taken null already) and read_voice_memos.
using VoiceMemos = std::vector<WorldVoiceMemo>;
// `T` is taken from the result passed in, while `out` has lost its type. The caller must see to it
// that `out` points at a `T`; the compiler cannot notice a mismatch in the cast.
template <class T>
Result<void> store_read(Result<T> read, void* out) {
  // On failure the error is passed on and the target keeps its old value.
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}
// Here `out` is a bare model, not an optional: the holder ops around it own the optional, while
// the validators return one of their own that has to be unwrapped.
Result<void> store_model(Result<std::optional<WorldReferenceModel>> read, void* out) {
  if (!read) return std::move(read).take_error();
  // The holder deals with null before this point, so an empty result is not expected. It is
  // answered with a type error, because dereferencing it below would be undefined behaviour.
  if (!*read) return make_error(j::invalid_type("null", "struct WorldReferenceModel"));
  *static_cast<WorldReferenceModel*>(out) = std::move(**read);
  return {};
}
// The lambda is called on the spot so that the members set after construction can still be part of
// a constant.
constexpr j::CustomInfo kEntryModelInfo = [] {
  j::CustomInfo info{
      "struct WorldReferenceModel",
      [](const j::Value& in, void* out) { return store_model(validate_reference_model(in), out); },
      [](const void* in) { return j::to_value(*static_cast<const WorldReferenceModel*>(in)); },
      &j::type_ops_v<WorldReferenceModel>};
  info.text_reads_as = &kEntryReferenceModelOps;
  // Text goes to the overload that takes a cursor, parsed values to the one that takes a value.
  // Both end in `store_model`, so null and errors are handled alike.
  info.read_text = [](j::TextCursor& in, void* out) {
    return store_model(validate_reference_model(in), out);
  };
  return info;
}();
constexpr j::TypeOps kEntryModelOps = j::custom_ops(&kEntryModelInfo);
constexpr j::TypeOps kOptionalEntryModelOps =
    j::holder_ops<std::optional<WorldReferenceModel>>(&kEntryModelOps);

// Built like the model's info, but without an unwrapping step: the memo reader returns the list
// itself, so the plain `store_read` is enough.
constexpr j::CustomInfo kEntryMemosInfo = [] {
  j::CustomInfo info{"a sequence",
                     [](const j::Value& in, void* out) { return store_read(read_voice_memos(in), out); },
                     [](const void* in) { return j::to_value(*static_cast<const VoiceMemos*>(in)); },
                     &j::type_ops_v<VoiceMemos>};
  info.text_reads_as = &kVoiceMemosOps;
  info.read_text = [](j::TextCursor& in, void* out) { return store_read(read_voice_memos(in), out); };
  return info;
}();
constexpr j::TypeOps kEntryMemosOps = j::custom_ops(&kEntryMemosInfo);

}  // namespace

// Only `id`, `kind` and `name` are required: {"id":"e1","kind":"place","name":"Harbor"} is a whole
// entry. Empty texts and lists and a false `pinned` are left out when written. `referenceModel`,
// `mediaReferences` and `voiceMemos` name their own ops; without these the fields would be read
// with no check.
SORVEL_JSON_RECORD_TABLE(WorldEntity, "WorldEntity", j::RecordOptions{}, j::field<&WorldEntity::id>("id"),
                         j::field<&WorldEntity::kind>("kind"), j::field<&WorldEntity::name>("name"),
                         j::field<&WorldEntity::aliases>("aliases", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::fields>("fields", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::summary>("summary", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::body>("body", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::tags>("tags", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::image>("image", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::reference_model>("referenceModel", j::optional_defaulted, {},
                                                                 &kOptionalEntryModelOps),
                         j::field<&WorldEntity::media_references>("mediaReferences", j::defaulted,
                                                                  j::omit_empty, &kMediaReferencesOps),
                         j::field<&WorldEntity::voice_memos>("voiceMemos", j::defaulted, j::omit_empty,
                                                             &kEntryMemosOps),
                         j::field<&WorldEntity::pinned>("pinned", j::defaulted, j::omit_false),
                         j::field<&WorldEntity::parent_id>("parentId", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::created_at>("createdAt", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::updated_at>("updatedAt", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::fact_positions>("factPositions", j::defaulted, j::omit_empty),
                         j::field<&WorldEntity::series_presence>("seriesPresence", j::optional_defaulted),
                         j::field<&WorldEntity::born_day>("bornDay", j::optional_defaulted),
                         j::field<&WorldEntity::died_day>("diedDay", j::optional_defaulted));

Result<std::size_t> world_entity_field_from_key(std::string_view key) {
  auto field = j::field_number_of_key(sorvel_json_record_info_WorldEntity, key);
  // An unknown key becomes a successful `kNoField`, so an entry with extra keys still reads.
  return field ? field : Result<std::size_t>(j::kNoField);
}
[[maybe_unused]] const bool kWorldEntityKeys =
    j::identify_fields_by(sorvel_json_record_info_WorldEntity, world_entity_field_from_key);

// Nothing is checked, so blank arguments are accepted, and the timestamps keep their default
// values until the caller sets them.
WorldEntity new_world_entity(std::string id, std::string kind, std::string name) {
  WorldEntity entity;
  entity.id = std::move(id);
  entity.kind = std::move(kind);
  entity.name = std::move(name);
  return entity;
}

// Appends to `out` and keeps what is already there, so a caller who wants the model alone must
// pass an empty string.
void write_reference_model(const WorldReferenceModel& model, std::string& out, bool pretty) {
  out += pretty ? j::write_pretty(model) : j::write_compact(model);
}

j::Value write_reference_model(const WorldReferenceModel& model) { return j::to_value(model); }

// Reads by the record's own table and therefore without the validity check; callers who need a
// valid model use `validate_reference_model`.
Result<WorldReferenceModel> read_world_reference_model_from_value(const j::Value& value) {
  return j::read_value<WorldReferenceModel>(value);
}

Result<std::optional<WorldReferenceModel>> validate_reference_model(const j::Value& in) {
  // Null is a success with no model, which is different from an error.
  if (in.is_null()) return std::optional<WorldReferenceModel>();
  auto model = read_world_reference_model_from_value(in);
  if (!model) return std::move(model).take_error();
  // The check is called by hand because the read above does not include it. It must come after the
  // read, since it judges the finished model.
  if (auto checked = check_entry_reference_model(*model); !checked) return std::move(checked).take_error();
  return std::optional<WorldReferenceModel>(std::move(*model));
}

Result<std::optional<WorldReferenceModel>> validate_reference_model(j::TextCursor& text) {
  std::optional<WorldReferenceModel> out;
  // Reads through the checked record ops, not through `kOptionalEntryModelOps`: those call this
  // function, so using them here would recurse without end.
  Result<void> r = j::engine::read_text_at(kOptionalEntryReferenceModelOps, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}

Result<std::vector<WorldVoiceMemo>> read_voice_memos(j::TextCursor& text) {
  VoiceMemos out;
  // The ops must match the type of `out`, here a vector of memos. `kEntryMemosOps` would lead
  // straight back into this function. On failure the partly filled local list is dropped and only
  // the error is returned.
  Result<void> r = j::engine::read_text_at(kVoiceMemosOps, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}

}  // namespace sorvel::model
