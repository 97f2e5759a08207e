/*
 * Checks lists of property templates and reads them from text or parsed values. Each reader first
 * has the json engine build the whole list through kTemplateListOps, then runs
 * check_property_templates over it, so a caller never receives a list that broke a rule. The check
 * stops at the first refusal and asks property_default_fits about each default, which in turn
 * leans on the trimming and number parsing at the top. The readers differ in where the input comes
 * from, whether it is consumed, and whether unknown keys or a text position are reported.
 */
#include "model/world/property_templates.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>

#include "json/named_readers.hpp"
#include "model/bible/bible.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/records/record_io.hpp"

namespace sorvel::model {

namespace {

// Unicode white space at both ends (the same characters is_white_space_only knows), by scalar.
std::string_view trimmed(std::string_view text) {
  auto is_space_at = [&](std::size_t begin, std::size_t len) {
    return is_white_space_only(text.substr(begin, len));
  };
  // Steps over whole UTF-8 characters: bytes of the form 10xxxxxx continue the one before. A wide
  // space stored as E3 80 80 is thus tested as three bytes together, where its single bytes would
  // not be recognised.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 1;
    while (begin + len < text.size() && (static_cast<unsigned char>(text[begin + len]) & 0xC0) == 0x80) ++len;
    if (!is_space_at(begin, len)) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Walks back to each character's lead byte. Stopping at `begin` means a text of white space
  // alone, already used up by the first loop, yields an empty view.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_space_at(start, end - start)) break;
    end = start;
  }
  // A view into the caller's text, valid only as long as that text is.
  return text.substr(begin, end - begin);
}

// An optional sign, digits with an optional point and fraction (at least one digit), an
// optional exponent; finite.
std::optional<double> decimal_number(std::string_view text) {
  // The form is checked by hand because from_chars would accept "inf" and "nan" and would stop
  // quietly at trailing characters. "5." and ".5" pass; ".", "1e" and "12px" do not.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars takes a leading minus but no plus. text[0] exists, since at least one digit was
  // found.
  std::string_view body = text[0] == '+' ? text.substr(1) : text;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  // from_chars gives the same error for too large and too small and leaves v unset by it, so the
  // digits are read again to tell the two apart.
  if (r.ec == std::errc::result_out_of_range) {
    // Past the range of a double: too large is refused, too small is zero. The sign of the
    // decimal magnitude (where the first significant digit stands, plus the exponent) tells.
    long long magnitude = 0;
    std::size_t k = body[0] == '-' ? 1 : 0;
    long long int_digits = 0, fraction_zeros = 0;
    bool significant = false;
    for (; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k) {
      significant = significant || body[k] != '0';
      if (significant) ++int_digits;
    }
    if (k < body.size() && body[k] == '.') {
      for (++k; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k) {
        if (int_digits == 0 && !significant && body[k] == '0') ++fraction_zeros;
        significant = significant || body[k] != '0';
      }
    }
    long long exponent = 0;
    if (k < body.size() && (body[k] == 'e' || body[k] == 'E')) {
      ++k;
      bool negative = k < body.size() && body[k] == '-';
      if (k < body.size() && (body[k] == '-' || body[k] == '+')) ++k;
      // The cap keeps a very long exponent from overflowing while leaving its sign and rough size
      // intact.
      for (; k < body.size(); ++k)
        exponent = std::min<long long>(exponent * 10 + (body[k] - '0'), 1'000'000'000);
      if (negative) exponent = -exponent;
    }
    // The power of ten of the first significant digit. "1e400" gives 0 + 400 and is refused;
    // "0.001e-400" has two fraction zeros, gives -3 - 400 = -403 and becomes zero. The sign is
    // enough, as values out of a double's range lie far from 1.
    magnitude = (int_digits > 0 ? int_digits - 1 : -(fraction_zeros + 1)) + exponent;
    if (magnitude >= 0) return std::nullopt;
    v = 0.0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

bool property_default_fits(const WorldProperty& property) {
  const std::string_view value = trimmed(property.default_value);
  // A blank default means none was given and fits every type, a select included.
  if (value.empty()) return true;
  switch (property.type) {
    case WorldPropertyType::number:
      return decimal_number(value).has_value();
    case WorldPropertyType::date: {
      auto v = decimal_number(value);
      // A date default must be a whole number no further from zero than 2^53 - 1, the range in
      // which a double holds each whole number exactly. "12.0" passes, "12.5" does not.
      return v && std::trunc(*v) == *v && std::fabs(*v) <= 9007199254740991.0;
    }
    case WorldPropertyType::select:
      // Compared with the default as stored, not the trimmed value: " red" does not fit the option
      // "red".
      for (const std::string& option : property.options)
        if (option == property.default_value) return true;
      return false;
    case WorldPropertyType::text:
    case WorldPropertyType::entity:
      return true;
  }
  return true;
}

Result<void> check_property_templates(const std::vector<WorldPropertyTemplate>& templates) {
  // These sets live across the whole list, so a property id may not recur even in another
  // template. They hold views into `templates`, which must stay unchanged during the check.
  // Comparison is exact, with no trimming or case folding.
  std::set<std::string_view> template_ids, kinds, property_ids;
  for (const WorldPropertyTemplate& t : templates) {
    if (is_white_space_only(t.id) || is_white_space_only(t.kind) || is_white_space_only(t.name) ||
        !template_ids.insert(t.id).second || !kinds.insert(t.kind).second) {
      return make_error(std::string(kTemplatesRefused));
    }
    for (const WorldProperty& p : t.fields) {
      if (is_white_space_only(p.id) || !property_ids.insert(p.id).second || is_white_space_only(p.label))
        return make_error(std::string(kPropertiesRefused));
      if (p.type == WorldPropertyType::select) {
        // Declared per property, so two select properties may share an option but one may not list
        // it twice.
        std::set<std::string_view> seen;
        if (p.options.empty()) return make_error(std::string(kSelectOptionsRefused));
        for (const std::string& option : p.options) {
          if (is_white_space_only(option) || !seen.insert(option).second)
            return make_error(std::string(kSelectOptionsRefused));
        }
      }
      if (!property_default_fits(p)) return make_error(std::string(kPropertyDefaultRefused));
    }
  }
  return {};
}

namespace {
// The list's elements are read by the template's own readers, from a parsed value and from text.
constexpr json::TypeOps kTemplateOps = json::type_ops_v<WorldPropertyTemplate>;
constexpr json::TypeOps kTemplateListOps =
    json::holder_ops<std::vector<WorldPropertyTemplate>>(&kTemplateOps);
// The flag itself is not read; initialising it is what makes the read_through call that sets the
// named readers, so removing it as unused would remove that call.
[[maybe_unused]] const bool kTemplateReadersNamed = json::read_through(
    kTemplateOps, json::value_and_text_readers_v<WorldPropertyTemplate, &read_world_property_template,
                                                 &read_world_property_template_text>);

Result<std::vector<WorldPropertyTemplate>> list_read(const json::Value& value,
                                                     const json::ReadOptions& options) {
  std::vector<WorldPropertyTemplate> out;
  if (auto r = json::engine::read_value(kTemplateListOps, &out, value, options); !r)
    return std::move(r).take_error();
  return out;
}

// Passes a failed read on unchanged and checks only a list that was read.
Result<std::vector<WorldPropertyTemplate>> checked(Result<std::vector<WorldPropertyTemplate>> read) {
  if (!read) return read;
  if (auto ok = check_property_templates(read.value()); !ok) return std::move(ok).take_error();
  return read;
}
}  // namespace

// A refusal of the checks stands where the list ends, as every error of JSON text names its place.
Result<std::vector<WorldPropertyTemplate>> read_property_templates_a(json::TextCursor& text) {
  std::vector<WorldPropertyTemplate> list;
  if (auto r = json::engine::read_text_at(kTemplateListOps, &list, text); !r)
    return std::move(r).take_error();
  Result<std::vector<WorldPropertyTemplate>> read = std::move(list);
  // The cursor still stands just after the list here, so the check must run before anything else
  // moves it. Only the message of the refusal is kept; the place comes from the cursor.
  if (auto ok = check_property_templates(read.value()); !ok)
    return json::text_error_here(text, std::move(ok).take_error().message);
  return read;
}
Result<std::vector<WorldPropertyTemplate>> read_property_templates_b(json::TextCursor& text) {
  return read_property_templates_a(text);
}
// A whole text is read to its end before the list is checked.
Result<std::vector<WorldPropertyTemplate>> read_property_templates_a(std::string_view text) {
  std::vector<WorldPropertyTemplate> list;
  if (auto r = json::engine::read_text(kTemplateListOps, &list, text); !r) return std::move(r).take_error();
  // Unlike the cursor overload, a refusal by the checks comes back as it is, with no text position
  // added.
  return checked(std::move(list));
}
Result<std::vector<WorldPropertyTemplate>> read_property_templates_b(std::string_view text) {
  return read_property_templates_a(text);
}
Result<std::vector<WorldPropertyTemplate>> read_property_templates_c(json::Value&& value) {
  std::vector<WorldPropertyTemplate> out;
  // `value` has a name and so is passed as an lvalue, yet the engine may move parts out of it.
  // Treat it as spent afterwards, even when the read or the check fails.
  if (auto r = json::engine::take_value(kTemplateListOps, &out, value); !r) return std::move(r).take_error();
  return checked(std::move(out));
}
Result<std::vector<WorldPropertyTemplate>> read_property_templates_d(const json::Value& value) {
  return checked(list_read(value, {}));
}
Result<std::vector<WorldPropertyTemplate>> read_property_templates_e(const json::Value& value,
                                                                     json::UnknownKeySink& unknown_keys) {
  json::ReadOptions options;
  // The sink is filled during the read, before the checks, so it may already hold keys when the
  // list is refused.
  options.unknown_keys = &unknown_keys;
  return checked(list_read(value, options));
}

}  // namespace sorvel::model
