#include "src/domain/layout/helpers/node_region.hpp"

#include "json/text.hpp"

namespace sorvel::domain {

void write_node_region(const NodeRegion& region, std::string& out) {
  out += '{';
  if (region.frame) {
    out += "\"frame\":[";
    for (std::size_t i = 0; i < 4; ++i) {
      if (i) out += ',';
      json::append_f32(out, (*region.frame)[i]);
    }
    out += "],";
  }
  out += "\"nodeId\":";
  json::append_quoted(out, region.node_id);
  out += ",\"page\":" + std::to_string(region.page) + ",\"top\":";
  json::append_f32(out, region.top);
  out += ",\"bottom\":";
  json::append_f32(out, region.bottom);
  out += '}';
}

}  // namespace sorvel::domain
