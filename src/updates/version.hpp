// Semantic versions (major.minor.patch, optional pre-release and build parts), as the
// release manifests and the signatures' trusted comments carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::updates {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers
  std::string build;
};

// Strict reading: no leading zeros in numbers, no blanks, no "v" prefix.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence order, with the build part as the last tie-breaker so that only equal
// texts compare equal.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// Same version: as semantic versions when both read as such, otherwise as exact text.
bool same_version(std::string_view a, std::string_view b);

// Checks the version a signature's trusted comment names (its first tab-separated part
// that begins "version:") against the version the endpoint announced.
Result<void> check_signed_version(std::string_view trusted_comment, std::string_view announced,
                                  bool require_signed_version);

}  // namespace sorvel::updates
