#include "src/persistence/ambient/ambient_sources.hpp"

#include <sys/stat.h>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

bool ambient_source_unavailable(const model::AmbientSource& source,
                                const std::function<bool(std::string_view)>& catalogue_has) {
  constexpr std::string_view kBundled = "bundled:";
  const std::string_view id = source.id;
  if (id.size() >= kBundled.size() && id.substr(0, kBundled.size()) == kBundled) {
    if (!catalogue_has(id.substr(kBundled.size()))) return true;
  }
  auto info = followed_metadata(source.path);
  if (!info || !info->has_value()) return true;
  const struct stat& entry = **info;
  if (!S_ISREG(entry.st_mode)) return true;
  // A link at the stored path is not the file that was added: the source is shown unavailable.
  auto own = link_metadata(source.path);
  if (!own || !own->has_value() || S_ISLNK((*own)->st_mode)) return true;
  const auto size = static_cast<std::uint64_t>(entry.st_size);
  return size == 0 || size > kAmbientSourceLimit;
}

}  // namespace sorvel::persistence
