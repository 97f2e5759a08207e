#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

std::string format_project_error(const ProjectError& error) {
  switch (error.kind) {
    case ProjectErrorKind::Io:
      return "IO error: " + error.message;
    case ProjectErrorKind::Json:
      return "JSON error: " + error.message;
    case ProjectErrorKind::Damaged:
      return "Damaged project file: " + error.file + " \u2014 " + error.message;
    case ProjectErrorKind::InvalidManifest:
      return "Invalid manifest: " + error.message;
    case ProjectErrorKind::NotFound:
      return "Project not found: " + error.message;
    case ProjectErrorKind::AlreadyExists:
      return "A project folder named \u201c" + error.message +
             "\u201d is already there. Choose a different name, or open the project that exists.";
  }
  return error.message;
}

ProjectError damaged_if_json(ProjectError error, const std::string& file_name) {
  if (error.kind != ProjectErrorKind::Json) return error;
  return ProjectError::damaged(file_name, std::move(error.message));
}

}  // namespace sorvel::persistence
