// Reading the release manifest and deciding whether it offers an update.
#include "src/updates/updater.hpp"
#include "src/updates/version.hpp"

namespace sorvel::updates {

// Picks the package first and compares versions last, so a manifest without a package for the
// target is an error even when its version is not newer.
Result<CheckOutcome> read_release_manifest(std::string_view json_text, const UpdaterSettings& settings) {
  auto manifest = json::read_record<ReleaseManifest>(json_text);
  if (!manifest) return make_error("The release manifest could not be read: " + manifest.error());

  OfferedUpdate offer;
  offer.version = manifest->version;
  offer.notes = manifest->notes.value_or("");
  offer.pub_date = manifest->pub_date.value_or("");
  // A platforms table takes precedence: when it lacks the target, the top-level url and signature
  // are not consulted.
  if (manifest->platforms) {
    const auto entry = manifest->platforms->find(settings.target);
    if (entry == manifest->platforms->end())
      return make_error("The release manifest has no package for " + settings.target + ".");
    offer.download_url = entry->second.url;
    offer.signature = entry->second.signature;
  } else if (manifest->url && manifest->signature) {
    offer.download_url = *manifest->url;
    offer.signature = *manifest->signature;
  } else {
    return make_error("The release manifest names no package for " + settings.target + ".");
  }

  const auto remote = parse_semantic_version(offer.version);
  if (!remote)
    return make_error("The release manifest's version " + offer.version + " is not a semantic version.");
  const auto current = parse_semantic_version(settings.current_version);
  if (!current)
    return make_error("The running version " + settings.current_version + " is not a semantic version.");
  const int order = compare_versions(*remote, *current);
  // With 2.0.0 running and 1.9.0 in the manifest, order is below zero, which means no update
  // normally but an offer when downgrades are allowed. An equal version is not offered in either
  // mode.
  const bool newer = settings.allow_downgrades ? order != 0 : order > 0;
  if (!newer) return CheckOutcome{NoUpdate{}};
  return CheckOutcome{std::move(offer)};
}

}  // namespace sorvel::updates
