// Export: the EPUB for each store with its preflight findings, its weight and a smaller copy;
// the manuscript files editors ask for (DOCX, HTML, Markdown, RTF, plain text); and the release
// pack with each product's progress. Every export reads the saved book, so the book is saved first.
import { el, statusLine } from "./panel-kit.js";

export const title = "Export";

const targets = [["kindle", "Kindle"], ["apple", "Apple Books"], ["kobo", "Kobo"], ["generic", "Other stores"]];
const manuscripts = [["export_docx", "Word (DOCX)", "docx"], ["export_html", "Web page (HTML)", "html"],
  ["export_markdown", "Markdown", "md"], ["export_rtf", "Rich text (RTF)", "rtf"], ["export_txt", "Plain text", "txt"]];
const releaseFormats = [["kindle_epub", "Kindle EPUB"], ["apple_epub", "Apple Books EPUB"], ["kobo_epub", "Kobo EPUB"],
  ["generic_epub", "EPUB"], ["print_pdf", "Print PDF"], ["large_print_pdf", "Large-print PDF"], ["arc_epub", "Review EPUB"]];
const parsed = (answer) => (typeof answer === "string" ? JSON.parse(answer) : answer);
const megabytes = (n) => `${(n / 1048576).toFixed(1)} MB`;

function slug(text) {
  const s = String(text ?? "").toLowerCase().replace(/[^\p{L}\p{N}]+/gu, "-").replace(/^-+|-+$/g, "");
  return s || "book";
}

function checkbox(id, label, checked) {
  return el("label", {}, el("input", { id, type: "checkbox", checked }), ` ${label}`);
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const sorvel = window.__SORVEL__;
  const { line, say, step } = statusLine();
  const stem = `${projectPath}/exports/${slug(context.book?.metadata?.title)}`;
  const saved = async () => {
    if (await context.save()) return true;
    say("The book could not be saved, so nothing was exported.", "bad");
    return false;
  };

  // EPUB per store, then its checks.
  const epubPath = el("input", { id: "export-epub-path", "aria-label": "EPUB file", value: `${stem}.epub` });
  const targetBoxes = targets.map(([id, label]) => checkbox(`export-target-${id}`, label, id === "generic"));
  const epubFiles = el("ul", { class: "export-files", "aria-live": "polite" });
  const findings = el("section", { class: "export-findings", "aria-live": "polite" });
  const epubForm = el("form", { class: "export-epub" }, el("fieldset", {}, el("legend", {}, "Stores"), ...targetBoxes),
    el("label", {}, "EPUB file ", epubPath), el("button", { type: "submit" }, "Export the EPUB"));

  function showFindings(file, target, report) {
    findings.replaceChildren(el("h4", {}, `${file}: ${report.ok ? "ready for" : "refused by"} ${target}`),
      report.findings.length === 0 ? el("p", {}, "No problems found.")
        : el("ul", {}, ...report.findings.map((f) =>
          el("li", { class: f.severity }, `${f.severity === "error" ? "Error" : "Warning"}: ${f.message}${f.location ? ` (${f.location})` : ""}`))));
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
      : `${megabytes(result.wasBytes)} → ${megabytes(result.nowBytes)}; ${result.images.length} picture(s) dropped, scaled or re-encoded.`;
  }

  epubForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const chosen = targets.filter(([id]) => document.getElementById(`export-target-${id}`).checked).map(([id]) => id);
    if (chosen.length === 0) { say("Choose at least one store.", "bad"); return; }
    if (!(await saved())) return;
    const written = parsed(await step("Exporting the EPUB…", () =>
      invoke("export_epub", { projectPath, outputPath: epubPath.value, targets: chosen })) ?? "null");
    if (!written) return;
    say(`${written.length} EPUB file(s) written.`, "ok");
    epubFiles.replaceChildren(...written.map((file, i) => {
      const target = chosen.length === 1 ? chosen[0] : chosen[i] ?? "generic";
      const row = el("li", {}, el("code", {}, file), " ",
        el("button", { type: "button", onclick: async () => {
          const report = await step(`Checking the EPUB for ${target}…`, () => invoke("preflight_epub", { epubPath: file, target }));
          if (report !== undefined) showFindings(file, target, parsed(report));
        } }, "Check"), " ",
        el("button", { type: "button", onclick: () => weigh(file, row) }, "Weigh"), " ",
        el("button", { type: "button", onclick: () => shrink(file, row) }, "Make smaller"),
        el("p", { class: "export-weight" }));
      return row;
    }));
    document.body.dataset.exported = "epub";
  });

  // Manuscript files.
  const kind = el("select", { id: "export-manuscript-kind", "aria-label": "Manuscript format" },
    ...manuscripts.map(([command, label]) => el("option", { value: command }, label)));
  const manuscriptPath = el("input", { id: "export-manuscript-path", "aria-label": "Manuscript file", value: `${stem}.docx` });
  const manuscriptResult = el("p", { class: "export-result", role: "status" });
  kind.addEventListener("change", () => {
    const ext = manuscripts.find(([command]) => command === kind.value)[2];
    manuscriptPath.value = manuscriptPath.value.replace(/\.[^./]*$/, `.${ext}`);
  });
  const manuscriptForm = el("form", { class: "export-manuscript" }, el("label", {}, "Format ", kind),
    el("label", {}, "File ", manuscriptPath), el("button", { type: "submit" }, "Export the manuscript"));
  manuscriptForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await saved())) return;
    const label = manuscripts.find(([command]) => command === kind.value)[1];
    const written = await step(`Exporting ${label}…`, () => invoke(kind.value, { projectPath, outputPath: manuscriptPath.value }));
    if (written === undefined) return;
    manuscriptResult.textContent = `${label} written: ${manuscriptPath.value}`;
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
        el("li", { class: r.ok ? "ok" : "bad" }, `${names[r.artifact] ?? r.artifact}: ${r.ok ? "" : "failed: "}${r.pathOrError}`)));
      say(`Release pack made: ${results.filter((r) => r.ok).length} of ${results.length} products written.`, "ok");
    } finally {
      if (typeof unlisten === "function") unlisten();
    }
  });

  container.append(el("h2", {}, "Export"), line, el("h3", {}, "E-book"), epubForm, epubFiles, findings,
    el("h3", {}, "Manuscript"), manuscriptForm, manuscriptResult, el("h3", {}, "Release pack"), packForm, packProgress, packResults);
}
