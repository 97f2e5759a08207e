// The content security policy of the application's own pages. The release policy is fixed
// text; every served page gets it with the front end's script digests folded into script-src.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/appconfig/front_end_assets.hpp"

namespace sorvel::appconfig {

// Which directives the shell may extend while serving a page.
struct PolicyModification {
  bool script_src = true;
  bool style_src = true;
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
