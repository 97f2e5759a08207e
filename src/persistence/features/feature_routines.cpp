#include "src/persistence/features/feature_routines.hpp"

#include <array>
#include <cmath>

namespace sorvel::persistence {

BoardRect rotated_node_box(double x, double y, double w, double h, double rotation_degrees) {
  const double angle = rotation_degrees * 0.017453292519943295;
  const double c = std::fabs(std::cos(angle));
  const double s = std::fabs(std::sin(angle));
  const double half_width = (w * c + h * s) * 0.5;
  const double half_height = (w * s + h * c) * 0.5;
  return BoardRect{x + w * 0.5 - half_width, y + h * 0.5 - half_height, half_width + half_width,
                   half_height + half_height};
}

Result<BibleSourceKind> bible_source_kind_from_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kNames = {"entry", "system", "chronology", "relation",
                                                             "map",   "board",  "scene"};
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<BibleSourceKind>(i);
  }
  std::string message = "unknown variant `";
  message += name;
  message += "`, expected one of ";
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (i > 0) message += ", ";
    message += "`";
    message += kNames[i];
    message += "`";
  }
  return make_error(std::move(message));
}

}  // namespace sorvel::persistence
