/*
 * Turns the model references of a selection into Base64 GLB records, writes them into the page
 * with the viewer script, and supplies the matching figures, styles and script digest.
 * render_reader_models checks a reference against the selection and the world before it reads the
 * model, and the first failure ends the run. Its records go to render_reader_model_script, while
 * render_reader_model_figure works from the selection; the two meet in the id "reader-model-" plus
 * the 1-based place in selection.model_references. Page and digest take the script text from the
 * same accessor, so they agree.
 */
#include "src/export/world_reader/models/reader_models.hpp"

#include <set>

#include "json/text.hpp"
#include "src/domain/models/model_checks.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/images/reader_pictures.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/assets/reference_models.hpp"

namespace sorvel::exporting::world_reader::art {

extern const unsigned char reader_model_viewer_js[];
extern const std::size_t reader_model_viewer_js_size;

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReaderModelData, "ReaderModelData", j::refuse_unknown_keys(),
                         j::field<&ReaderModelData::id>("id"), j::field<&ReaderModelData::data>("data"),
                         j::field<&ReaderModelData::labels>("labels"),
                         j::field<&ReaderModelData::poster>("poster", j::optional, j::omit_absent));

namespace {

// The error text in render_reader_models spells this limit out as "four", so the two change
// together.
constexpr std::size_t kModelLimit = 4;
// This is 50 * 1024 * 1024, compared with the GLB sizes before Base64, which turns 3 bytes into 4
// characters; the text in the page can be about a third larger.
constexpr std::uint64_t kCombinedBytes = 52'428'800;
constexpr const char* kViewerLabels[] = {"open",   "close",     "loading", "hint",   "controls",
                                         "expand", "collapse",  "fit",     "zoomIn", "zoomOut",
                                         "rotate", "animation", "play",    "pause",  "error"};

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// With the size equal and all fifteen keys found, no unknown key can be present. Length is counted
// in code points, so 500 two-byte letters still pass.
bool labels_valid(const ModelLabels& labels) {
  if (labels.size() != std::size(kViewerLabels)) return false;
  for (const char* key : kViewerLabels) {
    auto found = labels.find(key);
    if (found == labels.end() || found->second.empty() || characters(found->second) > 500) return false;
  }
  return true;
}

// Reads two digits per byte, "ff" giving 255. An odd last digit is dropped, and std::stoi throws
// on a pair such as "zz", so the input must be hex.
std::string hex_to_bytes(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

}  // namespace

Result<std::vector<ReaderModelData>> render_reader_models(const std::filesystem::path& world_file,
                                                          const model::World& world,
                                                          const model::world_reader::Selection& selection,
                                                          const ModelLabels& labels, AssetDigests& digests,
                                                          const EntryVisible& visible) {
  const auto& references = selection.model_references;
  if (references.size() > kModelLimit) return make_error("Choose up to four interactive reader models.");
  // Returning before the label check lets a reader without models go without model labels.
  if (references.empty()) return std::vector<ReaderModelData>{};
  if (!labels_valid(labels))
    return make_error("The reader model controls are invalid. Review this edition again.");
  std::vector<ReaderModelData> models;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (std::size_t n = 0; n < references.size(); ++n) {
    const model::world_reader::Choice& choice = references[n];
    const auto& ids = selection.entry_ids;
    // The insert both records the entry and reveals a repeat. An empty entry_ids refuses the
    // model; it is not read as "all entries".
    if (!seen.insert(choice.entry_id).second || ids.empty() ||
        std::find(ids.begin(), ids.end(), choice.entry_id) == ids.end())
      return make_error("Choose each reader model once, from an included entry.");
    const model::WorldEntity* entry = nullptr;
    std::size_t found = 0;
    // The loop runs past the first match because an id held by two entities is refused just like a
    // missing one. A count of 1 also guarantees that entry is set before visible receives it.
    for (const model::WorldEntity& e : world.entities)
      if (e.id == choice.entry_id && ++found == 1) entry = &e;
    if (found != 1 || !visible(*entry))
      return make_error("A selected model is unavailable at this reading horizon.");
    if (!entry->reference_model || entry->reference_model->asset != choice.asset)
      return make_error("A selected model changed. Review this edition again.");
    auto bytes =
        persistence::read_model_asset(world_file, choice.asset, domain::models::validate_model_bytes);
    if (!bytes) return std::move(bytes).take_error();
    auto glb = domain::models::prepare_reader_model(*bytes, choice.asset);
    if (!glb) return std::move(glb).take_error();
    total += glb->size();
    if (total > kCombinedBytes) return make_error("Keep the combined reader models below 50 MB.");
    // The hash covers the model file as read, not the GLB prepared from it. A failure on a later
    // reference leaves the digests already added in the caller's map.
    digests["model:" + choice.asset] = persistence::content_hash_hex(*bytes);
    ReaderModelData data{"reader-model-" + std::to_string(n + 1), base64_encode(*glb), labels, std::nullopt};
    if (const auto& preview = entry->reference_model->preview) {
      // A poster that cannot be loaded only leaves the model without one.
      if (auto poster = load_reader_image(world_file, *preview)) {
        data.poster = poster->data_url;
        digests["model-poster:" + choice.asset] = poster->sha256_hex;
      }
    }
    models.push_back(std::move(data));
  }
  return models;
}

// The data element comes first, so it is already in the page when the viewer script runs. The
// viewer text is inserted unescaped because the policy digest is taken over exactly these bytes.
Result<std::string> render_reader_model_script(const std::vector<ReaderModelData>& models) {
  if (models.empty()) return std::string();
  const std::string json = j::write_compact(models);
  return "<script type=\"application/json\" id=\"reader-model-data\">" + escape_script_json(json) +
         "</script><script>" + std::string(reader_model_viewer_script()) + "</script>";
}

std::string render_reader_model_figure(std::string_view entry_id, std::string_view entry_name,
                                       const model::world_reader::Selection& selection,
                                       const ModelLabels& labels) {
  const auto& refs = selection.model_references;
  for (std::size_t n = 0; n < refs.size(); ++n) {
    if (refs[n].entry_id != entry_id) continue;
    auto hint = labels.find("hint");
    return "<figure class=\"reader-model\" data-model=\"reader-model-" + std::to_string(n + 1) +
           "\"><figcaption>" + html_escape(entry_name) + "</figcaption><p>" +
           html_escape(hint == labels.end() ? "" : hint->second) + "</p></figure>";
  }
  return {};
}

std::string_view reader_model_viewer_script() {
  return {reinterpret_cast<const char*>(reader_model_viewer_js), reader_model_viewer_js_size};
}

// A content security policy wants Base64 of the raw digest, so the 64 hex digits are first turned
// back into 32 bytes, which gives 44 characters.
std::string reader_model_viewer_digest() {
  // Taken from the text as embedded on every call, so the policy always names the script it holds.
  return base64_encode(hex_to_bytes(persistence::content_hash_hex(reader_model_viewer_script())));
}

// The print block has to stay after the rule that hides .reader-model-print-image, since both
// selectors weigh the same and the later one wins. On paper the poster or the print image stands
// in for the stage, and .reader-model-print-captured hides the poster.
std::string_view reader_model_styles() {
  return ".reader-model{margin:1.5rem 0;padding:.75rem;border:1px solid #ccc;border-radius:8px}"
         ".reader-model-stage{height:clamp(240px,48vw,480px);border-radius:6px;overflow:hidden}"
         ".reader-model-stage canvas{display:block;width:100%;height:100%}"
         ".reader-model-stage:focus{outline:3px solid #467363;outline-offset:2px}"
         ".reader-model-tools{display:flex;flex-wrap:wrap;gap:.5rem;margin-top:.5rem}"
         ".reader-model-tools button,.reader-model-tools "
         "select,.reader-model-start{min-width:44px;min-height:44px;"
         "font:inherit}"
         ".reader-model-poster{display:block;max-width:100%;height:auto;border-radius:6px}"
         ".reader-model-dialog{box-sizing:border-box;width:100vw;height:100vh;max-width:none;max-height:none;"
         "margin:0;padding:1rem;border:0;border-radius:0;display:flex;flex-direction:column}"
         ".reader-model-dialog::backdrop{background:rgba(0,0,0,.8)}"
         ".reader-model-dialog .reader-model{flex:1;display:flex;flex-direction:column;margin:0}"
         ".reader-model-dialog .reader-model-stage{flex:1;height:auto;min-height:240px}"
         ".reader-model-print-image{display:none}"
         "@media print{.reader-model-stage,.reader-model-tools,.reader-model-start{display:none}"
         ".reader-model-poster,.reader-model-print-image{display:block;max-height:110mm;width:auto}"
         ".reader-model-print-captured .reader-model-poster{display:none}}";
}

}  // namespace sorvel::exporting::world_reader::art
