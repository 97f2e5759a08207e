/*
 * Builds the reader document and its preflight record around one shared ReaderRenderContext.
 * Checks come first and end the run on failure; then entry and map anchors are fixed, because both
 * passes link to them. The first pass names the pictures, loading fills them in, and the second
 * pass produces the markup that is kept. Findings from outside the passes join the list only after
 * the second pass, whose start empties it. The finished parts are then joined, measured and
 * described in the preflight, which takes over the context's collections at the end.
 */
#include "src/export/world_reader/reader_driver.hpp"

#include <algorithm>
#include <chrono>
#include <set>

#include "model/world/maps/drawn_map_checks.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/media/reader_media.hpp"
#include "src/export/world_reader/models/reader_models.hpp"
#include "src/export/world_reader/pages/reader_articles.hpp"
#include "src/export/world_reader/pages/reader_styles.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_freshness.hpp"

namespace sorvel::exporting::world_reader {
namespace {

// Both limits count bytes, and a total exactly at the limit passes. The first is tested after each
// picture is loaded, ahead of the second pass; the second applies to the assembled HTML.
constexpr std::uint64_t kDataUrlLimit = 64'000'000;
constexpr std::uint64_t kDocumentLimit = 80'000'000;

// The JSON writer adds the quotes and escapes, so a quote inside a key or label cannot alter the
// structure of the fingerprint.
void json_string(std::string& out, std::string_view text) { out += json::write_compact(std::string(text)); }

}  // namespace

// The hash arrives as hex digits, but a policy needs the Base64 of the raw bytes, so each pair of
// digits becomes one byte first: "ff" turns into 255. Encoding the hex text directly would give a
// value no browser matches.
std::string csp_digest(std::string_view text) {
  const std::string hex = persistence::content_hash_hex(text);
  std::string raw;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return base64_encode(raw);
}

Result<ReaderPreflight> render_world_reader(const std::filesystem::path& world_file,
                                            const model::World& expected,
                                            const std::optional<std::string>& expected_label,
                                            const Selection& selection, const Labels& labels) {
  // Held until return, so the World and its pictures are read under one lock. write_reader_file
  // already holds the lock when it calls here, so it must allow nested taking.
  auto guard = persistence::storage_lock();

  auto branch = persistence::load_world_for_write(world_file);
  if (!branch) return make_error(std::string(branch.error()));
  // When the load yields nothing the label stays empty, which equals only an absent
  // expected_label.
  std::optional<std::string> label;
  if (*branch) label = branch_identity_label((*branch)->book);
  if (label != expected_label)
    return make_error(std::string("The World branch changed. Review the reader selection again."));

  auto loaded = persistence::load_world_file(world_file);
  if (!loaded) return make_error(std::string(loaded.error()));
  if (!*loaded) return make_error(std::string("The World is missing."));
  // A reference into `loaded`. The context, by_id and the model rendering all use this World, so
  // `loaded` must stay alive and unmoved until the end.
  const model::World& world = **loaded;
  if (!persistence::same_saved_world(world, expected))
    return make_error(std::string("The World changed. Save and review the reader selection again."));
  if (auto maps = model::validate_world_drawn_maps(world); !maps)
    return make_error(std::string(maps.error()));

  std::set<std::string> excluded;
  if (auto checked = check_reader_selection(world, selection, labels, excluded); !checked)
    return make_error(std::string(checked.error()));

  auto media = art::render_reader_media(world, selection, labels);
  if (!media) return make_error(std::string(media.error()));

  ReaderRenderContext context(world, selection, labels);
  // `included` began as a copy of the whole selection; only its ids are replaced, in the selected
  // order, and its other choices stay as received.
  context.included.entry_ids.clear();
  for (const auto& id : selection.entry_ids)
    if (!excluded.contains(id)) context.included.entry_ids.push_back(id);
  if (context.included.entry_ids.empty())
    return make_error(std::string("No selected entries are visible at this reading horizon."));

  std::map<std::string_view, const model::WorldEntity*> by_id;
  for (const auto& entity : world.entities) by_id.emplace(entity.id, &entity);
  std::size_t n = 0;
  // Anchors follow the selection, not the World: ids b, a give b "entry-1" and a "entry-2". at()
  // throws on an id the World lacks, so unknown ids have to be stopped before this loop.
  for (const auto& id : context.included.entry_ids)
    context.entries[id] = IncludedEntry{by_id.at(id), "entry-" + std::to_string(++n)};

  // Map anchors, in order of first appearance on the pages that take part.
  for (const auto& page : world.wiki_pages) {
    // A page tied to an entry counts only if that entry is included; a page without one always
    // counts.
    if (page.entry_id && !context.entries.contains(*page.entry_id)) continue;
    for (const auto& block : page.blocks) {
      if (block.kind != "map" || context.horizon_hides(block.first_visible_in)) continue;
      const model::WorldMap* found = nullptr;
      // The id must match exactly one map visible at the horizon. With no match or two, the block
      // gives no anchor.
      int count = 0;
      for (const auto& map : world.maps) {
        if (map.id != block.source_id || context.horizon_hides(map.first_visible_in)) continue;
        found = &map;
        ++count;
      }
      // A map shown by several blocks keeps its first anchor. The right side of the assignment is
      // evaluated before the key is inserted, so size() is still 0 for the first map, which
      // becomes "map-1".
      if (count == 1 && !context.map_anchors.contains(found->id))
        context.map_anchors[found->id] = "map-" + std::to_string(context.map_anchors.size() + 1);
    }
  }

  const auto atmosphere = atmosphere_picture_name(world);
  // The returned markup is dropped; the call is made for what it records in the context. It runs
  // in both passes: the first time so the picture gets loaded, the second because the reset has
  // cleared its findings.
  auto register_atmosphere = [&] {
    if (atmosphere) render_reader_image(context, *atmosphere, "");
  };
  using Clock = std::chrono::steady_clock;
  const auto seconds_since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  ReaderPreflight::StageTimes stage_times;
  auto stage_start = Clock::now();
  render_reader_articles(context);
  register_atmosphere();
  stage_times.first_pass = seconds_since(stage_start);
  // Model rendering falls inside this stage, so stage_times.pictures covers models as well as
  // pictures.
  stage_start = Clock::now();

  // Shared by the model renderer and the picture loop, and written into the revision below, so a
  // replaced picture file changes the revision even when the World does not.
  art::AssetDigests asset_digests;
  const art::ModelLabels model_labels(labels.models.begin(), labels.models.end());
  const bool has_horizon = selection.horizon.has_value();
  auto models = art::render_reader_models(
      world_file, world, selection, model_labels, asset_digests, [&](const model::WorldEntity& entry) {
        // The 0 for an absent horizon has no effect, because has_horizon is then false and the
        // entry shows at once.
        return entity_visible_at_horizon(entry, has_horizon, selection.horizon.value_or(0));
      });
  if (!models) return make_error(std::string(models.error()));
  // Kept apart from context.issues, which start_second_pass empties.
  std::vector<ReaderIssue> picture_issues;
  std::uint64_t data_url_total = 0;
  for (const auto& name : context.pictures.referenced) {
    auto picture = load_reader_image(world_file, name);
    // A picture that fails to load does not stop the reader. The loader's error becomes the code
    // of a non-blocking finding, and the name stays out of `loaded` and the digests.
    if (!picture) {
      picture_issues.push_back({std::string(picture.error()), "assets", name, false});
      continue;
    }
    data_url_total += picture->data_url.size();
    if (data_url_total > kDataUrlLimit)
      return make_error(std::string("Select fewer reader images or reduce their size."));
    asset_digests[name] = picture->sha256_hex;
    context.pictures.loaded[name] =
        art::LoadedPicture{std::move(picture->data_url), picture->width, picture->height};
  }

  stage_times.pictures = seconds_since(stage_start);
  stage_start = Clock::now();
  // Must come after loading and before the second rendering: without it, counts and summaries
  // would double, and texts cached in the first pass would be replayed.
  context.start_second_pass();
  const std::string body = render_reader_articles(context);
  register_atmosphere();
  stage_times.second_pass = seconds_since(stage_start);

  // These findings are appended directly rather than through push_issue, which would stamp them
  // with the last rendered page instead of "assets", the entry id or "theme".
  for (auto& issue : picture_issues) context.issues.push_back(std::move(issue));
  for (const auto& id : excluded) context.issues.push_back({"entryHorizonExcluded", id, "", false});
  for (const auto& name : selection.image_names)
    if (!context.pictures.referenced.contains(name))
      context.issues.push_back({"imageNotReferenced", "assets", name, false});
  const bool theme_included = world.theme && world.theme->include_in_reader_export;
  // One finding covers both fonts, raised when either is not "system"; the policy below allows no
  // font source.
  if (theme_included && !(world.theme->body_font == "system" && world.theme->heading_font == "system"))
    context.issues.push_back({"themeFontFallback", "theme", "", false});

  // These rules follow the base sheet, so at equal specificity the later one wins; the print rules
  // come last.
  std::string style = render_reader_theme_css(theme_included ? &*world.theme : nullptr, context);
  if (!selection.media_references.empty()) style += reader_media_css();
  if (selection.cards) style += reader_cards_css();
  if (selection.map_presentation) style += reader_map_frames_css();
  if (!models->empty()) style += art::reader_model_styles();
  style += reader_print_css();
  auto model_script = art::render_reader_model_script(*models);
  if (!model_script) return make_error(std::string(model_script.error()));

  // The same text is hashed for the policy and written between the script tags. Even one added
  // line break there would make the browser refuse to run it.
  const std::string_view search_script = reader_search_script();
  const bool with_models = !models->empty();
  // Everything is denied unless listed. Only a reader with models also admits the viewer's hash
  // and blob: for images and connections.
  const std::string policy =
      "default-src 'none'; script-src 'sha256-" + csp_digest(search_script) + "'" +
      (with_models ? " 'sha256-" + art::reader_model_viewer_digest() + "'" : std::string()) +
      "; script-src-attr 'none'; style-src 'unsafe-inline'; img-src data:" + (with_models ? " blob:" : "") +
      "; font-src 'none'; connect-src " + (with_models ? "blob:" : "'none'") +
      "; object-src 'none'; base-uri 'none'; form-action 'none'";
  const std::string horizon_line =
      labels.horizon + ": " + (selection.horizon ? std::to_string(*selection.horizon) : labels.everything);

  std::string html;
  html.reserve(body.size() + data_url_total + 32'768);
  html += "<!doctype html><html lang=\"" + html_escape(labels.language) +
          "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
          "content=\"width=device-width,initial-scale=1\">"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
          policy + "\"><title>" + html_escape(world.name) + "</title><style>";
  html += reader_base_css();
  html += style;
  html += "</style></head><body>";
  html += render_reader_asset_sprite(context);
  html += "<a class=\"skip\" href=\"#content\">" + html_escape(labels.skip_to_content) +
          "</a><header id=\"contents\" tabindex=\"-1\"><p>" + html_escape(labels.local_reader) + "</p>";
  if (expected_label) html += "<p>" + html_escape(*expected_label) + "</p>";
  html += "<h1>" + html_escape(world.name) + "</h1><p>" + html_escape(horizon_line) + "</p>";
  html += render_reader_search_section(labels);
  html += body;
  html += "<script>";
  html += search_script;
  html += "</script>";
  html += *model_script;
  html += *media;
  html += "</body></html>";
  if (html.size() > kDocumentLimit)
    return make_error(std::string("This reader is too large. Select fewer entries or images."));

  // The revision covers a JSON array: World, selection as received, labels, branch label or null,
  // and asset digests. A branch called "null" is quoted, so it differs from no branch.
  // write_reader_file compares this value, so any change in what is written here makes earlier
  // revisions stop matching.
  std::string fingerprint = "[";
  model::world_to_json_writer(world, fingerprint);
  fingerprint += "," + json::write_compact(selection) + "," + write_labels_json(labels) + ",";
  if (expected_label)
    json_string(fingerprint, *expected_label);
  else
    fingerprint += "null";
  fingerprint += ",{";
  bool first = true;
  for (const auto& [key, digest] : asset_digests) {
    if (!first) fingerprint += ',';
    first = false;
    json_string(fingerprint, key);
    fingerprint += ':';
    json_string(fingerprint, digest);
  }
  fingerprint += "}]";

  ReaderPreflight preflight;
  preflight.horizon = selection.horizon;
  preflight.included_entries = context.included.entry_ids;
  // Taken from the loaded pictures, so referenced ones that failed are not listed.
  for (const auto& [name, _] : context.pictures.loaded) preflight.included_images.push_back(name);
  preflight.included_timelines = std::move(context.timelines);
  preflight.included_lineages = std::move(context.lineages);
  preflight.included_maps = std::move(context.maps);
  preflight.included_canvases = std::move(context.canvases);
  // Counts unselected entries as well as hidden ones: 10 in the World with 4 included gives 6.
  preflight.excluded_entries = world.entities.size() - preflight.included_entries.size();
  preflight.excluded_facts = context.excluded_facts;
  preflight.excluded_blocks = context.excluded_blocks;
  // Must run before the issues are moved out below; an emptied list would always look ready.
  preflight.content_ready = std::none_of(context.issues.begin(), context.issues.end(),
                                         [](const ReaderIssue& i) { return i.blocking; });
  preflight.issues = std::move(context.issues);
  preflight.theme_included = theme_included;
  preflight.revision = persistence::content_hash_hex(fingerprint);
  preflight.html = std::move(html);
  preflight.stage_times = stage_times;
  return preflight;
}

std::string reader_preflight_summary(const ReaderPreflight& preflight) {
  return json::write_compact(preflight);
}

}  // namespace sorvel::exporting::world_reader
