// Font commands: the glyph coverage report, the web-font catalogue and its downloads, the
// curated font list's previews and imports into a book project, the book's own font files
// (listed, inspected, imported, removed), and the system's families with a preview of one.
#include "src/commands/fonts/fonts.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>

#include "src/app/arguments.hpp"
#include "src/commands/projects/book_folder.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/fonts/catalogue/curated_fonts.hpp"
#include "src/fonts/catalogue/web_fonts.hpp"
#include "src/fonts/coverage/glyph_coverage.hpp"
#include "src/fonts/faces/font_data_url.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/faces/system_fonts.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/settings/web_font_host.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands {

Result<model::FacePreview> font_face_data_url(const std::string& stem, std::string_view bytes) {
  if (bytes.size() > kMaxSentFontFaceBytes)
    return make_error("FONT_TOO_LARGE: \"" + stem + "\" is too large to send over a session.");
  std::string base64(4 * ((bytes.size() + 2) / 3), '\0');
  int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  base64.resize(static_cast<std::size_t>(written));
  return model::FacePreview{stem, "data:font/ttf;base64," + base64};
}

namespace {

namespace fs = std::filesystem;

// The service as the user's settings name it; the default host when there is no data folder.
fonts::WebFontService web_font_service() {
  fonts::WebFontService service;
  if (auto folder = platform::application_data_folder())
    service.host = persistence::read_web_font_host(*folder);
  return service;
}

std::string file_stem(const std::string& path) { return fs::path(path).stem().string(); }

// The active style profile, else the first, else a default one.
model::StyleProfile active_style(const model::Book& book) {
  for (const model::StyleProfile& profile : book.style_profiles)
    if (profile.id == book.active_style_profile_id) return profile;
  return book.style_profiles.empty() ? model::StyleProfile{} : book.style_profiles.front();
}

// Writes faces into the project's "fonts" folder, each atomically; the file names written.
Result<std::vector<std::string>> write_project_fonts(
    const fs::path& project, const std::vector<std::pair<std::string, std::string>>& files) {
  auto guard = persistence::storage_lock();
  fs::path folder = project / "fonts";
  auto made = persistence::make_folders(folder);
  if (!made) return make_error(made.error());
  std::vector<std::string> written;
  for (const auto& [name, bytes] : files) {
    auto saved = persistence::write_file_atomically(folder / name, bytes);
    if (!saved) return make_error(saved.error());
    written.push_back(name);
  }
  return written;
}

app::Answer font_glyph_coverage(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto slots = call.arg<std::vector<model::CoverageSlot>>("slots");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    auto project = persistence::load_project(*folder);
    if (!project) return make_error(project.error_text());
    auto rows = fonts::glyph_coverage_with_suggestions(project->book, active_style(project->book), *folder,
                                                       slots, fonts::resource_font_reader(call.app().paths));
    return json::write_compact(rows);
  });
}

app::Answer google_fonts_catalog(app::Call&) {
  auto entries = fonts::load_web_font_catalogue();
  if (!entries) return make_error(entries.error());
  return app::record_answer(*entries);
}

app::Answer google_font_faces(app::Call& call) {
  auto family = call.arg<std::string>("family");
  auto variants = call.arg<std::vector<std::string>>("variants");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto faces = fonts::download_web_font_faces(family, variants, web_font_service());
    if (!faces) return make_error(faces.error());
    std::vector<model::FacePreview> out;
    for (const auto& face : *faces) {
      auto preview = font_face_data_url(face.name, face.data);
      if (!preview) return std::move(preview).take_error();
      out.push_back(std::move(*preview));
    }
    return json::write_compact(out);
  });
}

app::Answer google_font_download(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto family = call.arg<std::string>("family");
  auto variants = call.arg<std::vector<std::string>>("variants");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    auto faces = fonts::download_web_font_faces(family, variants, web_font_service());
    if (!faces) return make_error(faces.error());
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& face : *faces) files.emplace_back(face.name + ".ttf", std::move(face.data));
    auto written = write_project_fonts(*folder, files);
    if (!written) return make_error(written.error());
    return json::write_compact(*written);
  });
}

app::Answer curated_font_faces(app::Call& call) {
  auto id = call.arg<std::string>("curatedId");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto family = fonts::find_curated_family(id);
    if (!family) return make_error(family.error());
    std::vector<model::FacePreview> out;
    for (const auto& face : family->faces) {
      auto bytes = fonts::read_resource_font_file(call.app().paths, face.file);
      if (!bytes) return make_error(bytes.error());
      auto preview = font_face_data_url(file_stem(face.file), **bytes);
      if (!preview) return std::move(preview).take_error();
      out.push_back(std::move(*preview));
    }
    return json::write_compact(out);
  });
}

app::Answer curated_font_preview(app::Call& call) {
  auto id = call.arg<std::string>("curatedId");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto family = fonts::find_curated_family(id);
    if (!family) return make_error(family.error());
    if (family->faces.empty()) return make_error("Unknown curated font: " + id);
    const auto& face = family->faces.front();
    auto bytes = fonts::read_resource_font_file(call.app().paths, face.file);
    if (!bytes) return make_error(bytes.error());
    auto preview = font_face_data_url(file_stem(face.file), **bytes);
    if (!preview) return std::move(preview).take_error();
    return json::write_compact(*preview);
  });
}

app::Answer font_import_bundled(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto id = call.arg<std::string>("curatedId");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    auto family = fonts::find_curated_family(id);
    if (!family) return make_error(family.error());
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& face : family->faces) {
      auto bytes = fonts::read_resource_font_file(call.app().paths, face.file);
      if (!bytes) return make_error(bytes.error());
      files.emplace_back(fs::path(face.file).filename().string(), **bytes);
    }
    auto written = write_project_fonts(*folder, files);
    if (!written) return make_error(written.error());
    return json::write_compact(*written);
  });
}

// The names and licence of a font file; the inspection's refusal (a WOFF file, not a font) as an
// error naming the file.
Result<model::FontFileReport> font_file_report(const std::string& file_name, std::string_view bytes) {
  auto info = fonts::inspect_font_file(bytes, file_stem(file_name), "“" + file_name + "”");
  if (!info) return make_error(info.error());
  model::FontFileReport report;
  report.file_name = file_name;
  report.family = info->family;
  report.subfamily = info->subfamily;
  report.version = info->version;
  report.notice = info->notice;
  report.embedding = info->embedding;
  report.bytes = bytes.size();
  return report;
}

// The book's font files (.ttf and .otf in its "fonts" folder), by name; a file that cannot be
// read as a font is listed with the reason, so that the author can remove it.
app::Answer font_list(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    std::vector<model::FontFileReport> out;
    const fs::path fonts_folder = *folder / "fonts";
    auto entries = persistence::list_folder(fonts_folder);
    if (!entries) return std::move(entries).take_error();
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const persistence::FolderEntry& entry : *entries) {
      if (entry.type != persistence::EntryType::File || !persistence::check_project_font_name(entry.name))
        continue;
      auto bytes = persistence::read_file(fonts_folder / entry.name, persistence::FileKind::Font);
      auto report = bytes ? font_file_report(entry.name, *bytes)
                          : Result<model::FontFileReport>(make_error(bytes.error()));
      if (!report) {
        model::FontFileReport unusable;
        unusable.file_name = entry.name;
        unusable.bytes = entry.size;
        unusable.problem = report.error();
        out.push_back(std::move(unusable));
        continue;
      }
      out.push_back(std::move(*report));
    }
    return json::write_compact(out);
  });
}

// A font file the author chose, before it is imported.
app::Answer font_inspect(app::Call& call) {
  auto path = path_arg(call, "path");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto bytes = persistence::read_file(path, persistence::FileKind::Font, persistence::Links::Follow);
    if (!bytes) return std::move(bytes).take_error();
    auto report = font_file_report(fs::path(path).filename().string(), *bytes);
    if (!report) return std::move(report).take_error();
    return json::write_compact(*report);
  });
}

// Copies a TrueType or OpenType file the author chose into the book's "fonts" folder under its
// own name; a WOFF file, a file that is not a font and a name already taken are refused.
app::Answer font_import(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto path = path_arg(call, "path");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    const std::string name = fs::path(path).filename().string();
    if (auto checked = persistence::check_project_font_name(name); !checked)
      return std::move(checked).take_error();
    auto bytes = persistence::read_file(path, persistence::FileKind::Font, persistence::Links::Follow);
    if (!bytes) return std::move(bytes).take_error();
    auto report = font_file_report(name, *bytes);
    if (!report) return std::move(report).take_error();
    if (auto written = persistence::write_project_font(*folder, name, *bytes); !written)
      return std::move(written).take_error();
    return json::write_compact(*report);
  });
}

app::Answer font_remove(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto name = call.arg<std::string>("fileName");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    if (auto removed = persistence::delete_project_font(*folder, name); !removed)
      return std::move(removed).take_error();
    return std::string("null");
  });
}

// The font families installed on the system, sorted, each once.
app::Answer pro_system_font_families(app::Call& call) {
  return call.app().runtime().run_blocking<std::string>(
      []() -> Result<std::string> { return json::write_compact(fonts::system_font_families()); });
}

// The regular face of an installed family as a web font for the front end's preview.
app::Answer pro_system_font_preview(app::Call& call) {
  auto family = call.arg<std::string>("family");
  return call.app().runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto face = fonts::find_system_face(family, false, false);
    if (!face) return make_error("The font “" + family + "” is not installed.");
    auto bytes = persistence::read_file(face->path, persistence::FileKind::Asset, persistence::Links::Follow);
    if (!bytes) return std::move(bytes).take_error();
    auto address = fonts::font_face_data_url(face->index, *bytes);
    if (!address) return make_error("The font “" + family + "” could not be read.");
    return json::write_compact(model::FacePreview{face->family, *address});
  });
}

}  // namespace

void register_font_commands(app::AppContext& app) {
  app::register_command(app, "font_list", font_list);
  app::register_command(app, "font_inspect", font_inspect);
  app::register_command(app, "font_import", font_import);
  app::register_command(app, "font_remove", font_remove);
  app::register_command(app, "pro_system_font_families", pro_system_font_families);
  app::register_command(app, "pro_system_font_preview", pro_system_font_preview);
  app::register_command(app, "font_glyph_coverage", font_glyph_coverage);
  app::register_command(app, "google_fonts_catalog", google_fonts_catalog);
  app::register_command(app, "google_font_faces", google_font_faces);
  app::register_command(app, "google_font_download", google_font_download);
  app::register_command(app, "curated_font_faces", curated_font_faces);
  app::register_command(app, "curated_font_preview", curated_font_preview);
  app::register_command(app, "font_import_bundled", font_import_bundled);
}

}  // namespace sorvel::commands
