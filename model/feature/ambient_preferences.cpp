/*
 * Ties the ambient player's preferences to their JSON form, pairing the repeat modes with words by
 * position, so an enumerator inserted in the middle needs its word at the same place.
 */
#include "model/feature/ambient_preferences.hpp"

namespace sorvel::model {

namespace j = sorvel::json;

SORVEL_JSON_ENUM_WORDS(AmbientRepeatMode, "off", "all", "one");

// Of the five fields only repeatMode is marked j::defaulted.
SORVEL_JSON_RECORD_TABLE(AmbientPreferences, "AmbientPreferences", j::RecordOptions{},
                         j::field<&AmbientPreferences::version>("version"),
                         j::field<&AmbientPreferences::revision>("revision"),
                         j::field<&AmbientPreferences::volume>("volume"),
                         j::field<&AmbientPreferences::muted>("muted"),
                         j::field<&AmbientPreferences::repeat_mode>("repeatMode", j::defaulted));

}  // namespace sorvel::model
