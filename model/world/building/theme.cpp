// Field tables of the theme, its colours and its atmosphere; the theme's checks are the World
// theme rules of the domain.
#include "model/world/building/theme.hpp"

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/world/records/key_readers.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "src/domain/world/theme/theme_checks.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// The domain check is attached to the record's own options, so reading through the WorldTheme
// table runs it and the reader functions below need not call it.
constexpr j::RecordOptions theme_options() {
  j::RecordOptions o = j::refuse_unknown_keys();
  o.check = j::check<&domain::check_world_theme>();
  return o;
}

// The atmosphere, from a parsed value, is read by its own reader.
constexpr j::TypeOps kAtmosphereOps = j::type_ops_v<WorldAtmosphere>;
// This holder points at kAtmosphereOps, the same object that read_through is given below; the two
// must go on naming one object.
constexpr j::TypeOps kOptionalAtmosphereOps = j::holder_ops<std::optional<WorldAtmosphere>>(&kAtmosphereOps);
// The bool is never read. It gives the call a place at namespace scope, where a bare call cannot
// stand.
[[maybe_unused]] const bool kAtmosphereReaderNamed =
    j::read_through(kAtmosphereOps, j::value_readers_v<WorldAtmosphere, &deserialize_world_atmosphere_value>);

}  // namespace

// No check is named here: the colours are judged with the whole theme, by the check in
// theme_options.
SORVEL_JSON_RECORD_TABLE(WorldThemeColors, "WorldThemeColors", j::refuse_unknown_keys(),
                         j::field<&WorldThemeColors::background>("background"),
                         j::field<&WorldThemeColors::surface>("surface"),
                         j::field<&WorldThemeColors::text>("text"),
                         j::field<&WorldThemeColors::muted>("muted"),
                         j::field<&WorldThemeColors::accent>("accent"));

SORVEL_JSON_RECORD_TABLE(
    WorldTheme, "WorldTheme", theme_options(), j::field<&WorldTheme::version>("version"),
    j::field<&WorldTheme::preset>("preset"), j::field<&WorldTheme::body_font>("bodyFont"),
    j::field<&WorldTheme::heading_font>("headingFont"), j::field<&WorldTheme::colors>("colors"),
    j::field<&WorldTheme::include_in_reader_export>("includeInReaderExport"),
    j::field<&WorldTheme::atmosphere>("atmosphere", j::optional_defaulted, {}, &kOptionalAtmosphereOps));

// The optional in the type is what lets null through as none.
Result<std::optional<WorldTheme>> read_world_theme(std::string_view text) {
  return j::read_text<std::optional<WorldTheme>>(text);
}

namespace {
using Theme = std::optional<WorldTheme>;
constexpr const j::TypeOps& kThemeOps = j::type_ops_v<Theme>;
}  // namespace

// The nullptr is where a check of the whole value can be passed, as the wiki layouts do with
// check_wiki_layouts; a theme carries its check in its table.
Result<Theme> read_world_theme(j::TextCursor& text) {
  return key_readers::from_text<Theme>(kThemeOps, nullptr, text);
}
Result<Theme> read_world_theme(j::Value&& value) {
  return key_readers::taken<Theme>(kThemeOps, nullptr, std::move(value));
}
// A stray key in the theme or its colours ends in an error, not in an entry of unknown_keys,
// because both tables refuse unknown keys.
Result<Theme> read_world_theme(const j::Value& value, j::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<Theme>(kThemeOps, nullptr, value, &unknown_keys);
}

}  // namespace sorvel::model
