// What entry merges and deletions do to the entry references held inside world-building data
// (drawn-map terrain, the entry table, languages, lore accounts, the archived list and the graph
// layout). They work on the World as parsed JSON, so members the typed model does not know are
// carried through; every change is reported as a "World building reference" rewrite.
#pragma once

#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/results/entry_change_records.hpp"

namespace sorvel::persistence {

// Appends one rewrite labelled "World building reference", without a span.
void push_world_building_rewrite(std::vector<model::EntryRewrite>& rewrites, std::string pointer,
                                 std::string from, std::string to);

// After a merge repointed every reference to the survivor: drops the duplicates it left behind
// (archived ids, profile and lexeme entry ids, lore sources), archives all but one active card
// design per entry (an untouched one before a repointed one) and moves an account's citation of
// its own entry to its merged sources. `rewrites` holds the merge's rewrites so far.
void tidy_world_building_after_merge(json::Value& world, std::vector<model::EntryRewrite>& rewrites);

// After a deletion: removes the deleted entry from terrain, lexemes, the archived list and the
// graph layout (an item as a whole), highest index of each list first so that no removal shifts
// one still to come. Lore accounts, card designs, profiles and table views keep it.
void remove_world_building_references(json::Value& world, const std::string& deleted,
                                      std::vector<model::EntryRewrite>& rewrites);

// A merge's lore accounts: the source's accounts join the target's, an account whose id the
// target already holds taking a derived "merged-" id.
Result<void> merge_lore_accounts(json::Value& world, const std::string& source, const std::string& target,
                                 std::vector<model::EntryRewrite>& rewrites);

}  // namespace sorvel::persistence
