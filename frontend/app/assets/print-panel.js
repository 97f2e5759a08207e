// Print: choose the service, trim, paper, binding and ink, and see the printed book's page count,
// spine, cover, margins and costs as the choices change; raise short margins with one step; and
// export the cover wrap. The choices here try the book out; they are not stored in it.
import { el, statusLine } from "./panel-kit.js";

export const title = "Print";

const trims = [["5x8", 5, 8], ["5.5x8.5", 5.5, 8.5], ["6x9", 6, 9], ["7x10", 7, 10], ["8.5x11", 8.5, 11]];
const papers = [["white", "White paper, black ink"], ["cream", "Cream paper, black ink"],
  ["groundwood", "Groundwood paper, black ink"], ["premium_color", "White paper, premium colour ink"]];
const decisions = {
  "print.cost.mustDecide.noPublishedRate": "The service publishes no price for this combination.",
  "print.cost.mustDecide.pageCountUnpriced": "The service publishes no price for this page count.",
  "print.cost.mustDecide.pageCountBandsDisagree": "The service's price bands disagree at this page count; check its calculator.",
  "print.cost.mustDecide.hardbackRates": "Check the hardback price with the service.",
};

function select(id, label, options, value) {
  const node = el("select", { id, "aria-label": label },
    ...options.map(([v, text]) => el("option", { value: v, selected: v === value }, text)));
  return el("label", {}, `${label} `, node);
}

const inches = (n) => `${Number(n).toFixed(3)} in`;

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const print = context.book?.exportSettings?.print ?? {};
  const page = print.pageSettings ?? {};
  const trimNow = trims.find(([, w, h]) => w === page.trimWidthIn && h === page.trimHeightIn)?.[0] ?? "book";
  const trimOptions = trimNow === "book" ? [["book", `As the book: ${page.trimWidthIn} × ${page.trimHeightIn} in`], ...trims.map(([k]) => [k, k.replace("x", " × ") + " in"])]
    : trims.map(([k]) => [k, k.replace("x", " × ") + " in"]);
  const channel = select("print-channel", "Service", [["kdp", "Amazon KDP"], ["ingramspark", "IngramSpark"]],
    print.channel === "ingramspark" || print.channel === "ingram" ? "ingramspark" : "kdp");
  const trim = select("print-trim", "Trim", trimOptions, trimNow);
  const paper = select("print-paper", "Paper and ink", papers, papers.some(([p]) => p === print.paper) ? print.paper : "white");
  const binding = select("print-binding", "Binding", [["paperback", "Paperback"], ["hardback", "Hardback"]],
    print.binding === "hardback" ? "hardback" : "paperback");
  const price = el("input", { id: "print-price", type: "number", min: "0", step: "0.01", "aria-label": "List price in US dollars" });
  const form = el("form", { class: "print-choices" }, channel, trim, paper, binding,
    el("label", {}, "List price (USD) ", price));
  const facts = el("dl", { class: "print-facts", "aria-live": "polite" });
  const gutter = el("div", { class: "print-gutter" });
  const wrapPath = el("input", { id: "cover-wrap-path", "aria-label": "Cover wrap file",
    value: `${projectPath}/exports/cover-wrap.pdf` });
  const wrapResult = el("p", { class: "print-wrap-result", role: "status" });
  const wrapForm = el("form", { class: "print-wrap" }, el("label", {}, "Cover wrap file ", wrapPath),
    el("button", { type: "submit" }, "Export the cover wrap"));

  const value = (label) => form.querySelector(`#${label}`).value;
  function tryBook() {
    const book = structuredClone(context.book);
    const settings = book.exportSettings.print;
    settings.binding = value("print-binding");
    settings.channel = value("print-channel");
    settings.paper = value("print-paper");
    const chosen = trims.find(([k]) => k === value("print-trim"));
    if (chosen) { settings.pageSettings.trimWidthIn = chosen[1]; settings.pageSettings.trimHeightIn = chosen[2]; }
    return book;
  }

  function row(term, text) { facts.append(el("dt", {}, term), el("dd", {}, text)); }

  let asked = 0;
  async function refresh() {
    const mine = ++asked;
    const listPrice = price.value === "" ? null : Number(price.value);
    const live = await step("Typesetting the book to measure it…", () => invoke("print_spec_live", {
      book: tryBook(), projectPath, paper: value("print-paper"), channel: value("print-channel"), listPrice }));
    if (mine !== asked || live === undefined) return;
    const printing = typeof live === "string" ? JSON.parse(live) : live;
    const report = printing.report;
    facts.replaceChildren();
    gutter.replaceChildren();
    row("Printed pages", String(printing.pageCount));
    if (!report) { row("Rates as of", printing.ratesAsOf); return; }
    row("Spine", inches(report.spineIn));
    row("Flat cover with bleed", `${inches(report.cover.widthIn)} × ${inches(report.cover.heightIn)}`);
    row("Barcode", report.cover.barcodeNote);
    const limits = report.constraints;
    row("Page range", limits.minPages && limits.maxPages ? `${limits.minPages}–${limits.maxPages} pages at ${limits.printerName}` : `Not published by ${limits.printerName}`);
    const unit = printing.unitPrintCost;
    if (unit?.value !== undefined && unit.value !== null) row("Print cost of one copy", `$${unit.value.toFixed(2)}`);
    for (const key of unit?.mustDecide ?? []) row("Print cost of one copy", decisions[key] ?? key);
    const earned = report.cost?.value;
    if (earned) row("You earn per copy", `$${earned.earnings.toFixed(2)} (royalty ${Math.round(earned.royaltyRate * 100)}%)`);
    row("Rates as of", report.ratesAsOf);
    const g = report.gutter;
    if (g.ok) {
      gutter.append(el("p", { class: "status ok" }, `Margins meet the minimum for ${printing.pageCount} pages (inside ${inches(g.requiredInsideIn)}, outside ${inches(g.requiredOutsideIn)}).`));
    } else {
      gutter.append(el("p", { class: "status bad" },
        `Margins are below the printer's minimum: inside ${inches(g.currentInsideIn)} of ${inches(g.requiredInsideIn)}, outside ${inches(g.currentOutsideIn)} of ${inches(g.requiredOutsideIn)}.`),
      el("button", { type: "button", id: "print-gutter-fix", onclick: fixGutter }, "Raise the margins to the minimum"));
    }
  }

  async function fixGutter() {
    if (!(await context.save())) { say("Save the book first: the fix works on the saved book.", "bad"); return; }
    const book = await step("Raising the margins (a snapshot is kept)…", () => invoke("apply_gutter_fix", { projectPath }));
    if (book === undefined) return;
    say("Margins raised; a snapshot of the book before the change was kept.", "ok");
    context.reopen();
  }

  wrapForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await context.save())) { say("Save the book first: the wrap is made from the saved book.", "bad"); return; }
    const made = await step("Typesetting the book and drawing the cover wrap…", () =>
      invoke("export_cover_wrap", { projectPath, outputPath: wrapPath.value }));
    if (made === undefined) return;
    const result = typeof made === "string" ? JSON.parse(made) : made;
    const missing = result.placeholders.length ? ` Placeholders for missing artwork: ${result.placeholders.join(", ")}.` : "";
    wrapResult.textContent = `Cover wrap written: ${inches(result.widthIn)} × ${inches(result.heightIn)}, spine ${inches(result.spineIn)} for ${result.pageCount} pages${result.spineTypeset ? ", with title and author on the spine" : ""}.${missing}`;
  });

  form.addEventListener("change", refresh);
  price.addEventListener("input", refresh);
  form.addEventListener("submit", (event) => { event.preventDefault(); refresh(); });
  container.append(el("h2", {}, "Print"), form, line, facts, gutter, el("h3", {}, "Cover wrap"), wrapForm, wrapResult);
  await refresh();
}
