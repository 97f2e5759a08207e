// The words of an entry change review: every place a merge or deletion touches, named as the
// author knows it (the entry and its part, the relation between two entries, the map and its pin,
// the book and its passage), never by the pointer the back end uses to find it.

const unescape = (token) => token.replace(/~1/g, "/").replace(/~0/g, "~");
const tokensOf = (path) => String(path).replace(/^\/+/, "").split("/").map(unescape);
const isIndex = (token) => /^\+?\d+$/.test(token ?? "");

// An element's name for the author, as the back end picks it.
export function displayName(value) {
  if (!value || typeof value !== "object") return "";
  for (const key of ["name", "title", "label", "caption", "text"])
    if (typeof value[key] === "string" && value[key].trim()) return value[key];
  return "";
}

const kPartWords = {
  name: "its name", kind: "its kind", summary: "its summary", body: "its text", aliases: "its other names",
  tags: "its labels", image: "its picture", parentId: "the entry it belongs to", fields: "a property",
  factPositions: "where a fact first shows", links: "its links", seriesPresence: "its place in the series",
  entity: "the entry it shows", entityId: "the entry it shows", entryId: "the entry it belongs to",
  orphaned: "marked as showing an entry that is gone", entities: "the entries it involves", from: "one end",
  to: "the other end", defaultValue: "its default answer", model: "its 3-D model",
};

const partWords = (token) => kPartWords[token] ?? token.replace(/([a-z])([A-Z])/g, "$1 $2").toLowerCase();

const kCollections = {
  maps: "the map", boards: "the board", events: "the event", wikiPages: "the Wiki page",
  propertyTemplates: "the properties of", calendars: "the calendar", systems: "the system",
  lexemes: "a word of the language list", drawnMaps: "the drawn map", loreAccounts: "the lore account",
};

const at = (list, token) => (Array.isArray(list) && isIndex(token) ? list[Number(token)] : undefined);
const quoted = (text, fallback) => (text ? `“${text}”` : fallback);
const entryNamed = (world, id) => (world.entities ?? []).find((e) => e && e.id === id);

// The place a rewrite, a kept reference, a conflict or a blocker names. `current` is the World
// before the change, `proposed` the World after it (either may lack the element).
export function placeWords(path, current, proposed = current) {
  const t = tokensOf(path);
  const [head] = t;
  if (head === "entry") return t.length > 1 ? `the merged entry: ${partWords(t[1])}${t[2] ? ` “${t[2]}”` : ""}` : "the merged entry";
  if (head === "entities") {
    const entry = at(proposed.entities, t[1]) ?? at(current.entities, t[1]);
    const who = quoted(displayName(entry), "an entry");
    if (t.length < 3) return who;
    if (t[2] === "fields" && t[3] !== undefined) return `${who}: its property “${t[3]}”`;
    return `${who}: ${partWords(t[2])}`;
  }
  if (head === "relations") {
    const relation = at(current.relations, t[1]) ?? at(proposed.relations, t[1]);
    if (!relation) return "a relation";
    const from = displayName(entryNamed(current, relation.from)) || displayName(entryNamed(proposed, relation.from));
    const to = displayName(entryNamed(current, relation.to)) || displayName(entryNamed(proposed, relation.to));
    const kind = relation.label || String(relation.kind ?? "").replace(/_/g, " ");
    return `the relation ${quoted(from, "an entry")} ${kind || "related to"} ${quoted(to, "an entry")}`;
  }
  if (head === "layout") return `where ${quoted(displayName(entryNamed(current, t[1])), "an entry")} sits on the layout`;
  if (head === "bible") return "the series bible’s composition";
  if (kCollections[head]) {
    const holder = at(proposed[head], t[1]) ?? at(current[head], t[1]);
    let words = `${kCollections[head]} ${quoted(displayName(holder), "")}`.trim();
    const inner = holder && t[2] ? holder[t[2]] : undefined;
    const element = isIndex(t[3]) ? at(inner, t[3]) : undefined;
    if (element) words += `, ${quoted(displayName(element), "one of its items")}`;
    const last = t[t.length - 1];
    if (t.length > 2 && !isIndex(last)) words += `: ${partWords(last)}`;
    return words;
  }
  return `the World ${quoted(displayName(current), "")}: ${t.map(partWords).join(", ")}`.replace(/  +/g, " ");
}

// A blocker may begin with the place it is about ("/entities/3/body: …"); the place is named.
export function blockerWords(text, current, proposed) {
  const found = /^(\/[^ :]*): (.*)$/s.exec(String(text));
  return found ? `${capital(placeWords(found[1], current, proposed))}: ${found[2]}` : String(text);
}

export const capital = (text) => (text ? text[0].toLocaleUpperCase() + text.slice(1) : text);

// A value a merge choice puts in place, short enough for one line.
export function valueWords(value) {
  if (value === null || value === undefined || value === "") return "nothing";
  if (typeof value === "string") return `“${value.length > 90 ? `${value.slice(0, 89)}…` : value}”`;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  if (Array.isArray(value)) return value.length ? value.map(valueWords).join(", ") : "none";
  const name = displayName(value);
  return name ? `“${name}”` : `${Object.keys(value).length} details`;
}

// What one rewrite does, for the review's list.
export function rewriteWords(rewrite, { merge, targetName, current, proposed }) {
  const where = rewrite.label ? `“${rewrite.label}”` : placeWords(rewrite.path, current, proposed);
  if (rewrite.span) return merge ? `A link in ${where} now leads to “${targetName}”.`
    : `A link in ${where} becomes the plain text “${rewrite.to}”.`;
  if (merge) return `${capital(where)} now names “${targetName}”.`;
  if (/^\/relations\/\d+$/.test(rewrite.path)) return `${capital(where)} is removed.`;
  if (/\/orphaned$/.test(rewrite.path)) return `${capital(where)} stays, marked as showing an entry that is gone.`;
  return `${capital(where)} no longer names it.`;
}

// The words of one option of a merge choice.
export function optionWords(option, { sourceName, targetName }) {
  switch (option.id) {
    case "source": return `As in “${sourceName}”: ${valueWords(option.value)}`;
    case "target": return `As in “${targetName}”: ${valueWords(option.value)}`;
    case "keep": return "Keep it, as a relation of the merged entry to itself";
    case "remove": return "Remove it";
    case "detach": return "Detach the surviving entry from the entry it belongs to";
    default: return `${capital(option.id)}: ${valueWords(option.value)}`;
  }
}

// The option a choice takes when the author leaves it: the surviving entry's value, else the first.
export const defaultOption = (conflict) =>
  (conflict.options.find((o) => o.id === "target") ?? conflict.options[0])?.id ?? "";

// One book's passages that name the entry, as a line per passage.
export function manuscriptWords(manuscript) {
  const draft = manuscript.draftName && !manuscript.active ? ` (the draft “${manuscript.draftName}”)` : "";
  const n = manuscript.references.length;
  return { heading: `“${manuscript.title || "Untitled book"}”${draft}: ${n} ${n === 1 ? "passage" : "passages"}`,
    passages: manuscript.references.map((r) => `“${r.text}”`) };
}
