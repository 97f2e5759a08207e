#include "src/commands/writing/templates.hpp"

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/templates/section_templates.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;

app::Answer list_templates(app::Call&) {
  auto names = p::list_template_names();
  if (!names) return std::move(names).take_error();
  return app::record_answer(*names);
}

app::Answer load_template(app::Call& call) {
  auto name = path_arg(call, "name", "template name");
  auto text = p::read_template(name);
  if (!text) return std::move(text).take_error();
  return app::string_answer(*text);
}

app::Answer save_section_as_template(app::Call& call) {
  auto name = path_arg(call, "name", "template name");
  auto section_json = call.arg<std::string>("sectionJson");
  if (auto r = p::write_template(name, section_json); !r) return std::move(r).take_error();
  return app::null_answer();
}

app::Answer delete_template(app::Call& call) {
  auto name = path_arg(call, "name", "template name");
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
