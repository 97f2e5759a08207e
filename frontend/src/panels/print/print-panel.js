// Print: choose the service, trim, paper, binding and ink, and see the printed book's page count,
// spine, cover, margins and costs as the choices change; raise short margins with one step; see
// the print risks and the page-quality findings with the pages they point at; and check and
// export the cover wrap. The service, trim, paper and binding chosen are the book's own: they are
// saved with it (the trim with its design, so the pages and the design screen agree).
import { el, statusLine } from "../../ui/panel-kit.js";
import { designModel } from "../../room/main.js";
import { kRiskWords, moreWords, riskGroups } from "./print-risks.js";

export const title = "Print";

const trims = designModel.trimSizes.map(([key, w, h]) => [key, w, h]);
const papers = [["white", "White paper, black ink"], ["cream", "Cream paper, black ink"],
  ["groundwood", "Groundwood paper, black ink"], ["premium_color", "White paper, premium colour ink"]];
const decisions = {
  "print.cost.mustDecide.noPublishedRate": "The service publishes no price for this combination.",
  "print.cost.mustDecide.pageCountUnpriced": "The service publishes no price for this page count.",
  "print.cost.mustDecide.pageCountBandsDisagree": "The service's price bands disagree at this page count; check its calculator.",
  "print.cost.mustDecide.hardbackRates": "Check the hardback price with the service.",
};

// Every figure here comes from the book's typeset pages, and a book is typeset in its design.
const kNoDesign = "This book has no design yet, and its printed pages are set in one. Choose a design on the Design screen (in the Design menu), then check the book for print.";

function select(id, label, options, value) {
  const node = el("select", { id, "aria-label": label },
    ...options.map(([v, text]) => el("option", { value: v, selected: v === value }, text)));
  return el("label", {}, `${label} `, node);
}

const inches = (n) => `${Number(n).toFixed(3)} in`;
const parsed = (answer) => (typeof answer === "string" ? JSON.parse(answer) : answer);

const scoreWords = {
  over_loose: "Lines the justifier could not set within its limits",
  loose: "Loose lines",
  tight: "Tight lines",
  ladder: "Hyphens on consecutive lines",
  runt: "Very short last line of a paragraph",
  river: "A river of word spaces",
  rag_stack: "Ragged lines of the same length",
  verse_overflow: "Verse line wider than the page",
  spread: "Facing pages end at different heights",
};
const units = { space: (m) => `spaces at ${m}%`, mm: (m) => `${(m / 100).toFixed(2)} mm`, "": (m) => `${m} lines` };

function number(id, label, step) {
  return el("label", {}, `${label} `, el("input", { id, type: "number", min: "0", step, "aria-label": label }));
}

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
  // A name in the book's exports folder (a whole path typed by the author is taken as it is).
  const wrapPath = el("input", { id: "cover-wrap-path", "aria-label": "Cover wrap file", value: "cover-wrap.pdf" });
  const wrapOutput = () => {
    const name = wrapPath.value.trim() || "cover-wrap.pdf";
    return name.startsWith("/") ? name : `${projectPath}/exports/${name}`;
  };
  const wrapResult = el("p", { class: "print-wrap-result", role: "status" });
  const wrapForm = el("form", { class: "print-wrap" }, el("label", {}, "Cover wrap file (in the book's exports folder) ", wrapPath),
    el("button", { type: "submit" }, "Export the cover wrap"));

  const risks = el("section", { class: "print-risks", "aria-live": "polite" });
  const score = el("section", { class: "print-score", "aria-live": "polite" });
  const checklist = el("section", { class: "print-checklist", "aria-live": "polite" });
  const figures = el("form", { class: "print-figures" },
    number("risk-dpi", "Least picture resolution (dpi)", "1"), number("risk-hairline", "Thinnest rule (pt)", "0.05"),
    number("risk-ink", "Most ink on a page (1 = one full ink, 100%)", "0.1"), number("risk-hardback", "Hardback inside margin (in)", "0.01"),
    el("label", {}, "Where the figures come from ", el("input", { id: "risk-source", "aria-label": "Where the figures come from" })),
    el("label", {}, el("input", { id: "risk-verified", type: "checkbox" }), " I have checked these figures with the printer"),
    el("button", { type: "submit", id: "print-check" }, "Check the pages"));
  const chooseDesign = el("button", { type: "button", id: "print-choose-design", hidden: true,
    onclick: () => context.openPanel?.("Design") }, "Choose a design…");
  // Without a design nothing can be measured: the panel says so and offers the design screen
  // rather than asking the back end for what it cannot typeset.
  const needsDesign = (kind) => {
    if (designModel.hasDesign(context.book)) { chooseDesign.hidden = true; return false; }
    say(kNoDesign, kind);
    chooseDesign.hidden = false;
    if (kind === "bad") chooseDesign.focus();
    return true;
  };

  const value = (label) => form.querySelector(`#${label}`).value;
  const figure = (id) => { const v = figures.querySelector(`#${id}`).value; return v === "" ? null : Number(v); };
  // The choices go into the book itself, and the room saves them like an edit.
  function choose() {
    const book = context.book;
    const settings = book.exportSettings.print;
    const before = JSON.stringify([settings.binding, settings.channel, settings.paper, settings.pageSettings]);
    settings.binding = value("print-binding");
    settings.channel = value("print-channel");
    settings.paper = value("print-paper");
    const chosen = trims.find(([k]) => k === value("print-trim"));
    if (chosen && designModel.hasDesign(book)) designModel.adjust(book, "trim", chosen[0]);
    else if (chosen) { settings.pageSettings.trimWidthIn = chosen[1]; settings.pageSettings.trimHeightIn = chosen[2]; }
    if (JSON.stringify([settings.binding, settings.channel, settings.paper, settings.pageSettings]) !== before) context.changed?.();
    return book;
  }

  function row(term, text) { facts.append(el("dt", {}, term), el("dd", {}, text)); }

  let asked = 0;
  async function refresh() {
    const mine = ++asked;
    if (needsDesign("info")) { facts.replaceChildren(); gutter.replaceChildren(); return; }
    const listPrice = price.value === "" ? null : Number(price.value);
    const live = await step("Typesetting the book to measure it…", () => invoke("print_spec_live", {
      book: context.book, projectPath, paper: value("print-paper"), channel: value("print-channel"), listPrice }));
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

  // The print-risk report and the page score of the saved book, page by page.
  async function checkPages() {
    if (needsDesign("bad")) return;
    const source = figures.querySelector("#risk-source").value;
    const report = await step("Typesetting the book to check it for print…", () => invoke("print_risk_report", {
      projectPath, channel: value("print-channel"), minImageDpi: figure("risk-dpi"), minHairlinePt: figure("risk-hairline"),
      maxInkCoverage: figure("risk-ink"), hardbackInsideIn: figure("risk-hardback"), source,
      verified: figures.querySelector("#risk-verified").checked }));
    if (report === undefined) return;
    const r = parsed(report);
    risks.replaceChildren(el("h3", {}, "Print risks"));
    if (r.verdict === "clear") risks.append(el("p", { class: "status ok" }, `No print risks found in ${r.pageCount} pages.`));
    for (const group of riskGroups(r, context.book?.assets ?? [])) {
      const lines = (texts) => el("ul", {}, ...texts.map((t) => el("li", {}, t)));
      risks.append(el("section", { class: `print-risk${group.serious ? " serious" : ""}` },
        el("h4", {}, group.title), lines(group.shown),
        group.more.length ? el("details", {}, el("summary", {}, moreWords(group.more.length)), lines(group.more)) : null));
    }
    if (r.checksNotRun.length)
      risks.append(el("p", {}, `Not checked, for want of a figure from the printer: ${r.checksNotRun.map((c) => (kRiskWords[c.check] ?? c.check)).join("; ")}.`));
    if (r.anyUnverified) risks.append(el("p", { class: "status info" }, "These findings rest on figures not yet checked with the printer."));
    document.body.dataset.printRisks = risks.innerText;  // what the author reads, for the window's tests
    const scored = await step("Typesetting the book to score its pages…", () => invoke("page_score_report", { projectPath }));
    if (scored === undefined) return;
    const q = parsed(scored);
    score.replaceChildren(el("h3", {}, "Page quality"),
      el("p", {}, `${q.linesScored} lines on ${q.pagesScored} pages scored; ${q.findings.length ? "findings below" : "nothing to report"}.`));
    const found = el("ul", {});
    for (const f of q.findings) {
      const measure = f.measure === null ? "" : `, ${units[f.unit](f.measure)}`;
      found.append(el("li", {}, `Page ${f.folio || f.page}: ${scoreWords[f.class] ?? f.class} (${f.count}${measure})`));
    }
    score.append(found);
    document.body.dataset.printChecked = String(Number(document.body.dataset.printChecked || 0) + 1);
  }

  // What the spine and the barcode area will carry, as the author reads it.
  const spineWords = (spine) => ({
    typeset: "The title and author are typeset on the spine.",
    artwork: "The spine is the spine artwork.",
    tooFewPages: `The spine is left blank: the printer sets spine text only on books of ${spine.minPages ?? 80} pages or more.`,
    tooNarrow: "The spine is left blank: it is too narrow for type.",
    noText: "The spine is left blank: the book has no title or author to set on it.",
  })[spine.state] ?? "";
  const barcodeWords = {
    clear: "The barcode area is clear.",
    dark: "The barcode area is on dark artwork: the barcode may not scan.",
    busy: "The barcode area is on busy artwork: the barcode may not scan.",
    noArt: "The barcode area is on the plain back cover.",
    doesNotFit: "The barcode area does not fit on the back cover.",
  };

  // What the cover wrap will be and what it will do with the artwork.
  async function checkCover() {
    if (needsDesign("info")) return;
    const answer = await step("Checking the cover wrap…", () => invoke("cover_wrap_checklist", { projectPath }));
    if (answer === undefined) return;
    const c = parsed(answer);
    const art = { missing: "no artwork (a marked placeholder prints)", unreadable: "artwork that cannot be measured",
      unprintable: "artwork the wrap cannot print (a marked placeholder prints)",
      lowRes: "artwork below 300 dpi", ok: "artwork at print resolution", colour: "a colour", plain: "plain white" };
    // The pages the printer counts (an even number, as the findings count them).
    const pages = c.spinePageCount !== c.pageCount
      ? `${c.spinePageCount} pages (the book's ${c.pageCount} and a blank page to end on)` : `${c.pageCount} pages`;
    checklist.replaceChildren(el("h3", {}, "Cover wrap checklist"),
      el("p", {}, `Sheet ${inches(c.widthIn)} × ${inches(c.heightIn)} for ${pages}, spine ${inches(c.spineIn)}. ${spineWords(c.spineText)} ${barcodeWords[c.barcode.state] ?? ""}`.trim()),
      el("ul", {}, ...c.art.map((a) => el("li", {}, `${a.panel}: ${art[a.state] ?? a.state}${a.dpi ? ` (${Math.round(a.dpi)} dpi, needs ${a.neededWidthPx} × ${a.neededHeightPx} px)` : ""}`))),
      el("ul", {}, ...c.findings.map((text) => el("li", {}, text))),
      el("p", { class: c.ok ? "status ok" : "status bad" }, c.ok ? "The wrap can go to the printer." : "Fix the errors above before sending the wrap."));
    document.body.dataset.printChecklist = "shown";
  }

  async function fixGutter() {
    if (!(await context.save())) { say("Save the book first: the fix works on the saved book.", "bad"); return; }
    // From the fix on, nothing the room still shows is saved over the book it changed.
    const book = await context.readAnew(() => step("Raising the margins (a snapshot is kept)…",
      () => invoke("apply_gutter_fix", { projectPath })));
    if (book === undefined) return;
    // Said on the room's line once the book is drawn again (this panel closes with the old room).
    context.status("Margins raised; a snapshot of the book before the change was kept.");
  }

  wrapForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (needsDesign("bad")) return;
    if (!(await context.save())) { say("Save the book first: the wrap is made from the saved book.", "bad"); return; }
    const made = await step("Typesetting the book and drawing the cover wrap…", () =>
      invoke("export_cover_wrap", { projectPath, outputPath: wrapOutput() }));
    if (made === undefined) return;
    const result = typeof made === "string" ? JSON.parse(made) : made;
    const missing = result.placeholders.length ? ` Placeholders for missing artwork: ${result.placeholders.join(", ")}.` : "";
    wrapResult.textContent = `Cover wrap written: ${inches(result.widthIn)} × ${inches(result.heightIn)}, spine ${inches(result.spineIn)} for ${result.pageCount} pages${result.spineTypeset ? ", with title and author on the spine" : ""}.${missing}`;
  });

  figures.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (!(await context.save())) { say("Save the book first: the checks read the saved book.", "bad"); return; }
    await checkPages();
  });
  form.addEventListener("change", (event) => { if (event.target !== price) choose(); refresh(); });
  price.addEventListener("input", refresh);
  form.addEventListener("submit", (event) => { event.preventDefault(); refresh(); });
  container.append(el("h2", {}, "Print"), form, line, chooseDesign, facts, gutter, el("h3", {}, "Checks for print"), figures, risks,
    score, el("h3", {}, "Cover wrap"), checklist, wrapForm, wrapResult);
  await refresh();
  document.body.dataset.print = "measured";
  if (needsDesign("info")) return;
  await checkCover();
  await checkPages();
}
