// `desk.json` of a book project: how the author left the writing desk. Loading never fails (a
// missing or unreadable file gives the default desk, a start-clean desk the clean one); saving
// replaces the file whole. Every operation holds the storage lock from start to end.
#pragma once

#include <filesystem>

#include "model/feature/writing/writing_workflow.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

inline constexpr const char* kDeskFileName = "desk.json";

model::Desk default_desk();
// A `desk.json` read whole and read as a desk, under the storage lock: the I/O kind when the file
// cannot be read, the JSON kind when it is not a desk. Nothing on disk changes.
ProjectResult<model::Desk> read_desk_file(const std::filesystem::path& path);
model::Desk load_desk(const std::filesystem::path& project);
ProjectResult<model::Desk> save_desk(const std::filesystem::path& project, model::Desk desk);
ProjectResult<model::Desk> set_desk_start_clean(const std::filesystem::path& project, bool start_clean);

}  // namespace sorvel::persistence
