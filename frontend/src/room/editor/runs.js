// Text runs: a block's text as a list of stretches, each with its marks.

// The keys that are a run's `true` flags (the editor's marks of the same names), in the order a
// run stores them.
export const flagMarks = ["bold", "italic", "underline", "strikethrough", "smallCaps", "superscript", "subscript", "code"];

// Every key a run of the book's text may hold, as the book file declares them.
export const runFields = ["proStyle", "fontFamily", "text", ...flagMarks, "href", "footnoteRef", "internalLinkTarget", "endnoteRef",
  "citationRef", "indexRef", "worldRef", "worldLinkSuppressed", "sizeEm", "sizePt", "color"];

export const runsText = (runs) => (runs || []).map((r) => r.text).join("");

// A note's call: text typed at its edges is the text around it, as in a paragraph, with the
// call's look (bold, italic...) and none of its keys.
export const isCall = (run) => Boolean(run.footnoteRef || run.endnoteRef);
const besideCall = (run, text) => Object.fromEntries([["text", text], ...flagMarks.filter((k) => k in run).map((k) => [k, run[k]])]);

// Applies a plain-text edit to runs: the text before and after the changed stretch keeps its
// runs and marks; the new text joins the run where the change begins (or the run before it),
// but for a call it only touches at its edge. `caret`, where the field's caret stands after the
// edit (the end of what was put in), and `found`, where the key found it (its selection [start,
// end]), tell which of like letters the edit took: the word's "1" Backspace took in "in 1991"
// before a call "1", not the call; the whole call "12" a "2" was typed over, not its "1". A
// selection the edit does not fit (the words after the caret are not those after its end) is not
// the edit's, and the text alone tells it.
export function editRuns(runs, text, caret = null, found = null) {
  return editRunsAt(runs, text, caret, found).runs;
}

// editRuns, with where the field's caret belongs after it (`at`, a place in the new text): after
// what was put in, or for a key that reached only a call's digits and changed nothing, the call's
// edges [before, after], for the key to step over it.
export function editRunsAt(runs, text, caret = null, found = null) {
  runs = runs || [];
  const old = runsText(runs);
  if (runs.length === 0) return { runs: text ? [{ text }] : runs, at: [text.length, text.length] };
  let start = 0;
  while (start < old.length && start < text.length && old[start] === text[start]) start++;
  let end = 0;
  if (caret !== null && caret >= 0 && caret <= text.length && old.endsWith(text.slice(caret)) && caret >= text.length - old.length) {
    // The words after the caret are the words after the edit. It begins where the key found the
    // caret or the start of its selection (`found`), when the edit ends where that selection
    // ended, or else where it takes the fewest letters.
    end = text.length - caret;
    start = Math.min(start, caret, old.length - end);
    const [from, to] = found ?? [];
    if (from >= 0 && from <= to && to === old.length - end && Math.min(from, caret) <= start) start = Math.min(from, caret);
  } else {
    while (end < old.length - start && end < text.length - start &&
           old[old.length - 1 - end] === text[text.length - 1 - end]) end++;
  }
  if (start === old.length - end && start === text.length - end) return { runs, at: [start, start] };
  let removeFrom = start, removeTo = old.length - end;
  const inserted = text.slice(start, text.length - end);
  // A call's number is not the author's text: a key over some of its digits leaves it whole, as a
  // call in a paragraph is taken whole or not at all. Letters typed there are words beside it
  // (before it when the words taken begin before it, else after it); a Backspace or Delete takes
  // only the words around it. `reached`: the calls a key over their digits alone reached.
  // Past a call the key began inside, a call right after it is one the key's words stand before.
  let reached = [Infinity, -Infinity], past = false;
  for (let at = 0, i = 0; i < runs.length; i++) {
    const from = at, to = (at += runs[i].text.length);
    if (!isCall(runs[i]) || removeFrom >= to || removeTo <= from || (removeFrom <= from && removeTo >= to)) continue;
    reached = [Math.min(reached[0], from), Math.max(reached[1], to)];
    if (removeFrom < from || past) removeTo = from;
    else [removeFrom, removeTo, past] = [to, Math.max(removeTo, to), true];
  }
  if (inserted === "" && removeFrom >= removeTo) return { runs, at: reached };
  const out = [], beside = new Set();  // the runs of words put in beside a call
  let at = 0, placed = false;
  for (const run of runs) {
    const from = at, to = at + run.text.length;
    at = to;
    let kept = "";
    if (from < removeFrom) kept += run.text.slice(0, Math.min(run.text.length, removeFrom - from));
    const host = !placed && (removeFrom < to || (removeFrom === to && from < removeFrom) || (removeFrom === 0 && from === 0));
    // Typed at a call's start (nothing of it taken), the text stands before it; at its end, after it;
    // over the whole call, in its place: words beside it in each case, none of them the call.
    const call = host && inserted !== "" && from < to && isCall(run);
    const before = call && removeFrom === from && (removeTo === from || removeTo >= to), after = call && removeFrom === to;
    const words = (before || after) && besideCall(run, inserted);
    if (before) out.push(words);
    if (host && !before && !after) kept += inserted;
    if (host) placed = true;
    if (to > removeTo) kept += run.text.slice(Math.max(0, removeTo - from));
    if (kept !== "" || (from === to && !host && to <= removeFrom)) out.push(kept === run.text ? run : { ...run, text: kept });
    if (after) out.push(words);
    if (words) beside.add(words);
  }
  if (!placed) out.push({ ...runs[runs.length - 1], text: inserted });
  const place = removeFrom + inserted.length;
  // `moved`: a call's digits turned the key's words aside, so they stand off the field's caret.
  return { runs: joinBeside(out.filter((r) => r.text !== "" || out.length === 1), beside), at: [place, place],
    moved: reached[0] <= reached[1] };
}

// Words put in beside a call join the words of the same keys on their far side: ", indeed" typed
// right after a call, before " and salt", is saved as one run ", indeed and salt", as the editor
// saves a paragraph's text; a call is never joined.
function joinBeside(runs, beside) {
  const out = [];
  for (const run of runs) {
    const last = out[out.length - 1];
    if (last && (beside.has(last) || beside.has(run)) && !isCall(last) && !isCall(run) && sameKeys(last, run)) {
      out[out.length - 1] = { ...last, text: last.text + run.text };
      beside.add(out[out.length - 1]);
    } else out.push(run);
  }
  return out;
}

const sameKeys = (a, b) => {
  const ka = Object.keys(a).filter((k) => k !== "text"), kb = Object.keys(b).filter((k) => k !== "text");
  return ka.length === kb.length && ka.every((k) => JSON.stringify(a[k]) === JSON.stringify(b[k]));
};
