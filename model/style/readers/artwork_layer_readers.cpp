// Print artwork layers and their parts from parsed values and from JSON text. Each reader reads
// by a copy of its record's description, which has no readers of its own, so nothing loops; the
// fields inside still go through the entries their tables name.
#include "model/style/readers/artwork_layer_readers.hpp"

#include <string>
#include <utility>

#include "json/internal.hpp"
#include "json/record.hpp"
#include "json/record_entries.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
// These descriptions share one type, j::TypeOps, so the compiler does not tie a constant to its
// record. A call to read_by or take_by has to name the record and the constant that belong
// together, since the description tells the engine how to fill the object it is given.
constexpr j::TypeOps kLayerRead = j::type_ops_v<PrintArtworkLayer>;
constexpr j::TypeOps kRectRead = j::type_ops_v<PrintArtworkRect>;
constexpr j::TypeOps kAdjustmentsRead = j::type_ops_v<PrintArtworkAdjustments>;
constexpr j::TypeOps kOverlayRead = j::type_ops_v<PrintArtworkOverlay>;
constexpr j::TypeOps kScopeRead = j::type_ops_v<PrintArtworkScope>;

// Which of a record's two JSON shapes a reader accepts: an object found by its keys, or an array
// whose elements follow the field order.
enum class Form { keyed, positional };

// A keyed reader reads objects only and a positional one arrays only; anything else is the
// record's wrong type.
template <class T>
Result<void> check_form(const j::Value& in, Form form) {
  // Success is an empty Result. The failure text names what was found in `in` and what the record
  // expects, so a keyed reader given an array reports a wrong type and does not try the positional
  // form.
  if (form == Form::keyed ? in.is_object() : in.is_array()) return {};
  return make_error(j::invalid_type_message(in, j::record_expectation<T>()));
}

// The road for a borrowed value: `in` is const, so the caller keeps it whole and can read it
// again.
template <class T>
Result<T> read_by(const j::TypeOps& type, const j::Value& in, Form form) {
  // The form is checked before the engine runs, because the description passed on does not say
  // which of the two shapes this reader allows.
  if (auto ok = check_form<T>(in, form); !ok) return std::move(ok).take_error();
  return j::read_value_as<T>(type, in);
}

// The value is released when the read ends, also when it fails.
template <class T>
Result<T> take_by(const j::TypeOps& type, j::Value&& in, Form form) {
  // Moving into a local gives this call ownership, which ties the value's lifetime to the call.
  // The caller's value is given up even when the form check on the next line refuses it.
  j::Value held = std::move(in);
  if (auto ok = check_form<T>(held, form); !ok) return std::move(ok).take_error();
  // The engine fills `out` through a pointer. If it fails midway the partly filled record is
  // dropped here and the caller sees only the error.
  T out{};
  if (auto r = j::engine::take_value(type, &out, held); !r) return std::move(r).take_error();
  return out;
}

// An array to `Positional`, an object to `Keyed`, anything else the record's wrong type; handed over.
template <class T, Result<T> (*Keyed)(j::Value&&), Result<T> (*Positional)(j::Value&&)>
Result<T> take_entry(j::Value&& value) {
  // From here on the content is in `held`, so both the shape tests and the error message have to
  // look at it and not at the moved-from parameter. The chosen reader checks the form once more,
  // which holds by then.
  j::Value held = std::move(value);
  if (held.is_object()) return Keyed(std::move(held));
  if (held.is_array()) return Positional(std::move(held));
  return make_error(j::invalid_type_message(held, j::record_expectation<T>()));
}
}  // namespace

// ---- the layer ------------------------------------------------------------------------------------

Result<PrintArtworkLayer> read_print_artwork_layer_from_value(const j::Value& object) {
  return read_by<PrintArtworkLayer>(kLayerRead, object, Form::keyed);
}
// Handed-over twin of the reader above: the same keyed form and the same description, but the
// argument is used up.
Result<PrintArtworkLayer> read_print_artwork_layer_from_value_2(j::Value&& object) {
  return take_by<PrintArtworkLayer>(kLayerRead, std::move(object), Form::keyed);
}
// The suffix `_2` does not mark ownership. Here it is the borrowing positional reader and the
// plain name takes the value, while among the keyed readers it is the other way round. Go by the
// parameter type when choosing one.
Result<PrintArtworkLayer> visit_print_artwork_layer_2(const j::Value& elements) {
  return read_by<PrintArtworkLayer>(kLayerRead, elements, Form::positional);
}
Result<PrintArtworkLayer> visit_print_artwork_layer(j::Value&& elements) {
  return take_by<PrintArtworkLayer>(kLayerRead, std::move(elements), Form::positional);
}
// Entry for a layer whose shape is not known beforehand. Both readers passed as template arguments
// are the ones that take `Value&&`, so the value is moved along and not copied. The list reader at
// the end uses it for each element.
Result<PrintArtworkLayer> deserialize_print_artwork_layer_value(j::Value&& value) {
  return take_entry<PrintArtworkLayer, &read_print_artwork_layer_from_value_2, &visit_print_artwork_layer>(
      std::move(value));
}
// Borrowing counterpart of the entry above, built from the two readers that take `const Value&`.
// Swapping in a handed-over reader would not compile, as the signatures differ.
Result<PrintArtworkLayer> read_print_artwork_layer_entry(const j::Value& value) {
  return j::deserialize_record_value_by<PrintArtworkLayer, &read_print_artwork_layer_from_value,
                                        &visit_print_artwork_layer_2>(value);
}
// Works on the text directly, without building a j::Value first, and so does not pass through
// check_form.
Result<PrintArtworkLayer> read_print_artwork_layer(j::TextPosition& at) {
  return j::read_text_as<PrintArtworkLayer>(kLayerRead, at);
}

// ---- its parts ----------------------------------------------------------------------------------

Result<PrintArtworkRect> read_print_artwork_rect_from_value(const j::Value& object) {
  return read_by<PrintArtworkRect>(kRectRead, object, Form::keyed);
}
Result<PrintArtworkRect> read_print_artwork_rect_from_value_2(j::Value&& object) {
  return take_by<PrintArtworkRect>(kRectRead, std::move(object), Form::keyed);
}
Result<PrintArtworkRect> visit_print_artwork_rect(const j::Value& elements) {
  return read_by<PrintArtworkRect>(kRectRead, elements, Form::positional);
}
// For the rectangle the names are the reverse of the layer's: the positional reader with `_2`
// takes the value and the plain one borrows it.
Result<PrintArtworkRect> visit_print_artwork_rect_2(j::Value&& elements) {
  return take_by<PrintArtworkRect>(kRectRead, std::move(elements), Form::positional);
}
Result<PrintArtworkRect> read_print_artwork_rect_entry(const j::Value& value) {
  return j::deserialize_record_value_by<PrintArtworkRect, &read_print_artwork_rect_from_value,
                                        &visit_print_artwork_rect>(value);
}
Result<PrintArtworkRect> take_print_artwork_rect_entry(j::Value&& value) {
  return take_entry<PrintArtworkRect, &read_print_artwork_rect_from_value_2, &visit_print_artwork_rect_2>(
      std::move(value));
}

Result<PrintArtworkAdjustments> read_print_artwork_adjustments_from_value_2(j::Value&& object) {
  return take_by<PrintArtworkAdjustments>(kAdjustmentsRead, std::move(object), Form::keyed);
}
// Borrows, as the layer's `_2` positional reader does; the rectangle's takes.
Result<PrintArtworkAdjustments> visit_print_artwork_adjustments_2(const j::Value& elements) {
  return read_by<PrintArtworkAdjustments>(kAdjustmentsRead, elements, Form::positional);
}
Result<PrintArtworkAdjustments> visit_print_artwork_adjustments(j::Value&& elements) {
  return take_by<PrintArtworkAdjustments>(kAdjustmentsRead, std::move(elements), Form::positional);
}
Result<PrintArtworkAdjustments> read_print_artwork_adjustments_entry(const j::Value& value) {
  return j::deserialize_record_value_by<PrintArtworkAdjustments, &read_print_artwork_adjustments_from_value,
                                        &visit_print_artwork_adjustments_2>(value);
}
Result<PrintArtworkAdjustments> take_print_artwork_adjustments_entry(j::Value&& value) {
  return take_entry<PrintArtworkAdjustments, &read_print_artwork_adjustments_from_value_2,
                    &visit_print_artwork_adjustments>(std::move(value));
}

Result<PrintArtworkOverlay> read_print_artwork_overlay_from_value_2(j::Value&& object) {
  return take_by<PrintArtworkOverlay>(kOverlayRead, std::move(object), Form::keyed);
}
Result<PrintArtworkOverlay> visit_print_artwork_overlay_2(const j::Value& elements) {
  return read_by<PrintArtworkOverlay>(kOverlayRead, elements, Form::positional);
}
Result<PrintArtworkOverlay> visit_print_artwork_overlay(j::Value&& elements) {
  return take_by<PrintArtworkOverlay>(kOverlayRead, std::move(elements), Form::positional);
}
Result<PrintArtworkOverlay> read_print_artwork_overlay_entry(const j::Value& value) {
  return j::deserialize_record_value_by<PrintArtworkOverlay, &read_print_artwork_overlay_from_value,
                                        &visit_print_artwork_overlay_2>(value);
}
Result<PrintArtworkOverlay> take_print_artwork_overlay_entry(j::Value&& value) {
  return take_entry<PrintArtworkOverlay, &read_print_artwork_overlay_from_value_2,
                    &visit_print_artwork_overlay>(std::move(value));
}

Result<PrintArtworkScope> read_print_artwork_scope_from_value_2(j::Value&& object) {
  return take_by<PrintArtworkScope>(kScopeRead, std::move(object), Form::keyed);
}
// Named like the rectangle's pair: the plain positional reader borrows and `_2` takes.
Result<PrintArtworkScope> visit_print_artwork_scope(const j::Value& elements) {
  return read_by<PrintArtworkScope>(kScopeRead, elements, Form::positional);
}
Result<PrintArtworkScope> visit_print_artwork_scope_2(j::Value&& elements) {
  return take_by<PrintArtworkScope>(kScopeRead, std::move(elements), Form::positional);
}
// Does for the scope what the `take_` entries do for the other parts, under a different name.
Result<PrintArtworkScope> deserialize_print_artwork_scope_value(j::Value&& value) {
  return take_entry<PrintArtworkScope, &read_print_artwork_scope_from_value_2, &visit_print_artwork_scope_2>(
      std::move(value));
}
Result<PrintArtworkScope> read_print_artwork_scope_entry(const j::Value& value) {
  return j::deserialize_record_value_by<PrintArtworkScope, &read_print_artwork_scope_from_value,
                                        &visit_print_artwork_scope>(value);
}

// ---- lists of layers ----------------------------------------------------------------------------

Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers_from_values(const j::Array& elements) {
  return record_lists::read_each<PrintArtworkLayer, &read_print_artwork_layer_entry>(elements);
}
// Each element is handed to the taking entry, so the caller's array must not be used for its
// content afterwards.
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers_from_values_2(j::Array&& elements) {
  return record_lists::take_each<PrintArtworkLayer, &deserialize_print_artwork_layer_value>(
      std::move(elements));
}

// An array with nothing in it ends the loop at once and gives an empty list, not an error.
// Failures arrive in two ways: a refused layer comes back as a Result, while a fault met by the
// position itself is thrown as a TextError. Both leave as an error Result, and the layers read so
// far are dropped.
Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers_text(j::TextPosition& at) {
  try {
    std::vector<PrintArtworkLayer> layers;
    // Has to live outside the loop, as next_element is given the same flag on each turn to tell
    // the list's start from a later element.
    bool first = true;
    while (at.next_element(first)) {
      auto layer = read_print_artwork_layer(at);
      if (!layer) return std::move(layer).take_error();
      layers.push_back(std::move(layer).value());
    }
    return layers;
  } catch (j::internal::TextError& e) {
    // The exception is caught by non-const reference so that its message can be moved out.
    return make_error(std::move(e.message));
  }
}

Result<std::vector<PrintArtworkLayer>> read_print_artwork_layers(j::TextPosition& at) {
  // Anything but an array is refused by the engine's list reading, in its words.
  if (at.peek_ws() != '[') return j::read_text_at<std::vector<PrintArtworkLayer>>(at);
  // The inner reader turns its own TextErrors into a Result, so this catch serves the steps around
  // it: entering, the two brackets and leaving.
  try {
    at.enter();
    // Consumes the opening bracket seen by the peek above, which puts the position where
    // read_print_artwork_layers_text has to start.
    at.eat();
    auto layers = read_print_artwork_layers_text(at);
    if (!layers) return layers;
    // Consumes the closing bracket at which the inner reader stopped; without this step the caller
    // would meet it as the next character. It comes before leave, mirroring the enter and eat at
    // the start.
    at.eat();
    at.leave();
    return layers;
  } catch (j::internal::TextError& e) {
    return make_error(std::move(e.message));
  }
}

}  // namespace sorvel::model
