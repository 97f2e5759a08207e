// Text runs: a block's text as a list of stretches, each with its marks.

// The keys that are a run's `true` flags (the editor's marks of the same names), in the order a
// run stores them.
export const flagMarks = ["bold", "italic", "underline", "strikethrough", "smallCaps", "superscript", "subscript", "code"];

export const runsText = (runs) => (runs || []).map((r) => r.text).join("");

// A note's call: text typed at its edges is the text around it, as in a paragraph, with the
// call's look (bold, italic...) and none of its keys.
const isCall = (run) => Boolean(run.footnoteRef || run.endnoteRef);
const besideCall = (run, text) => Object.fromEntries([["text", text], ...flagMarks.filter((k) => k in run).map((k) => [k, run[k]])]);

// Applies a plain-text edit to runs: the text before and after the changed stretch keeps its
// runs and marks; the new text joins the run where the change begins (or the run before it),
// but for a call it only touches at its edge.
export function editRuns(runs, text) {
  runs = runs || [];
  const old = runsText(runs);
  if (old === text) return runs;
  if (runs.length === 0) return text ? [{ text }] : [];
  let start = 0;
  while (start < old.length && start < text.length && old[start] === text[start]) start++;
  let end = 0;
  while (end < old.length - start && end < text.length - start &&
         old[old.length - 1 - end] === text[text.length - 1 - end]) end++;
  let removeFrom = start, removeTo = old.length - end;
  const inserted = text.slice(start, text.length - end);
  // Letters typed over part of a call's digits are words beside it: the call's number is not the
  // author's text, and it stays whole (before it when the words taken begin before it, else
  // after it), as a call in a paragraph is taken whole or not at all.
  if (inserted !== "") {
    let at = 0;
    for (const run of runs) {
      const from = at, to = (at += run.text.length);
      if (!isCall(run) || removeFrom >= to || removeTo <= from || (removeFrom <= from && removeTo >= to)) continue;
      if (removeFrom < from) removeTo = from;
      else [removeFrom, removeTo] = [to, Math.max(removeTo, to)];
    }
  }
  const out = [];
  let at = 0, placed = false;
  for (const run of runs) {
    const from = at, to = at + run.text.length;
    at = to;
    let kept = "";
    if (from < removeFrom) kept += run.text.slice(0, Math.min(run.text.length, removeFrom - from));
    const host = !placed && (removeFrom < to || (removeFrom === to && from < removeFrom) || (removeFrom === 0 && from === 0));
    // Typed at a call's start (nothing of it taken), the text stands before it; at its end, after it.
    const call = host && inserted !== "" && from < to && isCall(run);
    const before = call && removeFrom === from && removeTo === from, after = call && removeFrom === to;
    if (before) out.push(besideCall(run, inserted));
    if (host && !before && !after) kept += inserted;
    if (host) placed = true;
    if (to > removeTo) kept += run.text.slice(Math.max(0, removeTo - from));
    if (kept !== "" || (from === to && !host && to <= removeFrom)) out.push(kept === run.text ? run : { ...run, text: kept });
    if (after) out.push(besideCall(run, inserted));
  }
  if (!placed) out.push({ ...runs[runs.length - 1], text: inserted });
  return out.filter((r) => r.text !== "" || out.length === 1);
}
