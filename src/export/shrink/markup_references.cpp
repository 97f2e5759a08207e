/*
 * Rewrites the references in one XML document of the book, copying the rest of its content
 * through. For a package document, a first pass collects the identifiers that mark a manifest item
 * as used; the main pass then writes each tag again with its references renamed, leaves out
 * dropped items, and records targets in the shared context. CSS in attributes and style blocks
 * goes to the CSS rewriter. Constructs whose references cannot be followed, such as scripts and
 * animations, make the whole document fail instead of being guessed at.
 */
#include "src/export/shrink/markup_references.hpp"

#include <optional>
#include <unordered_set>

#include "json/utf8/ascii_case.hpp"
#include "src/export/checks/preflight_stages.hpp"
#include "src/export/shrink/package_url.hpp"
#include "src/export/shrink/xml_stream.hpp"

namespace sorvel::exporting::shrink {
namespace {

constexpr std::string_view kDynamicRefused = "Dynamic or based resource references are not supported by safe shrink";

// Matches the full name as written, prefix included, and takes the first match; null when there is
// none. The overload below gives a pointer through which the value can be changed.
const std::string* first_attribute(const TagAttributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

std::string* first_attribute(TagAttributes& attributes, std::string_view name) {
  for (auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

bool holds_word(const std::string* list, std::string_view word) { return list && preflight::has_token(*list, word); }

// "xlink:href" gives "href", so prefixed references are found as well.
std::string_view attribute_local_name(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Scripts and animations can change a reference while the book is being read, and "base" changes
// what relative ones mean. `local` must already be in lower case.
bool is_refused_element(std::string_view local) {
  for (const char* name : {"script", "set", "base", "animate", "animatecolor", "animatemotion", "animatetransform",
                           "discard"})
    if (local == name) return true;
  return false;
}

// The source sets hold lists of candidates rather than one reference, "xml:base" moves the base of
// relative ones, and names starting with "on", such as "onload", are taken as script handlers.
bool is_refused_attribute(std::string_view name) {
  return name == "srcset" || name == "imagesrcset" || name == "xml:base" || (name.size() >= 2 && name.starts_with("on"));
}

// Style and SVG presentation attributes, whose values are CSS and may hold "url(...)".
bool is_css_attribute(std::string_view name) {
  for (const char* css : {"style", "fill", "mask", "stroke", "filter", "clip-path", "marker-start", "marker-mid",
                          "marker-end"})
    if (name == css) return true;
  return false;
}

// First pass over a package document: the identifiers of the cover image and of fallbacks.
class CoverIdentifiers : public XmlStreamHandler {
 public:
  std::unordered_set<std::string> identifiers;

  Result<void> on_start(std::string_view name, const TagAttributes& attributes, bool) override {
    if (tag_local_name(name) == "meta") {
      const auto* meta_name = first_attribute(attributes, "name");
      if (meta_name && *meta_name == "cover")
        if (const auto* content = first_attribute(attributes, "content")) identifiers.insert(*content);
    }
    if (const auto* fallback = first_attribute(attributes, "fallback")) identifiers.insert(*fallback);
    return {};
  }
};

class MarkupRewriter : public XmlStreamHandler {
 public:
  MarkupRewriter(RewriteContext& context, std::string_view base_path, bool is_package,
                 std::unordered_set<std::string> identifiers)
      : context_(context), base_path_(base_path), is_package_(is_package), identifiers_(std::move(identifiers)) {}

  std::string out;
  // Number of open elements that were written out; left-out ones are counted in `skip_depth`
  // instead.
  int depth = 0;
  int root_count = 0;
  // Above zero while inside a dropped manifest item. It counts the open elements there, so the
  // item's own end tag brings it back to zero and output resumes.
  int skip_depth = 0;

  Result<void> on_start(std::string_view name, const TagAttributes& read, bool empty) override {
    if (skip_depth > 0) {
      if (!empty) ++skip_depth;
      return {};
    }
    // A style block must be pure text, because it is gathered whole and handed to the CSS rewriter
    // at its end tag.
    if (style_) return make_error("Markup inside a CSS style block");
    const auto local = json::ascii_lower(tag_local_name(name));
    if (is_refused_element(local)) return make_error(std::string(kDynamicRefused));
    for (const auto& [key, value] : read)
      if (is_refused_attribute(key)) return make_error(std::string(kDynamicRefused));
    const bool manifest_item = is_package_ && local == "item";

    std::optional<std::string> item_target;
    if (const auto* href = first_attribute(read, "href")) {
      auto resolved = resolve_package_reference(base_path_, *href);
      if (!resolved) return std::move(resolved).take_error();
      if (*resolved) item_target = (*resolved)->path;
      // Returns before any attribute is rewritten, so the listing of a dropped file is never
      // treated as a reference to it. An empty element has no end tag to wait for and leaves
      // `skip_depth` at 0.
      if (manifest_item && item_target && context_.drops.contains(*item_target)) {
        if (!empty) skip_depth = 1;
        return {};
      }
    }
    // A reference counts as use, but being listed in the manifest does not, or no picture could
    // ever be unused. Exceptions are the cover image and items named by the cover "meta" or by a
    // fallback.
    bool marks_use = true;
    if (manifest_item) {
      const auto* id = first_attribute(read, "id");
      marks_use = holds_word(first_attribute(read, "properties"), "cover-image") || (id && identifiers_.contains(*id));
    }
    if (holds_word(first_attribute(read, "properties"), "scripted"))
      return make_error("Scripted EPUBs cannot safely be shrunk");

    std::optional<std::string> typed_image;
    // Takes the first of "data", "src" and "href" that is present as the picture that "type"
    // describes. It is resolved from the original attributes because `renames` is keyed by old
    // names.
    if (const auto* type = first_attribute(read, "type"); type && type->starts_with("image/")) {
      const std::string* target = first_attribute(read, "data");
      if (!target) target = first_attribute(read, "src");
      if (!target) target = first_attribute(read, "href");
      if (target) {
        auto resolved = resolve_package_reference(base_path_, *target);
        if (!resolved) return std::move(resolved).take_error();
        if (*resolved) typed_image = (*resolved)->path;
      }
    }

    TagAttributes attributes = read;
    // Works on a copy, so that `read` keeps the original values. An attribute that matches neither
    // branch keeps its value.
    for (auto& [key, value] : attributes) {
      const auto attribute_local = attribute_local_name(key);
      Result<std::string> rewritten = value;
      if (attribute_local == "src" || attribute_local == "href" || attribute_local == "data" ||
          attribute_local == "poster" || attribute_local == "background")
        rewritten = rewrite_reference(context_, base_path_, value, marks_use);
      else if (is_css_attribute(key) || json::ascii_lower(value).find("url(") != std::string::npos)
        rewritten = rewrite_css_references(context_, base_path_, value);
      if (!rewritten) return std::move(rewritten).take_error();
      value = std::move(*rewritten);
    }
    // A renamed picture has become a JPEG, so the declared type must follow the new name:
    // "cover.png" renamed to "cover.jpg" is declared as "image/jpeg".
    if (manifest_item && item_target) {
      if (const auto renamed = context_.renames.find(*item_target); renamed != context_.renames.end())
        if (auto* media_type = first_attribute(attributes, "media-type")) *media_type = media_type_for_name(renamed->second);
    }
    if (typed_image) {
      if (const auto renamed = context_.renames.find(*typed_image); renamed != context_.renames.end())
        if (auto* type = first_attribute(attributes, "type")) *type = media_type_for_name(renamed->second);
    }
    append_start_tag(out, name, attributes, empty);
    if (depth == 0) ++root_count;
    if (!empty) {
      ++depth;
      // From here on text is gathered in `style_` instead of being written. An empty style element
      // has no text and no end tag, so it does not start this.
      if (local == "style") style_ = std::string();
    }
    return {};
  }

  Result<void> on_end(std::string_view name) override {
    if (skip_depth > 0) {
      --skip_depth;
      return {};
    }
    // Markup inside a style block is refused, so this end tag is the block's own. The CSS was
    // gathered decoded and must be escaped again before it is written.
    if (style_) {
      auto css = rewrite_css_references(context_, base_path_, *style_);
      if (!css) return std::move(css).take_error();
      append_xml_escaped(out, *css);
      style_.reset();
    }
    if (depth == 0) return make_error("Unmatched XML end tag");
    out += "</";
    out += name;
    out += '>';
    --depth;
    return {};
  }

  // Ordinary text is copied raw, so its entities stay as they were written; CSS needs the decoded
  // form, or an escaped character could hide a reference.
  Result<void> on_text(std::string_view raw, std::string_view decoded) override {
    if (skip_depth > 0) return {};
    if (style_) *style_ += decoded;
    else out += raw;
    return {};
  }

  Result<void> on_unresolved_reference(std::string_view raw) override {
    if (skip_depth > 0) return {};
    // An entity without a known value cannot become CSS text, so the block cannot be scanned with
    // certainty.
    if (style_) return make_error("undefined entity " + std::string(raw));
    out += raw;
    return {};
  }

  Result<void> on_cdata_marker(std::string_view raw) override {
    // Inside a style block the markers are left out, because its text is written back escaped and
    // not as CDATA.
    if (skip_depth == 0 && !style_) out += raw;
    return {};
  }

  Result<void> on_other(std::string_view raw) override {
    if (skip_depth == 0) out += raw;
    return {};
  }

 private:
  RewriteContext& context_;
  // A view, not a copy: the path behind it has to outlive the rewriter.
  std::string_view base_path_;
  bool is_package_;
  std::unordered_set<std::string> identifiers_;
  // Holds a value exactly while a style block is open, even when its text is still empty.
  std::optional<std::string> style_;
};

}  // namespace

Result<std::string> rewrite_markup_references(RewriteContext& context, std::string_view base_path,
                                              std::string_view document, bool is_package) {
  std::unordered_set<std::string> identifiers;
  if (is_package) {
    CoverIdentifiers first;
    auto fault = stream_xml(document, first, UndeclaredEntities::passed_on);
    // A declaration of entities is refused by the second pass where it meets it; this pass reads
    // on past it, so that a later fault of the document is still the one this pass names.
    if (fault && fault->message == kCustomEntitiesRefused) {
      // Begins with a fresh collector, because the broken-off pass may already have filled this
      // one.
      first = CoverIdentifiers();
      fault = stream_xml(without_subset_declarations(document), first, UndeclaredEntities::passed_on);
    }
    // An unbalanced document is named by the second pass, which knows about left-out items.
    if (fault && !fault->unbalanced && fault->message != kCustomEntitiesRefused)
      return make_error(std::move(fault->message));
    identifiers = std::move(first.identifiers);
  }
  MarkupRewriter rewriter(context, base_path, is_package, std::move(identifiers));
  if (auto fault = stream_xml(document, rewriter, UndeclaredEntities::passed_on)) {
    // Tested before the general case, since an item left open while being skipped also shows up as
    // unbalanced.
    if (fault->unbalanced && rewriter.skip_depth > 0) return make_error("Unclosed manifest item");
    if (fault->unbalanced) return make_error("Malformed XML document");
    if (fault->from_reader) return make_error(std::string(base_path) + ": " + fault->message);
    return make_error(std::move(fault->message));
  }
  // Catches what the stream itself may not report: elements still open, no root at all, or more
  // than one root.
  if (rewriter.depth != 0 || rewriter.root_count != 1) return make_error("Malformed XML document");
  return utf8_text_from_bytes(std::move(rewriter.out));
}

// Goes by the ending alone, and any other ending counts as JPEG. It is meant for picture names
// only.
std::string media_type_for_name(std::string_view name) {
  const auto lower = json::ascii_lower(name);
  if (lower.ends_with(".png")) return "image/png";
  if (lower.ends_with(".gif")) return "image/gif";
  if (lower.ends_with(".webp")) return "image/webp";
  return "image/jpeg";
}

}  // namespace sorvel::exporting::shrink
