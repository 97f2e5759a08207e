// The few words a story block prints that are not the author's ("Ingredients:", "From: {}"),
// in the book's language from a built-in table, English when the language has none.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::print {

// Keys: "recipe.ingredients", "recipe.ingredients.print", "recipe.steps", "recipe.steps.print",
// "letter.from", "letter.to"; any other key gives "". The language is a tag ("pt-BR", "FR").
std::string block_label(std::string_view language, std::string_view key);

// The label with every "{}" replaced by the value.
std::string block_label_with_value(std::string_view language, std::string_view key, std::string_view value);

}  // namespace sorvel::print
