// Claims: statements of fact the author marked in the text, with the sources that back them. Each
// is judged against the book as it now reads and the sources it now has, by the first case that
// applies: its paragraph gone, its words changed, a backing source deleted, nothing backing it,
// or backed.

// The block of that id, first in reading order, with its section and its text (its runs' texts
// joined as they are); null when no section holds it.
export function findBlock(book, nodeId) {
  const walk = (sections) => {
    for (const section of sections ?? []) {
      const block = (section.nodes ?? []).find((node) => node?.id === nodeId);
      if (block) return { section, block, text: (block.runs ?? []).map((run) => run.text ?? "").join("") };
      const inner = walk(section.sections);
      if (inner) return inner;
    }
    return null;
  };
  return walk(book?.sections);
}

// "gone", "changed", "sourceDeleted", "unbacked" or "backed", with the block when there is one.
export function judgeClaim(claim, book, sources) {
  const found = findBlock(book, claim.nodeId ?? "");
  if (!found || !found.text.trim()) return { outcome: "gone", found: null };
  // Every text holds the empty text: a claim without words stands while its paragraph does.
  if (!found.text.includes(claim.text ?? "")) return { outcome: "changed", found };
  const known = new Set((sources ?? []).map((source) => source.id));
  const backing = claim.sourceIds ?? [];
  if (backing.some((id) => !known.has(id))) return { outcome: "sourceDeleted", found };
  if (!backing.length) return { outcome: "unbacked", found };
  return { outcome: "backed", found };
}

// A source as the author knows it: its title, else its citation key.
export function sourceName(source) {
  return source.title?.trim() || source.citekey?.trim() || "an untitled source";
}

function listed(names) {
  const quoted = names.map((name) => `“${name}”`);
  return quoted.length < 2 ? quoted.join("") : `${quoted.slice(0, -1).join(", ")} and ${quoted.at(-1)}`;
}

// What the view says of a judged claim: a short label and a sentence.
export function verdictWords(outcome, claim, sources) {
  switch (outcome) {
    case "gone":
      return { label: "Passage gone", sentence: "The paragraph that held this statement is no longer in the book, or is empty." };
    case "changed":
      return { label: "Prose changed", sentence: "The paragraph no longer reads these words: it has been rewritten since the claim was made." };
    case "sourceDeleted": {
      const missing = [...new Set(claim.sourceIds)].filter((id) => !(sources ?? []).some((s) => s.id === id)).length;
      return { label: "Source deleted", sentence: missing === 1
        ? "A source that backed this statement has been removed from the sources."
        : `${missing} sources that backed this statement have been removed from the sources.` };
    }
    case "unbacked":
      return { label: "Not backed yet", sentence: "No source backs this statement yet." };
    default: {
      const names = [...new Set(claim.sourceIds)].map((id) => sourceName(sources.find((s) => s.id === id)));
      return { label: "Backed", sentence: `${listed(names)} ${names.length === 1 ? "backs" : "back"} this statement.` };
    }
  }
}
