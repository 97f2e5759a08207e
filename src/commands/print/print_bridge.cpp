// The print bridge: a QR code of a web page's address, to be printed in the book and
// scanned, written with a fixed invitation artwork into the project's assets folder.
#include <filesystem>
#include <string>

#include "src/app/arguments.hpp"
#include "src/commands/desktop/path_text.hpp"
#include "src/commands/desktop/shell_commands.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/epub/provenance_mark.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

// The invitation artwork, embedded at build time from resources/print_bridge_flap.png.
extern const unsigned char print_bridge_flap_png[];
extern const std::size_t print_bridge_flap_png_size;

namespace {

Result<std::string> check_bridge_address(std::string_view url) {
  auto address = check_print_web_address(url);
  if (!address) return std::move(address).take_error();
  return std::string(*address);
}

app::Answer print_bridge_qr(app::Call& call) {
  // Both paths are taken as the texts they are: a project path holding NUL is a missing folder,
  // and a stem holding NUL names a file that the output guard refuses.
  auto project_path = call.arg<std::string>("projectPath");
  auto url = call.arg<std::string>("url");
  auto filename_stem = call.arg<std::string>("filenameStem");

  auto lock = persistence::storage_lock();
  auto present = check_project_folder_present(project_path);
  if (!present) return std::move(present).take_error();
  const std::filesystem::path project = *present;

  auto address = check_bridge_address(url);
  if (!address) return std::move(address).take_error();

  std::string stem = last_path_component(filename_stem).value_or("");
  if (stem.empty()) stem = "bridge";
  std::string qr_name = stem + ".png";
  auto assets = project / "assets";
  auto qr_path = assets / qr_name;
  auto flap_path = assets / (stem + "-flap.png");
  for (const auto& target : {qr_path, flap_path}) {
    if (auto outside = persistence::ensure_output_outside_pending_recovery(target); !outside) {
      return std::move(outside).take_error();
    }
  }
  if (auto made = persistence::make_folders(assets); !made)
    return make_error("The assets folder could not be created: " + made.error());

  auto png = exporting::draw_provenance_mark(*address, 24);
  if (!png) return std::move(png).take_error();
  std::string_view flap(reinterpret_cast<const char*>(print_bridge_flap_png), print_bridge_flap_png_size);
  if (auto written = persistence::write_file_atomically(flap_path, flap); !written) {
    return make_error("The invitation artwork could not be written: " + written.error());
  }
  const std::string_view code(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto written = persistence::write_file_atomically(qr_path, code); !written) {
    return make_error("The code could not be written: " + written.error());
  }
  return app::string_answer(qr_name);
}

}  // namespace

void register_print_bridge_commands(app::AppContext& app) {
  app::register_command(app, "print_bridge_qr", print_bridge_qr);
}

}  // namespace sorvel::commands
