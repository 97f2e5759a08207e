// The rules over a World's whole `propertyTemplates` list, run whenever a World is read.
#pragma once

#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

inline constexpr std::string_view kTemplatesRefused =
    "World templates need unique IDs/kinds and nonempty names. Repair the exported copy; the original is "
    "unchanged.";
inline constexpr std::string_view kPropertiesRefused =
    "World property IDs must be unique and labels nonempty. Repair the exported copy; answers have not been "
    "removed.";
inline constexpr std::string_view kSelectOptionsRefused = "A Select property needs nonempty unique options.";
inline constexpr std::string_view kPropertyDefaultRefused =
    "A World property default does not match its declared type.";

// Whether a default fits its property's type: blank fits every type; a number is a finite
// decimal number (trimmed); a date such a number that is whole and at most 2^53 - 1 in
// magnitude; a select default one of the options exactly; text and entity anything.
bool property_default_fits(const WorldProperty& property);

// Template by template, and within one its properties in order: the template's id, kind and
// name not blank and its id and kind unlike every earlier template's; then each property's id
// not blank and unlike every earlier property's (across templates), its label not blank; a
// select property's options present, none blank or repeated; the default fitting the type.
Result<void> check_property_templates(const std::vector<WorldPropertyTemplate>& templates);

// The World's `propertyTemplates` value read as a list and then checked: from JSON text (a, b),
// from a parsed value handed over (c), borrowed (d), and borrowed with the skipped keys
// reported (e). A reading error comes back unchanged; a checked list as it was read.
Result<std::vector<WorldPropertyTemplate>> read_property_templates_a(json::TextCursor& text);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_b(json::TextCursor& text);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_a(std::string_view text);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_b(std::string_view text);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_c(json::Value&& value);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_d(const json::Value& value);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_e(const json::Value& value,
                                                                     json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
