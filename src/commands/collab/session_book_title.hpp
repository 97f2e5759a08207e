// The book a live session is hosted on: checked as the session needs it, and the title its
// guests see.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"

namespace sorvel::commands {

// Under the storage lock: loads the project, refuses a book whose suggested edits await
// recovery, an interrupted operation or a branch copy that is not its branch's book, and answers
// the title with the branch's or companion's label after it. A refusal is the author's sentence.
Result<std::string> session_book_title(const std::filesystem::path& project);

}  // namespace sorvel::commands
