// The content security policy of the application's own pages. The release policy is fixed
// text; every served page gets it with the front end's script digests folded into script-src.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/appconfig/front_end_assets.hpp"

namespace sorvel::appconfig {

// Whether the shell may extend a directive while serving a page: one switch for every directive,
// or the names of the directives that must stay untouched. Here the switch, on.
struct PolicyModification {
  std::variant<bool, std::vector<std::string>> setting = true;

  bool allows(std::string_view directive) const;
};

// Placeholders a page may carry; each occurrence becomes a fresh nonce when served.
inline constexpr std::string_view kScriptNoncePlaceholder = "__SORVEL_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__SORVEL_STYLE_NONCE__";

std::string_view release_policy();
// The release policy with the loopback development servers added; only development builds use it.
std::string_view development_policy();

// The value of the "Content-Security-Policy" header for the page with this final key, or
// nothing when no policy is configured. Nonce placeholders in page_text are replaced in place.
std::optional<std::string> page_policy_header(std::string_view final_key, std::string& page_text,
                                              std::optional<std::string_view> policy,
                                              PolicyModification modification, const FrontEndAssets& assets);

}  // namespace sorvel::appconfig
