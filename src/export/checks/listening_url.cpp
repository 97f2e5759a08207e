#include "src/export/checks/listening_url.hpp"

#include "src/export/common/sections.hpp"
#include "src/export/shrink/package_url.hpp"

namespace sorvel::exporting {

std::optional<std::string> valid_listening_url(std::string_view text) {
  // An opaque base lets only an absolute URL through: a relative reference has nothing to
  // resolve against.
  shrink::PackageUrl no_base;
  no_base.scheme = "x-no-base";
  no_base.hierarchical = false;
  const auto url = shrink::parse_url_reference(trimmed(text), no_base);
  if (!url) return std::nullopt;
  if (url->scheme != "https" || url->host.empty() || !url->username.empty() || !url->password.empty())
    return std::nullopt;
  return url->text();
}

}  // namespace sorvel::exporting
