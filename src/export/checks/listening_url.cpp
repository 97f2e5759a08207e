#include "src/export/checks/listening_url.hpp"

#include "model/story/utf.hpp"
#include "src/export/shrink/package_url.hpp"

namespace sorvel::exporting {

std::optional<std::string> valid_listening_url(std::string_view text) {
  // An opaque base lets only an absolute URL through: a relative reference has nothing to
  // resolve against.
  shrink::PackageUrl no_base;
  no_base.scheme = "x-no-base";
  no_base.hierarchical = false;
  // White space in the Unicode sense: an address pasted with no-break spaces around it is kept.
  const auto url = shrink::parse_url_reference(model::utf::trim(text), no_base);
  if (!url) return std::nullopt;
  if (url->scheme != "https" || url->host.empty() || !url->username.empty() || !url->password.empty())
    return std::nullopt;
  return url->text();
}

}  // namespace sorvel::exporting
