#include "src/world_companion/composition/companion_changes.hpp"

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::companion {

void write_data_urls(const std::map<std::string, std::string>& urls, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [id, url] : urls) {
    if (!first) out += ',';
    first = false;
    json::append_quoted(out, id);
    out += ':';
    json::append_quoted(out, url);
  }
  out += '}';
}

void write_companion_change(const CompanionChange& change, std::string& out) {
  out += R"({"kind":)";
  json::append_quoted(out, change.kind);
  out += R"(,"title":)";
  json::append_quoted(out, change.title);
  out += R"(,"before":)";
  if (change.before)
    json::write_compact(*change.before, out);
  else
    out += "null";
  out += R"(,"after":)";
  if (change.after)
    json::write_compact(*change.after, out);
  else
    out += "null";
  out += R"(,"afterImages":)";
  write_data_urls(change.after_images, out);
  out += '}';
}

}  // namespace sorvel::companion
