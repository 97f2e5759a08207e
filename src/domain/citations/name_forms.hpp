// How a contributor's name is written in each citation style, and how lists of names are joined
// and cut short with "et al.".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/apparatus/apparatus.hpp"
#include "src/domain/citations/citation_terms.hpp"

namespace sorvel::domain::references {

std::string natural_name(const model::Contributor& c);                  // Jean-Paul Sartre
std::string inverted_name(const model::Contributor& c);                 // Sartre, Jean-Paul
std::string short_name(const model::Contributor& c);                    // Sartre
std::string apa_name(const model::Contributor& c);                      // Sartre, J.-P.
std::string contributor_name_given_first(const model::Contributor& c);  // J.-P. Sartre
std::string harvard_name(const model::Contributor& c);                  // Sartre, J.P.
std::string vancouver_name(const model::Contributor& c);                // Sartre JP

// The initials of a text split at white space and at "-": each piece's first character in upper
// case, with a period after it (J.P.M.) or without (JPM); a blank text gives none.
std::string dotted_initials(std::string_view text);
std::string bare_initials(std::string_view text);

// Blank names are dropped; three or more always take the comma before the conjunction.
std::string join_names(std::vector<std::string> names, std::string_view conjunction,
                       bool comma_before_conjunction_for_two);

std::string natural_name_list(const std::vector<model::Contributor>& contributors, std::size_t max_names,
                              const CitationTerms& terms);
std::string inverted_name_list(const std::vector<model::Contributor>& contributors, std::size_t max_names,
                               std::size_t names_kept, const CitationTerms& terms);
std::string apa_author_list(const std::vector<model::Contributor>& contributors);

}  // namespace sorvel::domain::references
