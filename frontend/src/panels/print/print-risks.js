// The print-risk report as an author reads it: the findings that spoil a printed book first
// (art cut off, text lost in the margins or the fold), then the ones a printer may refuse, then
// the typographic ones; findings alike in all but their page are one line with their pages, and
// beyond the first few lines of a kind the rest wait behind "N more like this".
import { counted } from "../../ui/counted.js";

export const kRiskWords = {
  "unreadable-picture": "Picture that cannot be printed",
  "bleed": "Art reaches the edge but the book has no bleed",
  "safe-margin": "Outside margin below the printer's minimum",
  "gutter-creep": "Inside margin too small for the page count",
  "image-dpi": "Picture has too few pixels for its printed size",
  "ink-coverage": "Too much ink on the page",
  "hairline": "Rule too thin to print",
  "widow": "Last line of a paragraph alone at the top of the page",
  "orphan": "First line of a paragraph alone at the foot of the page",
};

// Most serious first.
const kOrder = ["unreadable-picture", "bleed", "safe-margin", "gutter-creep", "image-dpi", "ink-coverage", "hairline",
  "widow", "orphan"];
const kSerious = new Set(["unreadable-picture", "bleed", "safe-margin", "gutter-creep"]);
const kPictureChecks = new Set(["image-dpi", "unreadable-picture"]);
export const kShownPerKind = 3;

const kRangesShown = 8;

// "Page 4", "Pages 3, 7–12 and 20", or past a few runs "Pages 1–3, 5, … and 40 more pages".
export function pagesWords(pages) {
  const sorted = [...pages].sort((x, y) => x - y);
  const runs = [];
  for (const p of sorted) {
    const last = runs[runs.length - 1];
    if (last && p === last[1] + 1) last[1] = p;
    else runs.push([p, p]);
  }
  const run = ([from, to]) => (from === to ? String(from) : `${from}–${to}`);
  if (sorted.length === 1) return `Page ${sorted[0]}`;
  if (runs.length > kRangesShown) {
    const shown = runs.slice(0, kRangesShown);
    const rest = sorted.length - shown.reduce((n, [from, to]) => n + to - from + 1, 0);
    return `Pages ${shown.map(run).join(", ")} and ${counted(rest, "more page")}`;
  }
  const words = runs.map(run);
  return `Pages ${words.length === 1 ? words[0] : `${words.slice(0, -1).join(", ")} and ${words[words.length - 1]}`}`;
}

const figure = (n) => String(Number(Number(n).toFixed(3)));
const amount = (n, unit) => (unit === "lines" ? counted(figure(n), "line") : `${figure(n)} ${unit}`);
// Ink is measured as a share of one full ink (four full inks reach 4): a printer's percentage.
const percent = (n) => `${Number((Number(n) * 100).toFixed(1))}%`;
const findingWords = (check, r) => {
  // The finding says why the picture prints blank; a report made before it did has one text for all.
  if (check === "unreadable-picture")
    return r.reason ?? "its file cannot be read as a picture, so its place prints blank. Save it again as PNG or JPEG and place it again";
  return r.unit === "fraction"
    ? `${percent(r.measured)} ink coverage, at most ${percent(r.required)} allowed`
    : `${amount(r.measured, r.unit)}, needs ${amount(r.required, r.unit)}`;
};

// `assets`: the book's pictures, so that a picture is named by its file rather than its id.
export function riskGroups(report, assets = []) {
  const named = new Map(assets.map((a) => [a.id, a.filename]));
  const kinds = new Map();
  for (const page of report.pages ?? []) {
    for (const f of page.findings ?? []) {
      const subject = f.subject ? (named.get(f.subject) ?? (kPictureChecks.has(f.check) ? "a picture" : f.subject)) : "";
      const key = JSON.stringify([subject, f.measured, f.required, f.unit, f.reason]);
      if (!kinds.has(f.check)) kinds.set(f.check, new Map());
      const rows = kinds.get(f.check);
      if (!rows.has(key))
        rows.set(key, { pages: [], subject, measured: f.measured, required: f.required, unit: f.unit, reason: f.reason });
      const row = rows.get(key);
      if (!row.pages.includes(page.page)) row.pages.push(page.page);
    }
  }
  const rank = (check) => (kOrder.includes(check) ? kOrder.indexOf(check) : kOrder.length);
  return [...kinds.entries()].sort(([a], [b]) => rank(a) - rank(b)).map(([check, rows]) => {
    const lines = [...rows.values()].map((r) =>
      `${pagesWords(r.pages)}${r.subject ? ` (${r.subject})` : ""}: ${findingWords(check, r)}.`);
    // A page with several pictures of a kind is still one page.
    const count = new Set([...rows.values()].flatMap((r) => r.pages)).size;
    return { check, serious: kSerious.has(check), title: `${kRiskWords[check] ?? check}: ${counted(count, "page")}`,
      shown: lines.slice(0, kShownPerKind), more: lines.slice(kShownPerKind) };
  });
}

export const moreWords = (n) => `${n} more like this`;
