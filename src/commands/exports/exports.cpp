#include "src/commands/exports/exports.hpp"

#include <algorithm>
#include <filesystem>
#include <future>

#include "model/style/export_options.hpp"
#include "src/commands/exports/crypto_warm_up.hpp"
#include "src/commands/exports/export_pdf.hpp"
#include "src/commands/exports/system_fonts_warm_up.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/writing/pages/print_layout.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/export/common/folders/export_preparation.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/docx/docx_package.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// A book without an apparatus file gets the empty one, which changes nothing.
Result<std::string> run_file_export(const std::string& project_path, const std::string& output_path,
                                    const std::function<Result<std::string>(model::Book&)>& work,
                                    Apparatus apparatus, const std::function<void()>& before_load) {
  const std::future<void> crypto_ready = warm_up_crypto_beside();
  auto guard = p::check_project_folder_state(project_path);
  if (!guard) return std::move(guard).take_error();
  if (auto r = p::check_export_output(output_path); !r) return std::move(r).take_error();
  if (auto present = check_project_present(project_path); !present) return std::move(present).take_error();
  if (before_load) before_load();
  auto loaded = p::load_project(project_path);
  if (!loaded) return make_error(loaded.error_text());
  if (apparatus == Apparatus::add) {
    if (auto rendered = domain::apparatus::append_apparatus_back_matter(
            loaded->book, p::load_apparatus_file(project_path), std::nullopt))
      loaded->book = std::move(*rendered);
  }
  if (loaded->book.box_set_books) {
    bool any_chapter = false;
    drop_empty_box_set_books(*loaded->book.box_set_books, any_chapter);
  }
  auto answer = work(loaded->book);
  if (answer) p::append_provenance_event(project_path, model::EventKind::export_);
  return answer;
}

namespace {

app::Answer export_epub(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto output_path = path_arg(call, "outputPath");
  auto targets = call.optional_arg<std::vector<model::EpubTarget>>("targets");
  bool watermark = call.optional_arg<bool>("watermark").value_or(false);
  return task_job([project_path, output_path, targets, watermark]() -> Result<std::string> {
    // Read beside the book's loading and pages, before the package asks for the design's faces.
    const std::future<void> system_fonts_ready = warm_up_system_fonts_beside();
    return run_file_export(project_path, output_path, [&](model::Book& book) -> Result<std::string> {
      if (targets) {
        std::vector<model::EpubTarget> unique;
        for (model::EpubTarget t : *targets)
          if (std::find(unique.begin(), unique.end(), t) == unique.end()) unique.push_back(t);
        if (!unique.empty()) book.export_settings.epub.targets = unique;
      }
      auto written = export_epub_files(book, project_path, output_path, watermark);
      if (!written) return std::move(written).take_error();
      std::string out = "[";
      for (const auto& path : *written) {
        if (out.size() > 1) out += ",";
        out += json_text(path.string());
      }
      return out + "]";
    }, Apparatus::left_to_exporter);
  });
}

// One manuscript export through its body, which prepares, renders and writes the file.
app::Answer manuscript_export(app::Call& call,
                              std::function<Result<void>(const model::Book&, const std::string&, const std::string&)> write) {
  auto project_path = path_arg(call, "projectPath");
  auto output_path = path_arg(call, "outputPath");
  return task_job([project_path, output_path, write]() -> Result<std::string> {
    return run_file_export(project_path, output_path, [&](model::Book& book) -> Result<std::string> {
      if (auto w = write(book, output_path, project_path); !w) return std::move(w).take_error();
      return json_text(output_path);
    });
  });
}

app::Answer export_txt(app::Call& call) {
  return manuscript_export(call, [](const model::Book& b, const std::string& output, const std::string&) {
    return exporting::write_text_manuscript(b, output);
  });
}
app::Answer export_markdown(app::Call& call) {
  return manuscript_export(call, [](const model::Book& b, const std::string& output, const std::string&) {
    return exporting::write_markdown_manuscript(b, output);
  });
}
app::Answer export_rtf(app::Call& call) {
  return manuscript_export(call, [](const model::Book& b, const std::string& output, const std::string&) {
    return exporting::write_rtf_manuscript(b, output);
  });
}
app::Answer export_html(app::Call& call) {
  return manuscript_export(call, [](const model::Book& b, const std::string& output, const std::string& project) {
    return exporting::write_html_manuscript(b, output, project);
  });
}

app::Answer export_docx(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto output_path = path_arg(call, "outputPath");
  // Absent or null: the export runs without scene options.
  auto scenes = call.optional_arg<model::DocxSceneOptions>("sceneOptions");
  return task_job([project_path, output_path, scenes]() -> Result<std::string> {
    return run_file_export(project_path, output_path, [&](model::Book& book) -> Result<std::string> {
      if (auto w = exporting::write_docx_package(book, output_path, scenes, fs::path(project_path)); !w)
        return std::move(w).take_error();
      return json_text(output_path);
    });
  });
}

app::Answer export_image_file(app::Call& call) {
  auto output_path = path_arg(call, "outputPath");
  auto encoded = call.arg<std::string>("base64");
  return task_job([output_path, encoded]() -> Result<std::string> {
    p::StorageGuard guard = p::storage_lock();
    if (auto r = p::check_export_output(output_path); !r) return std::move(r).take_error();
    const fs::path target(output_path);
    const fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec))
      return make_error("There is no folder to write " + output_path + " into.");
    auto bytes = exporting::base64_decode(encoded);
    if (!bytes) return make_error("The picture could not be read back: " + bytes.error());
    // Replaced whole: a failed write leaves the file that was there.
    if (auto w = p::write_file_atomically(target, *bytes); !w)
      return make_error("Could not write " + output_path + ": " + w.error());
    return json_text(output_path);
  });
}

}  // namespace

void register_export_commands(app::AppContext& app) {
  app::register_command(app, "export_epub", export_epub);
  app::register_command(app, "export_docx", export_docx);
  app::register_command(app, "export_txt", export_txt);
  app::register_command(app, "export_markdown", export_markdown);
  app::register_command(app, "export_rtf", export_rtf);
  app::register_command(app, "export_html", export_html);
  app::register_command(app, "export_image_file", export_image_file);
}

}  // namespace sorvel::commands
