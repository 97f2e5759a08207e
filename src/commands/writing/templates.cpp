#include "src/commands/writing/templates.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/templates/section_templates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

// A template name never reaches the file system as given: its file name is made of it, and a
// NUL there becomes "_" like every other character that is not kept.
std::string template_name(app::Call& call) { return call.arg<std::string>("name"); }

app::Answer list_templates(app::Call&) {
  auto names = p::list_template_names();
  if (!names) return std::move(names).take_error();
  return app::record_answer(*names);
}

app::Answer load_template(app::Call& call) {
  auto name = template_name(call);
  auto text = p::read_template(name);
  if (!text) return std::move(text).take_error();
  return app::string_answer(*text);
}

app::Answer save_section_as_template(app::Call& call) {
  auto name = template_name(call);
  auto section_json = call.arg<std::string>("sectionJson");
  if (auto r = p::write_template(name, section_json); !r) return std::move(r).take_error();
  return app::null_answer();
}

app::Answer delete_template(app::Call& call) {
  auto name = template_name(call);
  if (auto r = p::delete_template_file(name); !r) return std::move(r).take_error();
  return app::null_answer();
}

}  // namespace

void register_templates_commands(app::AppContext& app) {
  app::register_command(app, "list_templates", list_templates);
  app::register_command(app, "load_template", load_template);
  app::register_command(app, "save_section_as_template", save_section_as_template);
  app::register_command(app, "delete_template", delete_template);
}

}  // namespace sorvel::commands
