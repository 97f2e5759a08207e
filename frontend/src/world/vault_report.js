// What reading an Obsidian vault found, in words, for the review before the vault replaces the
// World: the notes that become entries, the hidden files left out, the links and pictures that
// could not be mapped with why, and what happens to each property at the top of a note.
import { el } from "./dom.js";

const count = (n, one, many) => (n === 1 ? `one ${one}` : `${n.toLocaleString()} ${many}`);
// The same at the start of a sentence.
const Count = (n, one, many) => (n === 1 ? `One ${one}` : n === 0 ? `No ${many}` : count(n, one, many));
const kLinkReasons = {
  missing: "no note of the vault has that name",
  ambiguous: "more than one note has that name",
  unsupported: "a link of this kind is not converted",
};
const quotedList = (values) => values.map((value) => `“${value}”`).join(", ");
const kPropertyWords = {
  aliases: (row) => `“${row.field}” become the entry’s other names: ${quotedList(row.values)}`,
  tags: (row) => `“${row.field}” become the entry’s tags: ${quotedList(row.values)}`,
  retained: (row) => `“${row.field}” stays as text at the top of the entry`,
  unsupported: (row) => `“${row.field}” is not a list of words, so it stays as text`,
  duplicate: (row) => `“${row.field}” is written more than once, so nothing is taken from these properties`,
  invalid: () => "the properties at the top could not be read, so they stay as text",
};

// The properties of each note, one line per note, in the order of the report.
function propertyLines(rows) {
  const byNote = new Map();
  for (const row of rows) {
    if (!byNote.has(row.note)) byNote.set(row.note, []);
    byNote.get(row.note).push((kPropertyWords[row.action] ?? kPropertyWords.retained)(row));
  }
  return [...byNote].map(([note, words]) => el("li", {}, `${note}: ${words.join("; ")}.`));
}

export function vaultReportNotes(report) {
  if (!report) return [];
  const notes = report.notes ?? [];
  const out = [el("p", {}, `${Count(notes.length, "note becomes an entry", "notes become entries")} of the kind lore, `
    + `each named by its place in the vault${notes.length ? ` (for example “${notes[0].replace(/\.md$/i, "")}”)` : ""}. `
    + `${Count(report.convertedLinks ?? 0, "link between notes becomes a link", "links between notes become links")} between entries. `
    + "Every file of the vault is also kept, unchanged, beside the World.")];
  if (report.excluded?.length)
    out.push(el("p", {}, "Hidden files and folders are left out: ", report.excluded.join(", "), "."));
  if (report.unresolvedImages?.length)
    out.push(el("p", {}, "Some pictures could not be found in the vault or are embedded with “![[…]]”; they stay as written in: ",
      report.unresolvedImages.join(", "), "."));
  if (report.unresolvedLinks?.length)
    out.push(el("p", {}, `${Count(report.unresolvedLinks.length, "link stays", "links stay")} as written:`),
      el("ul", { class: "issues", id: "vault-unresolved-links" }, ...report.unresolvedLinks.map((link) =>
        el("li", {}, `“${link.target}” in ${link.note}: ${kLinkReasons[link.reason] ?? "it could not be mapped"}.`))));
  if (report.properties?.length)
    out.push(el("p", {}, "Properties at the top of the notes:"),
      el("ul", { class: "issues", id: "vault-properties" }, ...propertyLines(report.properties)));
  return out;
}
