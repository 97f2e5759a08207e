// Export: the print PDF; the EPUB for each store with its preflight findings, its weight and a smaller copy;
// the manuscript files editors ask for (DOCX, HTML, Markdown, RTF, plain text); the audiobook
// package a narrator records the whole book from; review copies
// for a team of readers and their log; the release pack and a retailer's publishing package,
// each with its products' progress. Every export reads the saved book, so the book is saved first;
// each file is chosen in the save chooser, which starts in the book's exports folder.
import { audiobookPackage } from "./audiobook-package.js";
import { el, statusLine } from "../../ui/panel-kit.js";
import { fileName, placeWords, refusalWords } from "../../ui/refusal-words.js";

export const title = "Export";

const targets = [["kindle", "Kindle"], ["apple", "Apple Books"], ["kobo", "Kobo"], ["generic", "Other stores"]];
const manuscripts = [["export_docx", "Word (DOCX)", "docx"], ["export_html", "Web page (HTML)", "html"],
  ["export_markdown", "Markdown", "md"], ["export_rtf", "Rich text (RTF)", "rtf"], ["export_txt", "Plain text", "txt"]];
const releaseFormats = [["kindle_epub", "Kindle EPUB"], ["apple_epub", "Apple Books EPUB"], ["kobo_epub", "Kobo EPUB"],
  ["generic_epub", "EPUB"], ["print_pdf", "Print PDF"], ["large_print_pdf", "Large-print PDF"], ["arc_epub", "Review EPUB"]];
const retailers = [["kdp", "Amazon KDP"], ["d2d", "Draft2Digital"], ["ingramspark", "IngramSpark"]];
const parsed = (answer) => (typeof answer === "string" ? JSON.parse(answer) : answer);
const megabytes = (n) => `${(n / 1048576).toFixed(1)} MB`;

// The file name an export suggests: the book's title as the author wrote it, without the
// characters a file name cannot hold (the Book menu's print PDF suggests the same).
function exportFileName(title) {
  return String(title ?? "").replace(/[\\/:*?"<>|]/g, " ").trim() || "book";
}

// "Ann Reader <ann@example.org>" or "Ann Reader, ann@example.org", one reader a line.
export function parseTeam(text) {
  const readers = [], unread = [];
  for (const raw of String(text).split("\n")) {
    const line = raw.trim();
    if (!line) continue;
    const match = line.match(/^(.*?)\s*<([^<>\s]+@[^<>\s]+)>$/) ?? line.match(/^(.*?)\s*[,;]\s*(\S+@\S+)$/);
    if (match && match[1].trim()) readers.push({ name: match[1].trim(), email: match[2] });
    else unread.push(line);
  }
  return { readers, unread };
}

// The texts of a publishing package: a plain metadata sheet and a Markdown checklist.
export function publishingTexts(book, retailerName) {
  const m = book?.metadata ?? {};
  const line = (label, value) => (value ? `${label}: ${value}\n` : "");
  const sheet = `${line("Title", m.title)}${line("Subtitle", m.subtitle)}${line("Author", m.authorName)}` +
    `${line("Language", m.language)}${line("ISBN", m.isbn)}${line("Publisher", m.publisher)}${line("Description", m.description)}`;
  const checklist = `# Publishing checklist for ${retailerName}\n\n` +
    "- [ ] Upload the book files in this folder\n- [ ] Copy the metadata from metadata-sheet.txt\n" +
    "- [ ] Upload the cover\n- [ ] Set the price and territories\n- [ ] Order or download a proof and check it\n";
  return { sheet, checklist };
}

// A check box before its label, the pair kept together and apart from the next pair (run inline,
// a bare box would sit right after the previous label and read as its).
function checkbox(id, label, checked) {
  return el("label", { class: "export-check" }, el("input", { id, type: "checkbox", checked }), label);
}

// One product of a batch: where it went, or in words why it was not made.
export function outcomeWords(result) {
  return result.ok ? placeWords(result.pathOrError) : refusalWords(result.pathOrError, "not made");
}

// The author's words for a design the book lacks, before anything is typeset.
const kNoDesign = "This book has no design yet. Choose one first: the print PDF and the EPUB are set in it.";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const sorvel = window.__SORVEL__;
  const { line, say, step } = statusLine();
  const exportsFolder = `${projectPath}/exports`;
  const name = exportFileName(context.book?.metadata?.title);
  const saved = async () => {
    if (await context.save()) return true;
    say("The book could not be saved, so nothing was exported.", "bad");
    return false;
  };
  const designed = () => (context.book?.styleProfiles ?? []).length > 0;
  const chooseDesign = el("button", { type: "button", id: "export-choose-design", hidden: designed(),
    onclick: () => context.openPanel?.("Design") }, "Choose a design…");
  const needsDesign = () => {
    if (designed()) return false;
    say(kNoDesign, "bad");
    chooseDesign.hidden = false;
    chooseDesign.focus();
    return true;
  };
  const working = el("progress", { class: "export-working", hidden: true, "aria-label": "Exporting" });

  // The save chooser, starting in the book's exports folder with the file named after the book;
  // null when the author cancels.
  const choose = (title, ext, kind) => invoke("plugin:dialog|save", { options: { title, defaultPath: `${exportsFolder}/${name}.${ext}`,
    filters: [{ name: kind, extensions: [ext] }] } }).catch((e) => { say(refusalWords(e), "bad"); return null; });

  // One export with its progress shown; resolves to its answer, or undefined when refused.
  async function exporting(words, action, file) {
    working.hidden = false;
    try {
      return await step(words, action, file && `“${fileName(file)}” could not be written`);
    } finally {
      working.hidden = true;
    }
  }

  // A written file, with ways to open it and to show it in its folder.
  function fileRow(file, ...more) {
    const folder = file.slice(0, file.lastIndexOf("/")) || "/";
    const open = (target) => invoke("plugin:shell|open", { path: target })
      .catch((e) => say(refusalWords(e, `“${fileName(target)}” could not be opened`), "bad"));
    const shortName = file.startsWith(`${exportsFolder}/`) ? file.slice(exportsFolder.length + 1) : file;
    return el("li", {}, el("code", { title: file }, shortName), " ",
      el("button", { type: "button", onclick: () => open(file) }, "Open"), " ",
      el("button", { type: "button", onclick: () => open(folder) }, "Show in folder"), ...more);
  }

  // The print PDF.
  const pdfFiles = el("ul", { class: "export-files", "aria-live": "polite" });
  const pdfButton = el("button", { type: "button", id: "export-pdf" }, "Export the print PDF…");
  pdfButton.addEventListener("click", async () => {
    if (needsDesign() || !(await saved())) return;
    const outputPath = await choose("Export the print PDF", "pdf", "PDF");
    if (!outputPath) return;
    const written = await exporting("Typesetting the book for print…", () => invoke("export_pdf", { projectPath, outputPath }), outputPath);
    if (written === undefined) return;
    say(`Print PDF written: ${placeWords(outputPath)}.`, "ok");
    pdfFiles.replaceChildren(fileRow(outputPath));
    pdfFiles.querySelector("button")?.focus();
    document.body.dataset.exported = "pdf";  // for the window's tests
  });

  // EPUB per store, then its checks.
  const targetBoxes = targets.map(([id, label]) => checkbox(`export-target-${id}`, label, id === "generic"));
  const epubFiles = el("ul", { class: "export-files", "aria-live": "polite" });
  const findings = el("section", { class: "export-findings", "aria-live": "polite" });
  // Stores list a book by its cover: say so before the EPUB goes out without one.
  const coverHint = context.book?.metadata?.coverImageAssetId ? null
    : el("p", { class: "hint", id: "export-no-cover" }, "This book has no cover yet: the EPUB goes out without one. Choose one in Book details (Book menu).");
  const epubForm = el("form", { class: "export-epub" }, coverHint, el("fieldset", {}, el("legend", {}, "Stores"), ...targetBoxes),
    el("button", { type: "submit", id: "export-epub" }, "Export the EPUB…"));

  const storeName = (target) => targets.find(([id]) => id === target)?.[1] ?? target;
  // Where in the EPUB a finding sits, in words: the package's own files by what they hold,
  // a chapter or picture by its file name alone.
  function place(location) {
    const name = location.split("/").pop();
    if (/\.opf$/i.test(name)) return "in the book's details and reading order";
    if (/^(nav|toc)\.x?html?$/i.test(name) || /\.ncx$/i.test(name)) return "in the table of contents";
    if (/^container\.xml$/i.test(name) || name === "mimetype") return "in the EPUB's packaging";
    return `in ${name}`;
  }

  function showFindings(file, target, report) {
    const fileName = file.split("/").pop();
    findings.replaceChildren(el("h4", {}, report.ok ? `${fileName} is ready for ${storeName(target)}.`
      : `${storeName(target)} would not accept ${fileName}.`),
      report.findings.length === 0 ? el("p", {}, "No problems found.")
        : el("ul", {}, ...report.findings.map((f) =>
          el("li", { class: f.severity }, `${f.severity === "error" ? "Error" : "Warning"}: ${f.message}${f.location ? ` (${place(f.location)})` : ""}`))));
  }

  async function weigh(file, row) {
    const report = parsed(await step("Weighing the EPUB…", () => invoke("epub_weight_report", { path: file })) ?? "null");
    if (!report) return;
    const heavy = report.entries.slice(0, 5).map((e) => `${e.path} ${megabytes(e.bytes)}${e.plan !== "leave" ? ` (${e.plan})` : ""}`);
    row.querySelector(".export-weight").textContent = `${megabytes(report.totalBytes)}. Largest: ${heavy.join("; ")}.` +
      (report.canShrink ? ` Unused pictures ${megabytes(report.unreferencedImageBytes)}, large pictures ${megabytes(report.oversizedImageBytes)}.` : " Nothing to gain by shrinking.");
  }

  async function shrink(file, row) {
    const result = parsed(await step("Making the EPUB smaller…", () => invoke("shrink_epub_file", { path: file })) ?? "null");
    if (!result) return;
    row.querySelector(".export-weight").textContent = result.images.length === 0
      ? "Already as small as it can safely be; the file was left as it was."
      : `${megabytes(result.wasBytes)} → ${megabytes(result.nowBytes)}; ${result.images.length === 1 ? "one picture" : `${result.images.length} pictures`} dropped, scaled or re-encoded.`;
  }

  epubForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const chosen = targets.filter(([id]) => document.getElementById(`export-target-${id}`).checked).map(([id]) => id);
    if (chosen.length === 0) { say("Choose at least one store.", "bad"); return; }
    if (needsDesign() || !(await saved())) return;
    const outputPath = await choose("Export the EPUB", "epub", "EPUB");
    if (!outputPath) return;
    const written = parsed(await exporting("Exporting the EPUB…", () =>
      invoke("export_epub", { projectPath, outputPath, targets: chosen }), outputPath) ?? "null");
    if (!written) return;
    say(written.length === 1 ? "The EPUB is written." : `${written.length} EPUB files are written, one for each store.`, "ok");
    epubFiles.replaceChildren(...written.map((file, i) => {
      const target = chosen.length === 1 ? chosen[0] : chosen[i] ?? "generic";
      const row = fileRow(file, " ",
        el("button", { type: "button", onclick: async () => {
          const report = await step(`Checking the EPUB for ${storeName(target)}…`, () => invoke("preflight_epub", { epubPath: file, target }));
          if (report !== undefined) showFindings(file, target, parsed(report));
          document.body.dataset.exportChecked = target;  // for the window's tests
        } }, "Check"), " ",
        el("button", { type: "button", onclick: () => weigh(file, row) }, "Weigh"), " ",
        el("button", { type: "button", onclick: () => shrink(file, row) }, "Make smaller"),
        el("p", { class: "export-weight" }));
      return row;
    }));
    epubFiles.querySelector("button")?.focus();
    document.body.dataset.exported = "epub";
  });

  // Manuscript files.
  const kind = el("select", { id: "export-manuscript-kind", "aria-label": "Manuscript format" },
    ...manuscripts.map(([command, label]) => el("option", { value: command }, label)));
  const manuscriptFiles = el("ul", { class: "export-files", role: "status" });
  const manuscriptForm = el("form", { class: "export-manuscript" }, el("label", {}, "Format ", kind),
    el("button", { type: "submit" }, "Export the manuscript…"));
  manuscriptForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await saved())) return;
    const [command, label, ext] = manuscripts.find(([c]) => c === kind.value);
    const outputPath = await choose(`Export ${label}`, ext, label);
    if (!outputPath) return;
    const written = await exporting(`Exporting ${label}…`, () => invoke(command, { projectPath, outputPath }), outputPath);
    if (written === undefined) return;
    say(`${label} written: ${placeWords(outputPath)}.`, "ok");
    manuscriptFiles.replaceChildren(fileRow(outputPath));
    document.body.dataset.exported = ext;
  });

  // Release pack.
  const presetName = el("input", { id: "export-pack-name", "aria-label": "Release pack name", value: "Launch" });
  const formatBoxes = releaseFormats.map(([id, label]) => checkbox(`export-pack-${id}`, label, id.endsWith("_epub") && id !== "arc_epub"));
  const packProgress = el("p", { class: "export-progress", role: "status", "aria-live": "polite" });
  const packResults = el("ul", { class: "export-pack-results" });
  const packForm = el("form", { class: "export-pack" }, el("label", {}, "Name ", presetName),
    el("fieldset", {}, el("legend", {}, "Products"), ...formatBoxes), el("button", { type: "submit" }, "Make the release pack"));
  packForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const formats = releaseFormats.filter(([id]) => document.getElementById(`export-pack-${id}`).checked).map(([id]) => id);
    if (formats.length === 0) { say("Choose at least one product.", "bad"); return; }
    if (!(await saved())) return;
    const names = Object.fromEntries(releaseFormats);
    const unlisten = await sorvel?.listen?.("export-progress", (e) => {
      const { artifact, index, total, ok } = e.payload ?? {};
      packProgress.textContent = `${index + 1} of ${total} done: ${names[artifact] ?? artifact} ${ok ? "written" : "failed"}.`;
    }).catch(() => null);
    try {
      const results = parsed(await step("Making the release pack (each product in turn)…", () =>
        invoke("export_release_pack", { projectPath, preset: { name: presetName.value, formats } })) ?? "null");
      if (!results) return;
      packResults.replaceChildren(...results.map((r) =>
        el("li", { class: r.ok ? "ok" : "bad" }, `${names[r.artifact] ?? r.artifact}: ${outcomeWords(r)}`)));
      say(`Release pack made: ${results.filter((r) => r.ok).length} of ${results.length} products written.`, "ok");
    } finally {
      if (typeof unlisten === "function") unlisten();
    }
  });

  // Review copies: one stamped EPUB per reader, and the log of those sent.
  const team = el("textarea", { id: "export-review-team", rows: "3", "aria-label": "Readers, one a line: Name <e-mail>" });
  const reviewLabel = el("input", { id: "export-review-label", "aria-label": "Press label (optional)" });
  const reviewResults = el("ul", { class: "export-review-results", "aria-live": "polite" });
  const reviewLog = el("ul", { class: "export-review-log", "aria-live": "polite" });
  const reviewForm = el("form", { class: "export-review" },
    el("label", {}, "Readers, one a line: Name <e-mail> ", team), el("label", {}, "Press label (optional) ", reviewLabel),
    el("button", { type: "submit" }, "Export review copies"));
  reviewForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const { readers, unread } = parseTeam(team.value);
    if (unread.length) { say(`This line has no name and e-mail address: ${unread[0]}`, "bad"); return; }
    if (readers.length === 0) { say("Add at least one reader: a name and an e-mail address.", "bad"); return; }
    if (!(await saved())) return;
    const args = { projectPath, recipients: readers };
    if (reviewLabel.value.trim()) args.pressLabel = reviewLabel.value.trim();
    const results = parsed(await step(`Exporting ${readers.length} review cop${readers.length === 1 ? "y" : "ies"}…`, () =>
      invoke("arc_batch_export", args)) ?? "null");
    if (!results) return;
    reviewResults.replaceChildren(...results.map((r) =>
      el("li", { class: r.ok ? "ok" : "bad" }, `${r.name} <${r.email}>: ${outcomeWords(r)}`)));
    say(`${results.filter((r) => r.ok).length} of ${results.length} review copies written.`, "ok");
    document.body.dataset.reviewCopies = String(results.filter((r) => r.ok).length);  // for the window's tests
  });
  const logButton = el("button", { type: "button", onclick: async () => {
    const entries = parsed(await step("Reading the review-copy log…", () => invoke("arc_log_list", { projectPath })) ?? "null");
    if (!entries) return;
    reviewLog.replaceChildren(...(entries.length === 0 ? [el("li", {}, "No review copies sent yet.")]
      : entries.map((e) => el("li", {}, `${e.exportedAt}: ${e.name} <${e.email}>, ${e.file}`))));
    document.body.dataset.reviewLog = String(entries.length);  // for the window's tests
  } }, "Show the log");

  // A retailer's publishing package: its formats, the metadata sheet and the checklist.
  const retailer = el("select", { id: "export-publish-retailer", "aria-label": "Retailer" },
    ...retailers.map(([id, label]) => el("option", { value: id }, label)));
  const publishLabel = el("input", { id: "export-publish-label", "aria-label": "Press label (optional)" });
  const publishProgress = el("p", { class: "export-progress", role: "status", "aria-live": "polite" });
  const publishResults = el("ul", { class: "export-publish-results" });
  const publishForm = el("form", { class: "export-publish" }, el("label", {}, "Retailer ", retailer),
    el("label", {}, "Press label (optional) ", publishLabel), el("button", { type: "submit" }, "Make the publishing package"));
  publishForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await saved())) return;
    const retailerName = retailers.find(([id]) => id === retailer.value)[1];
    const { sheet, checklist } = publishingTexts(context.book, retailerName);
    const names = { ...Object.fromEntries(releaseFormats), metadata_sheet: "Metadata sheet", checklist: "Checklist" };
    const unlisten = await sorvel?.listen?.("export-progress", (e) => {
      const { artifact, index, total, ok } = e.payload ?? {};
      publishProgress.textContent = `${index + 1} of ${total} done: ${names[artifact] ?? artifact} ${ok ? "written" : "failed"}.`;
    }).catch(() => null);
    try {
      const args = { projectPath, retailer: retailer.value, sheetText: sheet, checklistText: checklist };
      if (publishLabel.value.trim()) args.pressLabel = publishLabel.value.trim();
      const result = parsed(await step(`Making the ${retailerName} package…`, () => invoke("publish_package", args)) ?? "null");
      if (!result) return;
      publishResults.replaceChildren(...result.artifacts.map((r) =>
        el("li", { class: r.ok ? "ok" : "bad" }, `${names[r.artifact] ?? r.artifact}: ${outcomeWords(r)}`)));
      say(`Publishing package made in ${placeWords(result.folder)}.`, "ok");
      document.body.dataset.published = retailer.value;  // for the window's tests
    } finally {
      if (typeof unlisten === "function") unlisten();
    }
  });

  container.append(el("h2", {}, "Export"), line, working, chooseDesign,
    el("p", { class: "hint" }, "Files are saved in the book's exports folder unless you choose another."),
    el("h3", {}, "Print"), pdfButton, pdfFiles,
    el("h3", {}, "E-book"), epubForm, epubFiles, findings,
    el("h3", {}, "Manuscript"), manuscriptForm, manuscriptFiles,
    el("h3", {}, "Audiobook"), audiobookPackage({ invoke, projectPath, save: context.save, id: "export-audiobook" }),
    el("h3", {}, "Review copies"), reviewForm, logButton, reviewResults, reviewLog,
    el("h3", {}, "Release pack"), packForm, packProgress, packResults,
    el("h3", {}, "Publishing package"), publishForm, publishProgress, publishResults);
  document.body.dataset.exportCoverSaid = coverHint?.textContent ?? "";  // for the window's tests
  (designed() ? pdfButton : chooseDesign).focus();
  if (!designed()) say(kNoDesign, "info");
  document.body.dataset.exported = "";
}
