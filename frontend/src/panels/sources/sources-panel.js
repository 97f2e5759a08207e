// Sources and citations: the book's bibliography sources (added by hand or imported from BibTeX,
// RIS or CSL-JSON), citing one at the cursor with the citation shown in the book's style as the
// author types its page, attached documents, the book's citation style, the claims of fact marked
// in the text with the sources that back them, and the checks of the apparatus against the book.
// Everything is kept in the book's apparatus file.
import { claimsView } from "./claims-view.js";
import { el, statusLine } from "../../ui/panel-kit.js";
import { askYesNo } from "../../ui/ask.js";
import { refusalWords } from "../../ui/refusal-words.js";
import { citationIds } from "../../room/marks/citation_marks.js";

export const title = "Sources";

const styles = [
  ["chicago-note", "Chicago (notes)"], ["chicago-author-date", "Chicago (author-date)"], ["apa", "APA"],
  ["mla", "MLA"], ["harvard", "Harvard"], ["vancouver", "Vancouver"],
];
const kinds = [
  ["book", "Book"], ["chapter", "Chapter"], ["article-journal", "Journal article"], ["article-newspaper", "Newspaper article"],
  ["article-magazine", "Magazine article"], ["webpage", "Web page"], ["thesis", "Thesis"], ["report", "Report"],
  ["manuscript", "Manuscript"], ["interview", "Interview"], ["motion-picture", "Film"],
  ["personal-communication", "Personal communication"], ["other", "Other"],
];

function names(list) {
  return (list ?? []).map((c) => c.literal ?? [c.given, c.family].filter(Boolean).join(" ")).join(", ");
}

// "Family, Given" or "Given Family" per line; a line in braces is a body's whole name.
function contributors(text) {
  return text.split("\n").map((line) => line.trim()).filter(Boolean).map((line) => {
    if (line.startsWith("{") && line.endsWith("}")) return { literal: line.slice(1, -1).trim() };
    const comma = line.indexOf(",");
    if (comma >= 0) return { family: line.slice(0, comma).trim(), given: line.slice(comma + 1).trim() || undefined };
    const space = line.lastIndexOf(" ");
    return space < 0 ? { family: line } : { family: line.slice(space + 1), given: line.slice(0, space) };
  });
}

// The first place of the text that carries the citation or index mark `id`, as the room selects
// it (a run of a block's runs, or of a footnote's content); null when the text has none.
function placeInText(book, id) {
  const walk = (sections) => {
    for (const section of sections || []) {
      const inner = section.kind === "Volume" ? walk(section.sections) : null;
      if (inner) return inner;
      for (const node of section.nodes || []) {
        const runs = Array.isArray(node.runs) ? node.runs : Array.isArray(node.content) ? node.content : null;
        const at = runs ? runs.findIndex((r) => r.citationRef === id || r.indexRef === id) : -1;
        if (at >= 0) return { sectionId: section.id, nodeId: node.id, runIndex: at, charOffset: 0, length: runs[at].text.length };
      }
    }
    return null;
  };
  return walk(book?.sections);
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  let apparatus = null;

  const save = async (working) => {
    const saved = await step(working, () => invoke("apparatus_save", { projectPath, apparatus }));
    if (saved) apparatus = saved;
    // The citations print makes notes of, which the room numbers the book's notes among, as they
    // now stand (a source removed takes its citations' notes with it).
    if (saved !== undefined) context.room?.takeNotedCitations?.(apparatus);
    return saved !== undefined;
  };

  // ---- the style ----
  const style = el("select", { id: "citation-style", "aria-label": "Citation style" },
    ...styles.map(([value, label]) => el("option", { value }, label)));
  style.addEventListener("change", async () => {
    // A room whose book takes no edits turns the style down (its citations could not be set anew)
    // before the apparatus is saved.
    if (context.room?.refusesEdit?.()) { style.value = apparatus.style; return; }
    apparatus.style = style.value;
    if (!(await save("Saving the citation style…"))) return;
    await restyleText();
    say(`Citations now follow ${style.selectedOptions[0].textContent}.`, "ok");
  });
  // The citations in the text shown as the new style sets them: marks under notes, else each one's
  // in-text citation as the book will print it.
  async function restyleText() {
    if (!context.room?.restyleCitations) return;
    context.currentSection?.();  // the open chapter's latest text is in the book
    const texts = new Map();
    for (const id of citationIds(context.book.sections)) {
      if (apparatus.style === "chicago-note") texts.set(id, null);
      else {
        const text = await invoke("apparatus_preview_citation", { projectPath, citationId: id }).catch(() => undefined);
        if (typeof text === "string") texts.set(id, text);
      }
    }
    context.room.restyleCitations((id) => texts.get(id));
    context.room.takeNotedCitations?.(apparatus);
    // For whoever drives the window: the citations shown anew.
    document.body.dataset.restyled = String(Number(document.body.dataset.restyled || 0) + 1);
  }

  // ---- the list of sources ----
  const list = el("ul", { class: "source-list", "aria-label": "Sources" });
  const drawList = async () => {
    const checks = apparatus.sources.some((s) => s.attachment)
      ? await invoke("source_check_attachments", { projectPath,
          named: apparatus.sources.filter((s) => s.attachment).map((s) => [s.id, s.attachment]) }).catch(() => [])
      : [];
    const attached = new Map(checks.map((c) => [c.sourceId, c]));
    list.replaceChildren(...apparatus.sources.map((s, index) => {
      const check = attached.get(s.id);
      return el("li", {},
        el("span", { class: "source-text" },
          `${names(s.authors) || names(s.editors) || "—"}${s.issuedYear ? ` (${s.issuedYear})` : ""}. ${s.title || s.citekey || "Untitled"}`),
        check ? el("span", { class: check.present ? "hint" : "status bad" },
          check.present ? ` · ${s.attachment}` : ` · ${s.attachment} is missing`) : null,
        el("button", { type: "button", onclick: () => cite(s) }, "Cite here"),
        el("button", { type: "button", onclick: () => attach(s) }, s.attachment ? "Replace document" : "Attach document"),
        s.attachment && check?.present ? el("button", { type: "button", onclick: () => openAttachment(s) }, "Open document") : null,
        el("button", { type: "button", id: `source-remove-${index + 1}`, "aria-label": `Remove “${s.title || s.citekey || "Untitled"}”`, onclick: () => removeSource(s) }, "Remove"));
    }));
    if (!apparatus.sources.length) list.append(el("li", { class: "hint" }, "No sources yet: add one by hand or import a bibliography."));
    claims.draw();
    // For whoever drives the window: the sources listed.
    document.body.dataset.sources = String(apparatus.sources.length);
  };
  const claims = claimsView({ context, apparatus: () => apparatus, save, say });

  // ---- citing, with the citation shown as it will print ----
  const citeBox = el("form", { class: "cite-form", hidden: true });
  const locator = el("input", { id: "cite-locator", "aria-label": "Page or place", placeholder: "Page, e.g. 12–14", autocomplete: "off" });
  const prefix = el("input", { "aria-label": "Before the citation", placeholder: "Before, e.g. see", autocomplete: "off" });
  const suffix = el("input", { "aria-label": "After the citation", placeholder: "After, e.g. emphasis added", autocomplete: "off" });
  const preview = el("p", { class: "citation-preview", "aria-live": "polite" });
  let citing = null;
  let previewTimer = 0;
  citeBox.append(el("h3", {}, "Cite"), locator, prefix, suffix, preview,
    el("button", { type: "submit" }, "Insert citation"),
    el("button", { type: "button", onclick: () => cancelCite() }, "Cancel"));

  async function showPreview() {
    if (!citing) return;
    Object.assign(citing, { locator: locator.value.trim() || undefined, prefix: prefix.value.trim() || undefined,
      suffix: suffix.value.trim() || undefined });
    if (!(await save("Updating the citation…"))) return;
    const text = await step("Formatting the citation…", () =>
      invoke("apparatus_preview_citation", { projectPath, citationId: citing.id }));
    if (text !== undefined) preview.textContent = text;
  }
  for (const input of [locator, prefix, suffix]) {
    input.addEventListener("input", () => { clearTimeout(previewTimer); previewTimer = setTimeout(showPreview, 350); });
  }

  async function cite(source) {
    if (context.room?.refusesEdit?.()) return;  // asked first: no record is saved for a citation the text cannot take
    citing = { id: crypto.randomUUID(), sourceId: source.id, suppressAuthor: false };
    apparatus.citations.push(citing);
    locator.value = prefix.value = suffix.value = "";
    citeBox.hidden = false;
    await showPreview();
    citing = apparatus.citations.find((c) => c.id === citing.id) ?? citing;
    locator.focus();
    // For whoever drives the window: the cite form is shown and takes the page.
    document.body.dataset.citeForm = String(Number(document.body.dataset.citeForm || 0) + 1);
  }
  async function cancelCite() {
    if (!citing) return;
    apparatus.citations = apparatus.citations.filter((c) => c.id !== citing.id);
    citing = null;
    citeBox.hidden = true;
    await save("Dropping the unused citation…");
  }
  citeBox.addEventListener("submit", async (event) => {
    event.preventDefault();
    clearTimeout(previewTimer);
    await showPreview();
    if (context.room?.refusesEdit?.()) return cancelCite();  // the room stopped taking edits meanwhile
    const record = { ...citing };
    citing = null;
    context.insertCitation(record.id, preview.textContent, { record, noteStyle: apparatus.style === "chicago-note" });
  });

  // ---- adding a source by hand ----
  const field = (label, attrs = {}) => el("label", {}, label, el("input", { id: `source-${attrs.name}`, autocomplete: "off", ...attrs }));
  const kind = el("select", { name: "kind", "aria-label": "Kind" }, ...kinds.map(([value, label]) => el("option", { value }, label)));
  const authors = el("textarea", { name: "authors", rows: 2, "aria-label": "Authors, one per line: Family, Given" });
  const addForm = el("form", { class: "source-add" },
    el("h3", {}, "Add a source"),
    el("label", {}, "Kind ", kind),
    field("Title ", { name: "title", required: true }),
    el("label", {}, "Authors (one per line: Family, Given) ", authors),
    field("Year ", { name: "year", inputmode: "numeric", pattern: "-?[0-9]{1,4}" }),
    field("Journal or book title ", { name: "containerTitle" }),
    field("Publisher ", { name: "publisher" }),
    field("Place ", { name: "place" }),
    field("Pages ", { name: "pages" }),
    field("Web address ", { name: "url", type: "url" }),
    field("Citation key ", { name: "citekey" }),
    el("button", { type: "submit" }, "Add source"));
  addForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const f = new FormData(addForm);
    const text = (key) => (f.get(key) || "").toString().trim() || undefined;
    const source = { id: crypto.randomUUID(), kind: kind.value, citekey: text("citekey") ?? "", title: text("title") ?? "",
      authors: contributors(authors.value), containerTitle: text("containerTitle"), publisher: text("publisher"),
      place: text("place"), pages: text("pages"), url: text("url") };
    if (text("year")) source.issuedYear = Number(text("year"));
    apparatus.sources.push(source);
    if (await save("Adding the source…")) {
      addForm.reset();
      await drawList();
      say(`Added “${source.title}”.`, "ok");
    }
  });

  // ---- importing a bibliography ----
  const pasted = el("textarea", { id: "bibliography-text", rows: 5, "aria-label": "BibTeX, RIS or CSL-JSON text" });
  const file = el("input", { type: "file", accept: ".bib,.ris,.json,.txt", "aria-label": "Bibliography file" });
  file.addEventListener("change", async () => { if (file.files[0]) pasted.value = await file.files[0].text(); });
  const importForm = el("form", { class: "source-import" }, el("h3", {}, "Import a bibliography"),
    el("p", { class: "hint" }, "Paste BibTeX, RIS or CSL-JSON, or choose a file. Entries whose citation key you already have are skipped."),
    pasted, file, el("button", { type: "submit" }, "Import"));
  importForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const result = await step("Reading the bibliography…", () =>
      invoke("apparatus_import_sources", { projectPath, text: pasted.value }));
    if (!result) return;
    apparatus.sources = result.sources;
    await drawList();
    const skipped = result.duplicates ? `, ${result.duplicates} already there` : "";
    const warned = result.warnings.length ? ` ${result.warnings.join(" ")}` : "";
    say(`Imported ${result.added} source${result.added === 1 ? "" : "s"}${skipped}.${warned}`, result.warnings.length ? "bad" : "ok");
    pasted.value = "";
  });

  // ---- attached documents ----
  async function attach(source) {
    const path = await invoke("plugin:dialog|open", { options: { title: "Attach a document", directory: false } }).catch(() => null);
    if (!path) return;
    const stored = await step("Copying the document into the book…", () =>
      invoke("source_attach_file", { projectPath, filePath: path }));
    if (stored === undefined) return;
    const previous = source.attachment;
    source.attachment = stored;
    if (!/\.pdf$/i.test(stored) || source.title) {
      // Only a PDF tells about itself, and only an empty title is filled in from it.
    } else {
      const facts = await invoke("source_read_pdf_metadata", { filePath: path }).catch(() => ({}));
      if (facts.title) source.title = facts.title;
      if (facts.doi && !source.doi) source.doi = facts.doi;
    }
    if (await save("Saving the source…")) {
      if (previous && previous !== stored) await invoke("source_detach_file", { projectPath, filename: previous }).catch(() => {});
      await drawList();
      say(`Attached “${stored}”.`, "ok");
    }
  }
  async function openAttachment(source) {
    const path = await step("Finding the document…", () =>
      invoke("source_attachment_path", { projectPath, filename: source.attachment }));
    if (path) await invoke("plugin:shell|open", { path }).catch((e) => say(refusalWords(e), "bad"));
  }
  async function removeSource(source) {
    const used = apparatus.citations.filter((c) => c.sourceId === source.id).length;
    const backs = apparatus.claims.filter((c) => c.sourceIds.includes(source.id)).length;
    const cited = used ? `is cited ${used} time${used === 1 ? "" : "s"}; those citations will print nothing` : "";
    const backing = backs ? `backs ${backs} claim${backs === 1 ? "" : "s"}` : "";
    const question = used || backs
      ? `“${source.title}” ${[cited, backing].filter(Boolean).join(" and ")}. Remove it?`
      : `Remove “${source.title}” from the sources?`;
    const sure = await invoke("plugin:dialog|message", { title: "Remove a source", message: question, kind: "warning",
      okLabel: "Remove", cancelLabel: "Keep it" }).catch(() => askYesNo({ title: "Remove a source", message: question, kind: "warning",
      okLabel: "Remove", cancelLabel: "Keep it" }));
    if (!sure) return;
    apparatus.sources = apparatus.sources.filter((s) => s !== source);
    if (await save("Removing the source…")) {
      if (source.attachment) await invoke("source_detach_file", { projectPath, filename: source.attachment }).catch(() => {});
      await drawList();
    }
  }

  // ---- checks ----
  const findings = el("ul", { class: "apparatus-findings", "aria-label": "Findings" });
  const checkButton = el("button", { type: "button", onclick: async () => {
    if (!(await context.save())) return say("Save the book first: the check reads it from disk.", "bad");
    const found = await step("Checking citations, sources and index marks…", () => invoke("apparatus_check", { projectPath }));
    if (!found) return;
    findings.replaceChildren(...found.map((f) => {
      const place = f.targetId ? placeInText(context.book, f.targetId) : null;
      return el("li", { class: f.severity === "error" ? "status bad" : "status info" },
        `${f.severity === "error" ? "Problem" : "Note"}: ${f.message}`,
        place && context.goToText ? el("button", { type: "button", class: "finding-go", title: "Show this place in the text",
          onclick: () => context.goToText(place) }, "Go to") : null);
    }));
    say(found.length ? `${found.length} finding${found.length === 1 ? "" : "s"}.` : "Everything is in order.", found.length ? "info" : "ok");
  } }, "Check citations and index");

  container.append(el("h2", {}, "Sources and citations"),
    el("label", {}, "Citation style ", style), line, list, citeBox, claims.element, addForm, importForm,
    el("h3", {}, "Checks"), checkButton, findings);

  apparatus = await step("Reading the sources…", () => invoke("apparatus_get", { projectPath }));
  if (!apparatus) return;
  style.value = apparatus.style;
  await drawList();
  style.focus();
}
