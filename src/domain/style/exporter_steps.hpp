// Small steps that the exporters and a few features run over a list, one element at a time:
// plain paragraphs as HTML, text measured in synthetic small capitals, a quoted stretch of
// context, and the review-copy team tidied before it is stored.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/feature/publishing/arc_team.hpp"

namespace sorvel::domain {

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; quotes are copied.
std::string escape_html(std::string_view text);

// The text escaped, its line feeds as "<br/>" (a carriage return is copied), appended to `out`.
void append_html_with_breaks(std::string_view text, std::string& out);

// Each paragraph as above, appended as "<p>...</p>\n".
void append_html_paragraphs(const std::vector<std::string>& paragraphs, std::string& out);

// Appends the characters of `text` from its start, as UTF-8, until `limit` characters were
// appended or the text ends. A malformed byte counts as one character, appended as U+FFFD.
enum class CharsAppended { reached_limit, text_ended };
CharsAppended push_chars_limited(std::string_view text, std::size_t limit, std::string& out);

// "invited", "sent", "accepted", "reviewed", "declined" or "downloaded", exactly.
bool is_known_arc_member_state(std::string_view state);

// One member as a save stores it, or nothing when its e-mail is blank (Unicode white space): a
// blank id gets `new_id()`; an unknown state becomes "invited". The rest, the e-mail included,
// stays as given.
std::optional<model::ArcTeamMember> normalize_arc_team_member(model::ArcTeamMember member,
                                                              const std::function<std::string()>& new_id);

// Every member through `normalize_arc_team_member`, in order.
std::vector<model::ArcTeamMember> normalize_team_members(std::vector<model::ArcTeamMember> members,
                                                         const std::function<std::string()>& new_id);

}  // namespace sorvel::domain
