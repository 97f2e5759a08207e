// Import a manuscript into the open book: choose a file (Word, OpenDocument, EPUB, RTF, Markdown,
// text, a Scrivener project's .scrivx, or the book.json of a book folder) or paste text, see what
// was found (chapters, front and back matter, pictures, warnings), and add it to the end of the
// book in one step, or drop it. The book is saved first, because an import is prepared against
// the book as it is on disk.
import { el, statusLine } from "../../ui/panel-kit.js";
import { appendedToBook } from "./import-merge.js";
import { reimportSection } from "./reimport-section.js";
import { counted } from "../../ui/counted.js";

export const title = "Import";

const kFormats = { docx: "docx", odt: "odt", epub: "epub", rtf: "rtf", md: "md", markdown: "md", txt: "txt", scrivx: "scriv" };

// What the file dialog offers, and what a chosen file means: a manuscript file by its extension, a
// Scrivener project by its binder (.scrivx), and a book folder by its book.json or manifest.json.
export const kManuscriptFilter = { name: "Manuscripts", extensions: [...Object.keys(kFormats), "json"] };
export const kManuscriptKinds =
  "Word (.docx), OpenDocument (.odt), EPUB (.epub), RTF (.rtf), Markdown (.md), text (.txt), a Scrivener project (.scrivx) or a book folder (its book.json)";

export function manuscriptSource(path) {
  const slash = path.lastIndexOf("/");
  const name = path.slice(slash + 1);
  if (name === "book.json" || name === "manifest.json") return { sourcePath: path.slice(0, Math.max(slash, 1)), format: "portable" };
  const dot = name.lastIndexOf(".");
  const format = dot < 0 ? undefined : kFormats[name.slice(dot + 1).toLowerCase()];
  return format ? { sourcePath: path, format } : undefined;
}

// What a manuscript's extension promises, for the sentence that says the file does not keep it.
const kFileKinds = { docx: "a Word document", odt: "an OpenDocument text", epub: "an EPUB", rtf: "an RTF document",
  md: "a Markdown file", markdown: "a Markdown file", txt: "a text file", scrivx: "a Scrivener project" };
function kindOfFile(name) {
  const dot = name.lastIndexOf(".");
  return kFileKinds[dot < 0 ? "" : name.slice(dot + 1).toLowerCase()] ?? "the kind of file its name says";
}

// What an author can do about a damaged manuscript.
const kSaveAgain = "Save it again from the program that made it (or choose another copy of it), then import it.";

// The back end answers import failures with codes ("IMPORT_CANNOT_READ:novel.docx"); the author reads
// them in words. Other answers are sentences already and pass unchanged.
const kImportErrors = {
  IMPORT_UNSUPPORTED: (f) => `Sorvel cannot import ${f || "that"} as the kind of file its name says.`,
  IMPORT_CANNOT_READ: (f) => `${f || "The manuscript"} could not be found or opened. Check that it is still where you chose it, then choose it again.`,
  IMPORT_NOT_THIS_FORMAT: (f) => `${f || "The manuscript"} is damaged or is not ${kindOfFile(f)}. ${kSaveAgain}`,
  IMPORT_UNREADABLE_CONTENT: (f) => `The text of ${f || "the manuscript"} could not be read.`,
  IMPORT_FAILED: (f) => `${f || "The manuscript"} could not be imported.`,
  IMPORT_SOURCE_CHANGED: () => "The manuscript changed while it was being read. Choose it again.",
  PORTABLE_BRANCH_SOURCE: () => "That folder belongs to an experimental branch. Open the branch instead.",
  NOT_A_PORTABLE_BUNDLE: () => "That folder holds no book (no book.json or manifest.json).",
  PORTABLE_UNREADABLE: (f) => `${f || "The book file"} in that folder could not be read.`,
  PORTABLE_DAMAGED: (f) => `${f || "The book file"} in that folder is damaged.`,
  SCRIVENER_NOT_A_PROJECT: () => "That is not a Scrivener project: choose its .scrivx file.",
  SCRIVENER_FOLDER_UNREADABLE: () => "The Scrivener project's folder could not be read.",
  SCRIVENER_NO_BINDER: () => "No .scrivx file was found in that folder.",
  SCRIVENER_BINDER_UNREADABLE: () => "The Scrivener project's .scrivx file could not be read.",
  SCRIVENER_BINDER_DAMAGED: () => "The Scrivener project's .scrivx file is damaged.",
  SCRIVENER_BINDER_EMPTY: () => "The Scrivener project lists no documents.",
  SCRIVENER_NO_DRAFT: () => "The Scrivener project has no Draft (or Manuscript) folder.",
  SCRIVENER_DRAFT_EMPTY: () => "The Scrivener project's Draft folder holds no text documents.",
};

export function importErrorWords(error) {
  const text = typeof error === "string" ? error : error?.message ?? String(error);
  const match = /^([A-Z_]+)(?::(.*))?$/.exec(text);
  const words = match && kImportErrors[match[1]];
  return words ? words(match[2] ?? "") : text;
}

// The notes a prepared import carries beyond its chapters, in words.
export function preparedNotes(answer) {
  const notes = [];
  if (answer.picturesDropped) notes.push(`${counted(answer.picturesDropped, "picture")} could not be brought in.`);
  if (answer.commentsDropped) notes.push(`${counted(answer.commentsDropped, "comment")} could not be kept.`);
  if ((answer.unreadable ?? []).length) notes.push(`These documents could not be read and come in empty: ${answer.unreadable.join(", ")}.`);
  if ((answer.leftBehind ?? []).length)
    notes.push(`Left in the Scrivener project (only the Draft is imported): ${answer.leftBehind.join(", ")} — ${counted(answer.leftBehindDocuments, "document")}.`);
  return notes;
}

function countNodes(section) {
  return (section.nodes ?? []).length;
}

function sectionLine(section) {
  const kinds = { chapter: "Chapter", front_matter: "Front matter", back_matter: "Back matter", Part: "Part", part: "Part" };
  const name = section.title || "(untitled)";
  const blocks = countNodes(section);
  return `${kinds[section.kind] ?? section.kind}: ${name}${blocks ? ` — ${blocks} block${blocks === 1 ? "" : "s"}` : ""}`;
}

const plural = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

// What a prepared manuscript holds, in words: a line of counts (chapters, parts, front and back
// matter, pictures, comments), the sections in order, and the warnings.
// What the review counts in a book: "62 chapters · 3 front matter · 1 picture · 0 comments."
export function reviewFacts(book, comments = []) {
  const all = [];
  const walk = (sections) => { for (const s of sections) { all.push(s); if (s.sections) walk(s.sections); } };
  walk(book.sections);
  const count = (...kinds) => all.filter((s) => kinds.includes(s.kind)).length;
  const facts = [plural(count("chapter"), "chapter"), count("Part", "part") ? plural(count("Part", "part"), "part") : "",
    count("front_matter") ? `${count("front_matter")} front matter` : "", count("back_matter") ? `${count("back_matter")} back matter` : "",
    plural(book.assets.length, "picture"), plural(comments.length, "comment")].filter(Boolean);
  return `${facts.join(" · ")}.`;
}

export function reviewParts(answer, heading = null) {
  const book = answer.book;
  const warnings = preparedNotes(answer);
  return [el("h3", {}, heading ?? (book.metadata.title ? `Found in “${book.metadata.title}”` : "Found in the pasted text")),
    el("p", { class: "review-facts" }, reviewFacts(book, answer.comments ?? [])),
    el("ol", { class: "import-sections" }, ...book.sections.map((s) => el("li", {}, sectionLine(s)))),
    warnings.length ? el("p", {}, `${plural(warnings.length, "warning")}:`) : el("p", { class: "hint" }, "No warnings."),
    ...warnings.map((w) => el("p", { class: "status warn" }, w))];
}

// After a commit: the manuscript's comments become the book's comment threads. Answers about how
// many were carried over (a thread the comments file refuses is left out silently); a failure
// leaves the imported book as it is.
export async function carryComments(invoke, projectPath, comments) {
  if (!comments.length) return 0;
  const file = await invoke("comment_threads_import", { projectPath, comments }).catch(() => null);
  return file ? Math.min(comments.length, file.threads.length) : 0;
}

export async function mount(container, context) {
  const { invoke } = context;
  const sorvel = window.__SORVEL__;
  const { line, say, step } = statusLine();
  let prepared = null;

  const split = el("select", { id: "import-split", "aria-label": "Where chapters begin" },
    el("option", { value: "" }, "Find chapters automatically"),
    el("option", { value: "heading1" }, "At first-level headings"),
    el("option", { value: "heading2" }, "At second-level headings"),
    el("option", { value: "never" }, "Keep it as one chapter"));
  const pasted = el("textarea", { id: "import-paste", rows: "6", cols: "60", "aria-label": "Pasted manuscript",
    placeholder: "Or paste the text of your manuscript here" });
  const review = el("section", { class: "import-review", "aria-live": "polite", hidden: true });
  const commit = el("button", { type: "button", disabled: true, onclick: () => addToBook() }, "Add to this book");
  const drop = el("button", { type: "button", disabled: true, onclick: () => discard() }, "Discard");

  async function discard() {
    if (prepared) await invoke("discard_manuscript_import", { preparationIds: [prepared.preparationId] }).catch(() => {});
    prepared = null;
    review.hidden = true;
    commit.disabled = drop.disabled = true;
  }

  function show(answer) {
    prepared = answer;
    const book = answer.book;
    review.replaceChildren(...reviewParts(answer));
    review.hidden = false;
    commit.disabled = drop.disabled = book.sections.length === 0;
    if (!book.sections.length) say("Nothing to import was found.", "bad");
    else commit.focus();
    // For whoever drives the window: the review is shown and takes keys.
    document.body.dataset.importReviewed = String(Number(document.body.dataset.importReviewed || 0) + 1);
  }

  async function prepare(run) {
    await discard();
    const saved = await step("Saving the book first…", () => context.save());
    if (!saved) return say("The book could not be saved, so nothing was imported.", "bad");
    const unlisten = await sorvel?.listen?.("import-progress", (event) => {
      const { stage, done, total } = event.payload ?? {};
      say(`Reading the manuscript: ${stage} (${done + 1} of ${total})…`, "info");
    }).catch(() => null);
    try {
      const answer = await step("Reading the manuscript…", () => run().catch((error) => {
        throw importErrorWords(error);
      }));
      if (answer) show(answer);
    } finally {
      if (typeof unlisten === "function") unlisten();
    }
  }

  async function chooseFile() {
    const path = await invoke("plugin:dialog|open", { options: { title: "Choose a manuscript",
      filters: [kManuscriptFilter] } }).catch(() => null);
    if (!path) return;
    const source = manuscriptSource(path);
    if (!source) return say(`Sorvel reads ${kManuscriptKinds}.`, "bad");
    await prepare(() => invoke("prepare_manuscript_import", { ...source, projectPath: context.projectPath,
      chapterSplit: split.value || null, verifySource: source.format === "docx" }));
  }

  async function usePasted() {
    if (!pasted.value.trim()) return say("Paste some text first.", "bad");
    await prepare(() => invoke("prepare_pasted_manuscript", { text: pasted.value, projectPath: context.projectPath,
      chapterSplit: split.value || null }));
  }

  async function addToBook() {
    if (!prepared) return;
    const book = context.book;
    const merged = appendedToBook(book, prepared.book);
    const preparedComments = prepared.comments ?? [];
    // From the take-in on, nothing the room still shows is saved over the book it fills.
    const taken = await context.readAnew(async () => {
      const done = await step("Adding the manuscript to the book…", () =>
        invoke("commit_manuscript_import", { projectPath: context.projectPath,
          preparationIds: [prepared.preparationId], book: merged }));
      prepared = null;
      commit.disabled = drop.disabled = true;
      if (done === undefined) return undefined;
      return { done, comments: await carryComments(invoke, context.projectPath, preparedComments) };
    });
    if (taken === undefined) return;
    const { done, comments } = taken;
    context.status(`Imported ${counted(done.sections.length - book.sections.length, "section")}${comments ? ` and ${counted(comments, "comment")}` : ""}.`);
  }

  container.append(el("h2", {}, "Import a manuscript"),
    el("p", { class: "hint" }, "Chapters are added after the last section of this book. Nothing changes until you add them."),
    el("label", { for: "import-split" }, "Chapters: "), split,
    el("p", {}, el("button", { type: "button", onclick: () => chooseFile() }, "Choose a file…")),
    pasted,
    el("p", {}, el("button", { type: "button", onclick: () => usePasted() }, "Read the pasted text")),
    review, el("p", {}, commit, " ", drop), line,
    reimportSection(context));
  pasted.focus();
}
