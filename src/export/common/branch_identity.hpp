// The identity an export carries when its book is an experimental branch, or a companion built
// from a branch's World, so that it never passes for the canon: a localized label and notice, the
// text naming the branch, and the marked copy (title suffix and an identity page first) that the
// exporters write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

inline constexpr std::string_view kBranchAnchorPrefix = "sorvel-branch-export-";

// Borrowed from the built-in table for the life of the process.
struct BranchIdentity {
  std::string_view label;   // a short noun phrase
  std::string_view notice;  // one sentence
};

// The row of the language's primary subtag; a language the table lacks, or none, gets English.
BranchIdentity branch_identity_for(std::string_view language);

// "<label>: <branch name>" for a branch; a companion's `branchLabel` as stored; else nothing.
std::optional<std::string> branch_identity_label(const model::Book& book);

// The title a PDF's document information carries: the book's title, followed by " — " and the
// identity label when the book has one (once: a title already ending so stays as it is).
std::string identity_document_title(const model::Book& book);

// The title an experimental branch is exported under: the book's title followed by " — " and
// its identity label (once: a title already ending so stays as it is); any other book, a
// companion book too, keeps its title.
std::string branch_marked_title(const model::Book& book);

// The identity page: a front-matter section holding the notice as its one paragraph.
Result<model::Section> build_branch_identity_section(const std::string& id, const std::string& title,
                                                     std::string_view notice);

// Nothing when the book carries no identity or is already marked; else a copy with the identity
// page first and the title suffix appended (neither twice).
Result<std::optional<model::Book>> mark_branch_export(const model::Book& book);

// True when `section` is exactly the identity page this book would carry under that section's id.
bool is_branch_identity_section(const model::Book& book, const model::Section& section);
bool is_branch_identity_page(const model::Book& book, const model::FrontMatterBlock& front);

}  // namespace sorvel::exporting
