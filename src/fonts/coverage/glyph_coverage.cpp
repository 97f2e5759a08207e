/*
 * Works out, slot by slot, which characters the chosen face and its fallbacks lack, then looks for
 * a family that could replace that face. compute_slot_coverage lists the project's fonts and
 * builds one fallback list shared by the slots; coverage_row_for_slot then gathers a slot's text,
 * picks its face and counts what is missing. glyph_coverage_with_suggestions runs this first and
 * loads candidates only when some row misses a character. A candidate must cover the slot's book
 * text before its shape is compared with the face in use.
 */
#include "src/fonts/coverage/glyph_coverage.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/fonts/catalogue/curated_fonts.hpp"
#include "src/fonts/coverage/catalogue_details.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/faces/system_fonts.hpp"
#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/persistence/files/folder_walks.hpp"

namespace sorvel::fonts {

namespace fs = std::filesystem;

namespace {

std::string lower_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  // std::tolower is undefined for negative values, which a plain char can hold for bytes from 0x80
  // up, so each byte goes through unsigned char first.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Strings under `key` anywhere in the value, in document order.
void gather_strings(const json::Value& value, std::string_view key, std::vector<std::string>& out) {
  // A matching member that is not a string is searched like any other, so a "title" object can
  // still yield strings found deeper inside it.
  if (value.is_array()) {
    for (const json::Value& item : value.as_array()) gather_strings(item, key, out);
  } else if (value.is_object()) {
    for (const auto& [name, member] : value.as_object()) {
      if (name == key && member.is_string())
        out.push_back(member.as_string());
      else
        gather_strings(member, key, out);
    }
  }
}

// Volumes can hold sections of their own, so the search goes down through them; an empty volume
// does not count as a chapter.
bool holds_chapter(const std::vector<model::Section>& sections) {
  return std::any_of(sections.begin(), sections.end(), [](const model::Section& s) {
    if (const auto* volume = std::get_if<model::Volume>(&s)) return holds_chapter(volume->sections);
    return std::holds_alternative<model::Chapter>(s);
  });
}

// The primary face is at index 0 and fallback n at index n + 1. A face that has no bytes or does
// not parse stays as a null entry instead of being dropped, because coverage_row_for_slot turns a
// run's face index back into a place in the fallback list.
std::vector<FacePtr> parse_all(const FontBytes& primary, const std::vector<ExportFontFace>& fallbacks) {
  std::vector<FacePtr> faces;
  auto parse = [](const FontBytes& bytes) -> FacePtr {
    if (!bytes) return nullptr;
    auto face = LoadedFace::from_bytes(bytes);
    return face ? face.value() : nullptr;
  };
  faces.push_back(parse(primary));
  for (const ExportFontFace& face : fallbacks) faces.push_back(parse(face.data));
  return faces;
}

// With no characters to check, the answer is true for a face that parsed and false for a null one.
bool covers_all(const LoadedFace* face, const std::u32string& characters) {
  if (face == nullptr) return false;
  return std::all_of(characters.begin(), characters.end(), [&](char32_t c) { return face->covers(c); });
}

}  // namespace

Result<std::vector<ProjectFontFile>> list_project_font_files(const fs::path& project) {
  std::vector<ProjectFontFile> files;
  fs::path folder = project / "fonts";
  auto entries = persistence::list_folder(folder);
  if (!entries) return make_error(entries.error());
  for (const persistence::FolderEntry& entry : *entries) {
    if (entry.type != persistence::EntryType::File) continue;
    fs::path path = folder / entry.name;
    std::string ext = lower_extension(path);
    if (ext != ".ttf" && ext != ".otf" && ext != ".woff2") continue;
    ProjectFontFile file;
    file.file_name = entry.name;
    file.path = path;
    // The file's stem serves as the family, with weight and style left at "normal", when the file
    // cannot be read or inspected; such a file is still listed.
    file.family = path.stem().string();
    if (auto bytes = read_project_font_file(path))
      if (auto info = inspect_font_file(**bytes, file.family)) {
        file.family = info->family;
        std::string sub = normalize_font_family(info->subfamily);
        if (sub.find("bold") != std::string::npos) file.weight = "bold";
        if (sub.find("italic") != std::string::npos || sub.find("oblique") != std::string::npos)
          file.style = "italic";
      }
    files.push_back(std::move(file));
  }
  // Sorting by name makes the result independent of the order in which the folder is listed. Later
  // steps build on it: glyph_coverage_with_suggestions takes the first usable file of an imported
  // family.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.file_name < b.file_name; });
  return files;
}

SlotFace resolve_slot_face(const std::vector<ProjectFontFile>& files, const std::string& family) {
  std::string wanted = normalize_font_family(family);
  // A name that normalises to nothing skips both the project and the system lookup and goes
  // straight to a built-in face.
  if (!wanted.empty()) {
    const domain::FontRequest request{domain::normalize_font_family_name(family), {}};
    const ProjectFontFile* best = nullptr;
    for (const ProjectFontFile& file : files) {
      // Both names are compared in normalised form. A woff2 file is listed with the others but is
      // never picked as a slot's own face.
      if (normalize_font_family(file.family) != wanted || lower_extension(file.path) == ".woff2") continue;
      if (best == nullptr ||
          domain::font_candidate_order(request, {file.family, file.weight, file.style, file.path.string()},
                                       {best->family, best->weight, best->style, best->path.string()}))
        best = &file;
    }
    // When the chosen file cannot be read, the search moves on to the system's fonts and then to
    // the built-in face instead of failing. The name returned is the family as asked for, even
    // when the bytes come from a system file.
    if (best != nullptr)
      if (auto bytes = read_project_font_file(best->path)) return {*bytes, family};
    if (auto system = find_system_face(family, false, false))
      if (auto bytes = read_font_file(system->path)) return {*bytes, family};
  }
  std::string builtin = is_sans_family(family) ? "Inter" : "Gelasio";
  return {builtin_face_bytes(builtin, FaceStyle::Regular), builtin};
}

std::vector<std::string> collect_slot_texts(const model::Book& book, const std::string& slot) {
  std::vector<std::string> texts;
  // Working on the book's JSON value lets gather_strings reach text at any depth without handling
  // each kind of section separately.
  json::Value value = model::write_book_value(book);
  const json::Value* sections = value.is_object() ? value.as_object().find("sections") : nullptr;
  if (slot == "pageNumber" || slot == "pageNumbers" || slot == "folio") {
    texts.push_back("0123456789");
  } else if (sections != nullptr) {
    gather_strings(*sections, slot == "heading" ? "title" : "text", texts);
    // Chapters are headed with the book's chapter word as well as their titles.
    if (slot == "heading" && holds_chapter(book.sections)) texts.push_back(domain::chapter_label(book));
  }
  // The quotes are part of the search, so it finds a JSON string that is exactly bengali and not
  // the word inside a sentence. The digits are added by hand because the book's own text need not
  // contain them.
  std::string numerals = json::write_compact(value);
  if (numerals.find("\"bengali\"") != std::string::npos && slot != "heading") texts.push_back("০১২৩৪৫৬৭৮৯");
  return texts;
}

std::u32string distinct_text_chars(const std::vector<std::string>& texts) {
  std::u32string out;
  std::unordered_set<char32_t> seen;
  for (const std::string& text : texts) {
    for (const EmojiRun& run : split_emoji_runs(text)) {
      if (run.emoji) continue;
      std::size_t i = run.begin;
      while (i < run.end) {
        // utf::next decodes one character and moves i past it, so the loop steps by whole
        // characters through the run's byte range.
        char32_t c = model::utf::next(text, i);
        if (!is_coverage_ignorable(c) && seen.insert(c).second) out.push_back(c);
      }
    }
  }
  return out;
}

SlotCoverageRow coverage_row_for_slot(const model::CoverageSlot& request, const model::Book& book,
                                      const std::vector<ProjectFontFile>& files,
                                      const std::vector<ExportFontFace>& fallbacks) {
  SlotCoverageRow row;
  row.slot = request.slot;
  row.family = request.family;
  // Text sent with the request replaces the book's text altogether; an empty list also counts as
  // sent, and then nothing can be missing.
  std::vector<std::string> texts = request.text ? *request.text : collect_slot_texts(book, request.slot);
  SlotFace face = resolve_slot_face(files, request.family);
  row.face = face.name;
  std::u32string missing;
  std::unordered_set<char32_t> missing_seen;
  auto note_missing = [&](char32_t c) {
    if (missing_seen.insert(c).second) missing.push_back(c);
  };
  // A slot whose name starts with "ebook" is checked against its own face alone, even when
  // fallbacks exist, so its row names no fallback families. If that face does not parse, each
  // distinct character that is not ignorable counts as missing.
  if (fallbacks.empty() || request.slot.starts_with("ebook")) {
    std::vector<FacePtr> faces = parse_all(face.bytes, {});
    for (char32_t c : distinct_text_chars(texts))
      if (!faces[0] || !faces[0]->covers(c)) note_missing(c);
  } else {
    std::vector<FacePtr> faces = parse_all(face.bytes, fallbacks);
    // These pointers only borrow from faces, which must stay alive until the last run is checked.
    std::vector<const LoadedFace*> raw;
    for (const FacePtr& f : faces) raw.push_back(f.get());
    for (const std::string& text : texts) {
      for (const EmojiRun& emoji_run : split_emoji_runs(text)) {
        if (emoji_run.emoji) continue;
        std::string_view plain =
            std::string_view(text).substr(emoji_run.begin, emoji_run.end - emoji_run.begin);
        for (const CoverageRun& run : split_runs_by_coverage(plain, raw)) {
          // Index 0 is the slot's own face, so a run with index 3 belongs to fallbacks[2]. A
          // family is noted once, and not at all when it bears the slot face's name, as another
          // weight of the same family would.
          if (run.face_index >= 1) {
            const std::string& family = fallbacks[run.face_index - 1].family;
            if (family != row.face && std::find(row.fallback_families.begin(), row.fallback_families.end(),
                                                family) == row.fallback_families.end())
              row.fallback_families.push_back(family);
          }
          const LoadedFace* run_face = raw[run.face_index];
          std::size_t i = run.begin;
          while (i < run.end) {
            char32_t c = model::utf::next(plain, i);
            // Being assigned a face is not taken as proof of coverage: each character is checked
            // again, and a null face covers nothing.
            if (!is_coverage_ignorable(c) && (run_face == nullptr || !run_face->covers(c))) note_missing(c);
          }
        }
      }
    }
  }
  // The count takes in all distinct missing characters, while the sample stops at twelve: 30
  // missing characters give a count of 30 and 12 strings.
  row.missing_count = missing.size();
  for (std::size_t i = 0; i < missing.size() && i < 12; ++i) {
    std::string one;
    append_utf8(one, missing[i]);
    row.missing_chars.push_back(std::move(one));
  }
  return row;
}

std::vector<SlotCoverageRow> compute_slot_coverage(const model::Book& book, const model::StyleProfile& style,
                                                   const fs::path& project,
                                                   const std::vector<model::CoverageSlot>& slots) {
  // A folder that cannot be listed is treated as one without fonts, so the report still comes out,
  // resting on system and built-in faces.
  auto files = list_project_font_files(project);
  std::vector<ProjectFontFile> listed = files ? *files : std::vector<ProjectFontFile>{};
  std::vector<ExportFontFace> project_faces;
  for (const ProjectFontFile& file : listed) {
    if (auto bytes = read_project_font_file(file.path)) {
      ExportFontFace face;
      face.family = file.family;
      // substr(1) drops the dot, turning ".otf" into "otf". It needs a non-empty extension, which
      // holds because the listing admits only three known ones.
      face.format = lower_extension(file.path).substr(1);
      face.data = *bytes;
      face.path = file.path.string();
      project_faces.push_back(std::move(face));
    }
  }
  // The fallbacks come from the same function that chooses the faces for export, and they are
  // collected once because they do not depend on the slot.
  std::vector<ExportFontFace> fallbacks = collect_export_font_faces(project_faces, style, book);
  std::vector<SlotCoverageRow> rows;
  for (const model::CoverageSlot& slot : slots)
    rows.push_back(coverage_row_for_slot(slot, book, listed, fallbacks));
  return rows;
}

std::optional<FontSuggestion> face_similarity(const FaceShape& in_use, const std::string& family,
                                              const std::string& source, std::string_view candidate_bytes) {
  auto shape = face_shape_metrics(candidate_bytes);
  if (!shape) return std::nullopt;
  double dx = std::fabs(in_use.x_height - shape->x_height) / 0.1;
  double dc = std::fabs(in_use.cap_height - shape->cap_height) / 0.15;
  double dw = std::fabs(in_use.average_width - shape->average_width) / 0.15;
  double ds = std::fabs(in_use.slope - shape->slope) / 15;
  // The weights 3, 1, 2 and 1 add up to 7, so this is a weighted mean. Differences of 0.05 in
  // x-height, 0.03 in cap height, 0.03 in width and 0 in slope give 0.5, 0.2, 0.2 and 0, hence 2.1
  // / 7 = 0.3 and a closeness of 0.7.
  double distance = (3 * dx + dc + 2 * dw + ds) / 7;
  // The cut-off means that no closeness below 0.4 is ever reported.
  if (distance > 0.6) return std::nullopt;
  FontSuggestion suggestion;
  suggestion.family = family;
  suggestion.source = source;
  suggestion.closeness = std::round(std::max(0.0, 1 - distance) * 100) / 100;
  const std::pair<double, const char*> parts[] = {
      {dx, "x-height"}, {dc, "cap height"}, {dw, "width"}, {ds, "slope"}};
  double largest = -1;
  for (const auto& [value, name] : parts) {
    // With >= the later metric wins a tie, so a face that matches in all four names "slope".
    if (value >= largest) {
      largest = value;
      suggestion.furthest = name;
    }
  }
  return suggestion;
}

std::u32string slot_text_characters(const model::Book& book, const std::string& slot) {
  return distinct_text_chars(collect_slot_texts(book, slot));
}

std::vector<RankedCandidate> rank_font_candidates(const FaceShape& in_use,
                                                  const std::vector<const SuggestionCandidate*>& candidates,
                                                  std::size_t keep) {
  std::vector<RankedCandidate> ranked;
  for (const SuggestionCandidate* candidate : candidates) {
    // Each ranked entry points at the caller's candidate instead of copying its bytes, so the
    // candidates must outlive the result.
    if (auto score = face_similarity(in_use, candidate->family,
                                     candidate->curated_id ? "curated" : "imported", *candidate->bytes))
      ranked.push_back({std::move(*score), candidate});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const RankedCandidate& a, const RankedCandidate& b) {
    // Closeness is already rounded to two decimals here: 0.704 and 0.698 both arrive as 0.7, and
    // the family name decides between them.
    if (a.score.closeness != b.score.closeness) return a.score.closeness > b.score.closeness;
    return a.score.family < b.score.family;
  });
  if (ranked.size() > keep) ranked.resize(keep);
  return ranked;
}

std::optional<std::pair<FontSuggestion, std::optional<std::string>>> suggest_font_for_row(
    const model::Book& book, const std::vector<ProjectFontFile>& files, const SlotCoverageRow& row,
    const std::vector<SuggestionCandidate>& candidates) {
  const std::u32string characters = slot_text_characters(book, row.slot);
  SlotFace face = resolve_slot_face(files, row.family);
  if (!face.bytes) return std::nullopt;
  auto in_use = face_shape_metrics(*face.bytes);
  if (!in_use) return std::nullopt;
  std::vector<const SuggestionCandidate*> kept;
  for (const SuggestionCandidate& candidate : candidates) {
    // Neither the family asked for nor the one standing in for it is offered as its own
    // replacement.
    if (candidate.family == row.family || candidate.family == row.face) continue;
    auto parsed = LoadedFace::from_bytes(candidate.bytes);
    // Full coverage is a condition, not part of the score: a face lacking a single character is
    // dropped however close its shape is.
    if (parsed && covers_all(parsed->get(), characters)) kept.push_back(&candidate);
  }
  const std::vector<RankedCandidate> ranked = rank_font_candidates(*in_use, kept, 1);
  if (ranked.empty()) return std::nullopt;
  return std::make_pair(ranked.front().score, ranked.front().candidate->curated_id);
}

std::vector<SlotCoverageRow> glyph_coverage_with_suggestions(const model::Book& book,
                                                             const model::StyleProfile& style,
                                                             const fs::path& project,
                                                             const std::vector<model::CoverageSlot>& slots,
                                                             const ResourceFontReader& read_resource) {
  std::vector<SlotCoverageRow> rows = compute_slot_coverage(book, style, project, slots);
  // With nothing missing there is nothing to suggest, and the curated list and candidate files are
  // not read.
  if (std::none_of(rows.begin(), rows.end(), [](const SlotCoverageRow& r) { return r.missing_count > 0; }))
    return rows;
  std::vector<SuggestionCandidate> candidates;
  if (auto families = read_curated_manifest()) {
    for (const model::CuratedFamily& family : *families) {
      auto regular = std::find_if(family.faces.begin(), family.faces.end(),
                                  [](const model::CuratedFace& f) { return f.token == "Regular"; });
      if (regular == family.faces.end()) continue;
      if (auto bytes = read_resource(regular->file)) candidates.push_back({family.family, *bytes, family.id});
    }
  }
  auto files = list_project_font_files(project);
  // Curated families are already in the list, so an imported font of the same name is skipped and
  // the suggestion keeps its curated id. The same check limits imported fonts to one file per
  // family.
  for (const ProjectFontFile& file : files ? *files : std::vector<ProjectFontFile>{}) {
    if (std::any_of(candidates.begin(), candidates.end(),
                    [&](const SuggestionCandidate& c) { return c.family == file.family; }))
      continue;
    auto bytes = read_project_font_file(file.path);
    if (bytes && font_embedding_status(**bytes) == EmbeddingStatus::Usable)
      candidates.push_back({file.family, *bytes, std::nullopt});
  }
  std::vector<ProjectFontFile> listed = files ? *files : std::vector<ProjectFontFile>{};
  for (SlotCoverageRow& row : rows) {
    if (row.missing_count == 0) continue;
    if (auto suggested = suggest_font_for_row(book, listed, row, candidates))
      row.suggestion = std::move(suggested->first);
  }
  // A curated suggestion's id is the catalogue's detail of it.
  return font_catalogue_details(std::move(rows), read_curated_manifest);
}

}  // namespace sorvel::fonts
