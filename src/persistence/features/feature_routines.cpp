#include "src/persistence/features/feature_routines.hpp"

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

}  // namespace sorvel::persistence
