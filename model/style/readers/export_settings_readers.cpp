// The export settings' readers from a parsed value, each by its record's table alone; the nested
// fields keep their named readers, so a tree handed over is handed over at every depth.
#include "model/style/readers/export_settings_readers.hpp"

#include <utility>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/record_entries.hpp"
#include "json/table_forms.hpp"
#include "json/text.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
using j::table_forms::keyed_form;
using j::table_forms::kTableOnly;
using j::table_forms::taken_keyed_form;

// Consuming entry: an object goes to `Keyed`, while an array or a value of the wrong kind goes to
// the record's table form, which reads it by position or refuses it.
template <class T, Result<T> (*Keyed)(j::Value&&)>
Result<T> taken_entry(j::Value&& value) {
  // An rvalue reference alone destroys nothing. Moving the tree into a local is what releases it
  // when this returns, after a refusal as well as after a successful read.
  j::Value held = std::move(value);
  if (held.is_object()) return Keyed(std::move(held));
  return j::table_forms::taken_table_form<T>(std::move(held));
}

// The borrowing counterpart. The table-only description matters for arrays:
// `ImportedCommentMessage` has this path registered as its reader below, so reading through the
// record's own description would come back here without end.
template <class T, Result<T> (*Keyed)(const j::Value&)>
Result<T> borrowed_entry(const j::Value& value) {
  if (value.is_object()) return Keyed(value);
  return j::read_value_as<T>(kTableOnly<T>, value);
}
}  // namespace

Result<ExportSettings> read_export_settings_from_value_2(const j::Value& object) {
  return keyed_form<ExportSettings>(object);
}
Result<PrintExportSettings> read_print_export_settings_from_value(const j::Value& object) {
  return keyed_form<PrintExportSettings>(object);
}
Result<PrintFlipbookAnimation> read_print_flipbook_animation_from_value(const j::Value& object) {
  return keyed_form<PrintFlipbookAnimation>(object);
}
Result<ImportedCommentMessage> read_imported_comment_message_from_value(const j::Value& object) {
  return keyed_form<ImportedCommentMessage>(object);
}

Result<PageSettings> take_page_settings_from_value(j::Value&& object) {
  return taken_keyed_form<PageSettings>(std::move(object));
}
Result<BleedSettings> take_bleed_settings_from_value(j::Value&& object) {
  return taken_keyed_form<BleedSettings>(std::move(object));
}

// Objects and arrays both go straight to the consuming table form. The keyed reader above only
// borrows, so an object sent there would not be handed over.
Result<ExportSettings> take_export_settings_value(j::Value&& value) {
  return j::table_forms::taken_table_form<ExportSettings>(std::move(value));
}
Result<PrintExportSettings> take_print_export_settings_value(j::Value&& value) {
  return j::table_forms::taken_table_form<PrintExportSettings>(std::move(value));
}
// `{...}` ends in `take_page_settings_from_value`, and `[...]` in the positional table form.
Result<PageSettings> take_page_settings_value(j::Value&& value) {
  return taken_entry<PageSettings, &take_page_settings_from_value>(std::move(value));
}
Result<BleedSettings> take_bleed_settings_value(j::Value&& value) {
  return taken_entry<BleedSettings, &take_bleed_settings_from_value>(std::move(value));
}
Result<PrintFlipbookAnimation> read_print_flipbook_animation_value(const j::Value& value) {
  return borrowed_entry<PrintFlipbookAnimation, &read_print_flipbook_animation_from_value>(value);
}
Result<ImportedCommentMessage> read_imported_comment_message_value(const j::Value& value) {
  return borrowed_entry<ImportedCommentMessage, &read_imported_comment_message_from_value>(value);
}

namespace {
// A comment's `messages` hand each element, left as it was, to the message's entry.
constexpr j::NamedReaders kImportedCommentMessageReaders{
    nullptr, &j::borrowed_reader<ImportedCommentMessage, &read_imported_comment_message_value>, nullptr,
    nullptr};
// The constant is never read; its initialiser is there for the call, which gives the message's
// description its reader. Only the slot for a borrowed value is filled.
[[maybe_unused]] const bool kImportedCommentMessageReaderNamed =
    j::read_through(j::type_ops_v<ImportedCommentMessage>, kImportedCommentMessageReaders);
}  // namespace

}  // namespace sorvel::model
