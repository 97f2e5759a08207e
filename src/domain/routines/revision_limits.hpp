// The lengths a book's planning record allows for a revision task's text and a revision goal's
// name, counted in UTF-16 code units as the writing desk's editor counts them.
#pragma once

#include <optional>
#include <string>

namespace sorvel::domain {

inline constexpr std::size_t kRevisionTaskTextUnits = 20000;
inline constexpr std::size_t kRevisionGoalNameUnits = 500;

// The text unchanged when it is not blank and its length, white space around it included, is
// within the limit; none otherwise (and for no text).
std::optional<std::string> valid_revision_task_text(const std::optional<std::string>& text);
std::optional<std::string> valid_revision_goal_name(const std::optional<std::string>& text);

}  // namespace sorvel::domain
