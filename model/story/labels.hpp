// The localized words of story blocks, as data tables (labels.cpp): the short story labels of
// messages and comments, and the words of social-post counts.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel::model {

struct StoryLabelRow {
  std::string_view code;
  std::string_view sent, delivered, read, pinned, author, reply;
  std::optional<std::string_view> find(std::string_view key) const;
};

// The row of a primary language code, or null.
const StoryLabelRow* find_story_label_row(std::string_view code);

struct SocialCountLabels {
  std::string_view code;
  std::string_view comments_heading;
  std::array<std::string_view, 3> like_forms;     // one, few, other
  std::array<std::string_view, 3> comment_forms;  // one, few, other
  std::string_view plural_rule;                   // "" is the default rule
  std::string_view group_separator;
};

// The labels of a language tag; a language without a row gets the English one.
const SocialCountLabels& social_count_labels(std::string_view language);

}  // namespace sorvel::model
