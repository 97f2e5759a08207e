/*
 * Produces the new archive entries in one pass and checks at the end that every recorded reference
 * still has a target. The inventory decides which rewriter a file goes to, and one RewriteContext
 * passes through all of them to collect what they refer to. Any error abandons the whole result.
 */
#include "src/export/shrink/package_rewrite.hpp"

#include "src/export/shrink/css_references.hpp"
#include "src/export/shrink/markup_references.hpp"

namespace sorvel::exporting::shrink {

Result<RewrittenPackage> rewrite_epub_package(const std::vector<EpubEntry>& entries,
                                              const std::unordered_map<std::string, std::string>& renames,
                                              const std::unordered_set<std::string>& drops) {
  auto inventory = read_package_inventory(entries);
  if (!inventory) return std::move(inventory).take_error();
  RewriteContext context{renames, drops, {}, {}};
  for (const auto& [path, kind] : inventory->kinds)
    if (kind != ResourceKind::opaque) context.used_resources.insert(path);

  // Without changes the rewriters still run, for their refusals and for the references they
  // record, but the original bytes are kept.
  const bool changing = !renames.empty() || !drops.empty();
  std::unordered_set<std::string> written;
  RewrittenPackage result;
  result.entries.reserve(entries.size());
  for (const auto& entry : entries) {
    if (drops.contains(entry.name)) continue;
    const auto renamed = renames.find(entry.name);
    const std::string name = renamed == renames.end() ? entry.name : renamed->second;
    // Catches two files renamed to one name, or a rename onto a kept file. The name of a dropped
    // file is free.
    if (!written.insert(name).second) return make_error("Duplicate EPUB entry: " + name);
    const auto kind = inventory->kinds.at(entry.name);
    if (kind == ResourceKind::opaque) {
      result.entries.push_back({name, entry.data});
      continue;
    }
    if (!is_utf8(entry.data)) return make_error(entry.name + " is not UTF-8");
    auto rewritten = kind == ResourceKind::stylesheet
                         ? rewrite_css_references(context, entry.name, entry.data)
                         : rewrite_markup_references(context, entry.name, entry.data, kind == ResourceKind::package);
    if (!rewritten) return std::move(rewritten).take_error();
    result.entries.push_back({name, changing ? std::move(*rewritten) : entry.data});
  }
  // Has to wait for the loop, as a file may refer to an entry later in the archive. written holds
  // the new names.
  for (const auto& target : context.referenced_resources)
    if (!written.contains(target))
      return make_error("Cannot safely shrink: resource " + target + " is missing; the original EPUB was retained");
  result.used_resources = std::move(context.used_resources);
  return result;
}

}  // namespace sorvel::exporting::shrink
