// Links between entries in the World's texts. The file keeps them as "[[id|label]]" (the id finds
// the entry, the label is what readers see), so a merge, a deletion or a copy can follow them. The
// author never sees an id: a text box shows "[[Name]]", or "[[Name|own words]]", and what the
// author types by a name or another name of an entry is kept by the entry's id.

const folded = (text) => String(text ?? "").trim().replace(/\s+/g, " ").toLocaleLowerCase();

// Every "[[target]]" and "[[target|label]]" of `text`, in order: { start, end, target, label }
// (label null when the link has none). An escaped "\[[" and an inclusion "![[" are no links.
export function findLinks(text) {
  const links = [];
  const source = String(text ?? "");
  let from = 0;
  for (;;) {
    const start = source.indexOf("[[", from);
    if (start < 0) break;
    const close = source.indexOf("]]", start + 2);
    if (close < 0) break;
    const inner = source.slice(start + 2, close);
    let slashes = 0;
    for (let i = start - 1; i >= 0 && source[i] === "\\"; --i) slashes += 1;
    if (slashes % 2 === 0 && source[start - 1] !== "!" && !inner.includes("[") && !inner.includes("\n") && inner.trim()) {
      const bar = inner.indexOf("|");
      links.push({ start, end: close + 2, target: bar < 0 ? inner : inner.slice(0, bar), label: bar < 0 ? null : inner.slice(bar + 1) });
      from = close + 2;
    } else from = start + 2;
  }
  return links;
}

// The entry a link's target names: its id, else the one entry of that name, else the one entry
// with that other name (case and spacing aside). Null when none or several answer.
export function linkedEntry(world, target) {
  const entries = world.entities ?? [];
  const byId = entries.find((e) => e.id === target);
  if (byId) return byId;
  const wanted = folded(target);
  if (!wanted) return null;
  const named = entries.filter((e) => folded(e.name) === wanted);
  if (named.length) return named.length === 1 ? named[0] : null;
  const aliased = entries.filter((e) => (e.aliases ?? []).some((a) => folded(a) === wanted));
  return aliased.length === 1 ? aliased[0] : null;
}

// A name can stand for its entry in a text box when it reads back as that entry alone.
const standsFor = (world, entry) => entry.name && !/[[\]|\n]/.test(entry.name) && linkedEntry(world, entry.name)?.id === entry.id;

// The text as the author reads it in a text box: ids shown as the entries' names.
export function shownText(world, stored) {
  let out = "";
  let at = 0;
  const text = String(stored ?? "");
  for (const link of findLinks(text)) {
    const entry = (world.entities ?? []).find((e) => e.id === link.target);
    if (!entry || !standsFor(world, entry)) continue;
    const label = link.label ?? entry.name;
    out += text.slice(at, link.start) + (label === entry.name ? `[[${entry.name}]]` : `[[${entry.name}|${label}]]`);
    at = link.end;
  }
  return out + text.slice(at);
}

// The text as a reader reads it in print: each link its own words, else its entry's name.
export function readText(world, stored) {
  let out = "";
  let at = 0;
  const text = String(stored ?? "");
  for (const link of findLinks(text)) {
    const entry = (world.entities ?? []).find((e) => e.id === link.target);
    out += text.slice(at, link.start) + (link.label ?? entry?.name ?? link.target);
    at = link.end;
  }
  return out + text.slice(at);
}

// The text as the file keeps it: every link that names an entry by a name kept by its id, with the
// name written as its label. A link naming no entry (or several) stays as typed.
export function storedText(world, shown) {
  let out = "";
  let at = 0;
  const text = String(shown ?? "");
  for (const link of findLinks(text)) {
    const entry = linkedEntry(world, link.target);
    if (!entry || entry.id === link.target) continue;
    out += `${text.slice(at, link.start)}[[${entry.id}|${link.label ?? link.target}]]`;
    at = link.end;
  }
  return out + text.slice(at);
}

// An entry renamed from `before` to `after`: every link to it anywhere in the World whose label was
// its old name reads the new one (labels in the author's own words stay). Answers the count.
export function relabelLinks(world, id, before, after) {
  if (before === after || !before || !after || /[\]|]/.test(after)) return 0;
  const from = `[[${id}|${before}]]`, to = `[[${id}|${after}]]`;
  let count = 0;
  const visit = (value) => {
    if (Array.isArray(value)) {
      value.forEach((item, i) => {
        if (typeof item === "string") { if (item.includes(from)) { value[i] = item.split(from).join(to); count += 1; } } else visit(item);
      });
    } else if (value && typeof value === "object") {
      for (const [key, item] of Object.entries(value)) {
        if (typeof item === "string") { if (item.includes(from)) { value[key] = item.split(from).join(to); count += 1; } } else visit(item);
      }
    }
  };
  visit(world);
  return count;
}

// The links of a text box's shown text, each with the entry it leads to (null: none, or several).
export function textLinks(world, shown) {
  return findLinks(shown).map((link) => ({ ...link, entry: linkedEntry(world, link.target), words: link.label ?? link.target }));
}

// The link the caret stands in, if any.
export const linkAt = (world, shown, offset) => textLinks(world, shown).find((l) => offset > l.start && offset < l.end) ?? null;

// The words of the World a spelling check should take as written: every name and other name.
export function worldWords(world) {
  const words = new Set();
  for (const entry of world?.entities ?? [])
    for (const name of [entry.name, ...(entry.aliases ?? [])])
      for (const word of String(name ?? "").split(/[^\p{L}\p{M}'’-]+/u)) if (word.replace(/['’-]/g, "")) words.add(word);
  return [...words];
}

// The entries a chapter's text names by a name or another name, as whole words: [{ entry, name }].
export function namedEntries(world, text) {
  const found = [];
  for (const entry of world?.entities ?? []) {
    const name = [entry.name, ...(entry.aliases ?? [])].find((n) => n && n.trim() && wordIndex(text, n.trim()) >= 0);
    if (name) found.push({ entry, name: name.trim() });
  }
  return found;
}

const isWordChar = (ch) => ch !== undefined && /[\p{L}\p{M}\p{N}]/u.test(ch);

// Where `name` first stands in `text` as whole words (case as written), or -1.
export function wordIndex(text, name, from = 0) {
  const source = String(text ?? "");
  for (let at = source.indexOf(name, from); at >= 0; at = source.indexOf(name, at + 1))
    if (!isWordChar(source[at - 1]) && !isWordChar(source[at + name.length])) return at;
  return -1;
}

// How many times `name` stands in `text` as whole words.
export function wordCount(text, name) {
  let n = 0;
  for (let at = wordIndex(text, name); at >= 0; at = wordIndex(text, name, at + name.length)) n += 1;
  return n;
}
