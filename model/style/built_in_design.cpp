/*
 * Ties the four members of BuiltInDesign to their JSON keys and refuses an object that carries a
 * key beyond those four.
 */
#include "model/style/built_in_design.hpp"

namespace sorvel::model {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(BuiltInDesign, "BuiltInDesign", j::refuse_unknown_keys(),
                         j::field<&BuiltInDesign::key>("key"), j::field<&BuiltInDesign::name>("name"),
                         j::field<&BuiltInDesign::summary>("summary"),
                         j::field<&BuiltInDesign::profile>("profile"));

}  // namespace sorvel::model
