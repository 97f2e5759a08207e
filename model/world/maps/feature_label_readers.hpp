// A map feature's `label` from a parsed object: unknown keys refused, `x` and `y` required.
#pragma once

#include "json/value.hpp"
#include "model/world/maps/map_feature.hpp"

namespace sorvel::model {

Result<FeatureLabel> read_feature_label_from_value(const json::Value& object);

}  // namespace sorvel::model
