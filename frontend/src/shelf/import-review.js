// What the author settles before an imported manuscript becomes a book: its title, author and
// description (a Word file's title is only its file name, an EPUB's may be missing), what each
// section is (an imprint read as the first chapter, a colophon read as front matter), and whether
// chapter titles that only repeat the chapter's number ("I", "Chapter 2") are left out, so that a
// chapter does not open with its number twice. A section can also be left out, such as a title page
// whose own lines repeat the book's title and author, which the print sets from the details.
import { el } from "../ui/panel-kit.js";
import { changeKind, numberChapters } from "../room/outline/outline.js";

const kKinds = [["chapter", "Chapter"], ["front_matter", "Front matter"], ["back_matter", "Back matter"]];
const kLeaveOut = "leave_out";

function romanValue(text) {
  if (!/^[ivxlcdm]+$/i.test(text)) return null;
  const digits = { i: 1, v: 5, x: 10, l: 50, c: 100, d: 500, m: 1000 };
  let total = 0;
  const letters = text.toLowerCase();
  for (let i = 0; i < letters.length; i++) {
    const value = digits[letters[i]], next = digits[letters[i + 1]] ?? 0;
    total += value < next ? -value : value;
  }
  // Only the numeral's one standard spelling counts ("IIII" or "IC" is a word, not a number).
  return romanText(total) === letters ? total : null;
}

function romanText(n) {
  const steps = [[1000, "m"], [900, "cm"], [500, "d"], [400, "cd"], [100, "c"], [90, "xc"], [50, "l"], [40, "xl"],
    [10, "x"], [9, "ix"], [5, "v"], [4, "iv"], [1, "i"]];
  let out = "";
  for (const [value, letters] of steps) while (n >= value) { out += letters; n -= value; }
  return out;
}

const kNumberWords = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
  "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"];

// The number a title spells and nothing else ("IV", "4", "Chapter IV", "Chapter Four."), or null.
export function numberOnlyTitle(title) {
  const text = (title ?? "").trim().replace(/[.:]$/, "").replace(/^chapter\s+/i, "").trim();
  if (/^\d{1,4}$/.test(text)) return Number(text);
  const word = kNumberWords.indexOf(text.toLowerCase());
  if (word >= 0) return word + 1;
  return romanValue(text);
}

// The chapters whose title is only their own number, counted as the book counts its chapters.
export function numberOnlyChapters(sections) {
  const found = [];
  let n = 0;
  for (const section of sections) {
    if (section.kind !== "chapter") continue;
    n++;
    if (numberOnlyTitle(section.title) === n) found.push(section);
  }
  return found;
}

const plural = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

const wordCharacter = /[\p{L}\p{N}\p{M}]/u;

// `text` with `was` made `now` where it stands as whole words ("Ann" is not inside "Annotated").
function renameWholeWords(text, was, now) {
  let out = "";
  let from = 0;
  for (let at = text.indexOf(was); at !== -1; at = text.indexOf(was, at + was.length)) {
    const before = text.slice(0, at).slice(-1);
    const after = text.charAt(at + was.length);
    if ((before && wordCharacter.test(before)) || (after && wordCharacter.test(after))) continue;
    out += text.slice(from, at) + now;
    from = at + was.length;
  }
  return out + text.slice(from);
}

// The manuscript's own name `was` on a title page, wherever a line says it, made `now`.
function renameOnPage(section, was, now) {
  was = (was ?? "").trim();
  now = (now ?? "").trim();
  if (!was || !now || was === now) return;
  const rename = (holder, key) => {
    const text = holder[key];
    if (typeof text === "string" && !text.includes(now)) holder[key] = renameWholeWords(text, was, now);
  };
  rename(section, "title");
  for (const node of section.nodes ?? []) {
    rename(node, "text");
    for (const run of node.runs ?? []) rename(run, "text");
  }
}

// The editable part of the review: fields for the book's details, a choice of kind for each
// section, and the offer about titles that repeat numbers. `book()` answers the prepared book as
// the author left it (a copy: the prepared answer stays as read).
export function importChoices(prepared, fallbackTitle, fallbackAuthor = "") {
  const found = structuredClone(prepared.book);
  const meta = found.metadata;
  const field = (id, value, multiline = false) => {
    const input = multiline
      ? el("textarea", { id, rows: "2", cols: "40" })
      : el("input", { id, type: "text", size: "40" });
    input.value = value ?? "";
    return input;
  };
  const title = field("import-title", meta.title || fallbackTitle);
  const author = field("import-author", meta.authorName || fallbackAuthor);
  const description = field("import-description", meta.description, true);
  const labelled = (input, words) => el("p", {}, el("label", { for: input.id }, words), " ", input);

  const kinds = new Map();  // section -> its select
  const rows = found.sections.map((section, index) => {
    const name = section.title || "(untitled)";
    const blocks = (section.nodes ?? []).length;
    const words = `${name}${blocks ? ` — ${plural(blocks, "block")}` : ""}`;
    if (!kKinds.some(([kind]) => kind === section.kind)) return el("li", {}, `Part: ${words}`);
    const select = el("select", { id: `import-kind-${index}`, "aria-label": `What “${name}” is` },
      ...kKinds.map(([value, label]) => el("option", { value }, label)), el("option", { value: kLeaveOut }, "Leave out"));
    select.value = section.kind;
    kinds.set(section, select);
    return el("li", {}, select, " ", words);
  });

  // Offered when chapters are titled by numbers alone; which titles go is decided on the kinds the
  // author leaves (an imprint read as the first chapter puts every number one out).
  const numbered = found.sections.filter((s) => s.kind === "chapter" && numberOnlyTitle(s.title) !== null);
  const dropNumbers = el("input", { type: "checkbox", id: "import-drop-numbers", checked: numbered.length > 0 });
  const example = numbered.slice(0, 3).map((s) => `“${s.title.trim()}”`).join(", ");
  const numbersOffer = numbered.length
    ? el("p", { class: "import-numbers" }, dropNumbers, " ", el("label", { for: "import-drop-numbers" },
      `Leave out chapter titles that only repeat the chapter's number (${example}${numbered.length > 3 ? ", …" : ""}), so each chapter opens with its number once`))
    : null;

  const parts = [
    el("div", { class: "import-details" }, labelled(title, "Title"), labelled(author, "Author"),
      labelled(description, "Description")),
    el("p", { class: "hint" }, "Choose what each section is, or leave it out; chapters are numbered in order."),
    el("ol", { class: "import-sections" }, ...rows),
    numbersOffer,
  ];

  function book() {
    const made = structuredClone(found);
    const byId = new Map(made.sections.map((s) => [s.id, s]));
    const leftOut = new Set();
    for (const [section, select] of kinds) {
      const own = byId.get(section.id);
      if (!own) continue;
      if (select.value === kLeaveOut) leftOut.add(own);
      else if (select.value !== own.kind) changeKind(made, own, select.value);
    }
    made.sections = made.sections.filter((s) => !leftOut.has(s));
    // The numbers the reading gave count the sections now made other kinds or left out.
    numberChapters(made);
    if (numbersOffer && dropNumbers.checked) {
      for (const section of numberOnlyChapters(made.sections)) section.title = "";
    }
    made.metadata.title = title.value.trim() || fallbackTitle;
    made.metadata.authorName = author.value.trim();
    // The print names the book and its author once, from the page's own lines when they hold them:
    // a name put right here is put right on the manuscript's title page too, not printed beside it.
    for (const section of made.sections.filter((s) => s.role === "title_page")) {
      renameOnPage(section, meta.title, made.metadata.title);
      renameOnPage(section, meta.authorName, made.metadata.authorName);
    }
    const text = description.value.trim();
    if (text) made.metadata.description = text;
    else delete made.metadata.description;
    return made;
  }
  return { parts, book };
}
