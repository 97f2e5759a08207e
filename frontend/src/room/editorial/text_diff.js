import { callsKept, callsUnplaced } from "./glued_calls.js";

// Two texts compared word by word: the pieces they share, the words taken out and the words put
// in, in reading order, for showing a suggested edit inline.
const words = (text) => text.match(/\s+|[^\s]+/g) || [];

// [{ kind: "same" | "out" | "in", text }]: the fewest words taken out and put in (every word both
// share is kept, so that it keeps its marks and note calls, never a space in place of a word), the
// words taken out of a stretch before those put in.
export function wordDiff(before, after) {
  const all = words(before), other = words(after);
  const out = [];
  const push = (kind, text) => {
    const last = out[out.length - 1];
    if (last && last.kind === kind) last.text += text;
    else if (text) out.push({ kind, text });
  };
  // Words as numbers, so that comparing two is cheap.
  const ids = new Map();
  const numbered = (list) => Int32Array.from(list, (word) => {
    if (!ids.has(word)) ids.set(word, ids.size);
    return ids.get(word);
  });
  const a = numbered(all), b = numbered(other);
  let taken = "", put = "";
  const settle = () => {
    push("out", taken);
    push("in", put);
    taken = put = "";
  };
  const step = (kind, i, j) => {
    if (kind === "same") {
      settle();
      push("same", all[i]);
    } else if (kind === "out") taken += all[i];
    else put += other[j];
  };
  // The words compared first, spaces aside, so that a space both share never takes the place of a
  // word; then the spaces and words between two words kept, of which only spaces can be shared.
  const wordsAt = (list) => Int32Array.from(list.keys()).filter((i) => !/^\s/.test(list[i]));
  const wordsA = wordsAt(all), wordsB = wordsAt(other);
  let i = 0, j = 0;
  const upTo = (x, y) => {
    const i0 = i, j0 = j;
    editScript(a.subarray(i0, x), b.subarray(j0, y), (kind, p, q) => step(kind, i0 + p, j0 + q));
    [i, j] = [x, y];
  };
  editScript(wordsA.map((k) => a[k]), wordsB.map((k) => b[k]), (kind, p, q) => {
    if (kind !== "same") return;
    upTo(wordsA[p], wordsB[q]);
    step("same", i++, j++);
  });
  upTo(all.length, other.length);
  settle();
  return out;
}

// Calls `step(kind, i, j)` for each word of a shortest edit script from `a` to `b`, in order: the
// words both begin and end with set aside, the rest split at a middle snake of Myers' O(ND)
// comparison (its furthest paths kept in two arrays the size of the texts), each half compared
// the same way, so that memory grows with the words' number, not with its square.
function editScript(a, b, step) {
  const size = a.length + b.length + 5;
  const forward = new Int32Array(size), backward = new Int32Array(size);
  const compare = (aLo, aHi, bLo, bHi) => {
    while (aLo < aHi && bLo < bHi && a[aLo] === b[bLo]) step("same", aLo++, bLo++);
    let tail = 0;
    while (aLo < aHi - tail && bLo < bHi - tail && a[aHi - 1 - tail] === b[bHi - 1 - tail]) tail++;
    const n = aHi - tail - aLo, m = bHi - tail - bLo;
    if (n === 0 || m === 0) {
      for (let i = aLo; i < aLo + n; i++) step("out", i, bLo);
      for (let j = bLo; j < bLo + m; j++) step("in", aLo, j);
    } else {
      const [x, y] = middle(aLo, n, bLo, m);
      compare(aLo, aLo + x, bLo, bLo + y);
      compare(aLo + x, aLo + n, bLo + y, bLo + m);
    }
    for (let t = tail; t > 0; t--) step("same", aHi - t, bHi - t);
  };
  // A point (x, y) on a shortest path through a[aLo..aLo+n) and b[bLo..bLo+m), both not empty and
  // differing at both ends, with at least one edit on each side of it: where the furthest paths of
  // d edits from the start and from the end first meet on one diagonal (-1: none yet; diagonals
  // whose paths ran off the grid are no longer followed).
  const middle = (aLo, n, bLo, m) => {
    const delta = n - m, odd = (delta & 1) !== 0, most = Math.ceil((n + m) / 2), at = most + 1;
    forward.fill(-1, 0, 2 * most + 3);
    backward.fill(-1, 0, 2 * most + 3);
    forward[at + 1] = backward[at + 1] = 0;
    let low = 0, high = 0, lowBack = 0, highBack = 0;
    const furthest = (v, k, d) => (k === -d || (k !== d && v[at + k - 1] < v[at + k + 1]) ? v[at + k + 1] : v[at + k - 1] + 1);
    for (let d = 0; d < most; d++) {
      for (let k = -d + low; k <= d - high; k += 2) {
        let x = furthest(forward, k, d), y = x - k;
        while (x < n && y < m && a[aLo + x] === b[bLo + y]) { x++; y++; }
        forward[at + k] = x;
        if (x > n) high += 2;
        else if (y > m) low += 2;
        else if (odd) {
          const r = delta - k, back = Math.abs(r) <= most + 1 ? backward[at + r] : -1;
          if (back >= 0 && back <= n && back - r <= m && x >= n - back) return [x, y];
        }
      }
      for (let r = -d + lowBack; r <= d - highBack; r += 2) {
        let x = furthest(backward, r, d), y = x - r;
        while (x < n && y < m && a[aLo + n - 1 - x] === b[bLo + m - 1 - y]) { x++; y++; }
        backward[at + r] = x;
        if (x > n) highBack += 2;
        else if (y > m) lowBack += 2;
        else if (!odd) {
          const k = delta - r, ahead = Math.abs(k) <= most + 1 ? forward[at + k] : -1;
          if (ahead >= 0 && ahead <= n && ahead - k <= m && ahead >= n - x) return [ahead, ahead - k];
        }
      }
    }
    return [n, 0];  // nothing shared: all taken out, then all put in
  };
  compare(0, a.length, 0, b.length);
}

// The text of a block as a reader sees it: its runs joined, or its own text.
export function blockText(block) {
  if (Array.isArray(block?.runs)) return block.runs.map((run) => run.text || "").join("");
  return typeof block?.text === "string" ? block.text : "";
}

const marksOf = (run) => {
  const { text, ...marks } = run;
  return marks;
};
const sameMarks = (a, b) => JSON.stringify(Object.entries(a).sort()) === JSON.stringify(Object.entries(b).sort());

// The runs of a paragraph reworded as `after`: the words kept keep their runs' marks (bold,
// italic, links…); words put in take the marks of the words they replace or, added between
// words, of the run they are added to. Runs that end up with the same marks are joined. A note's
// call glued to a word reworded stays a call where the new words keep it (glued_calls.js).
export function rewordRuns(runs, after) {
  const before = runs.map((run) => run.text || "").join("");
  const starts = [];
  runs.reduce((at, run) => (starts.push(at), at + (run.text || "").length), 0);
  // The run holding the character at `at` (the last run for the end of the text).
  const runAt = (at) => {
    let index = 0;
    while (index + 1 < runs.length && starts[index + 1] <= at) index++;
    return runs[index] || { text: "" };
  };
  const out = [];
  // A note's call is a run of its own: two calls of one note side by side stay two ("3", "12"),
  // not one call "312". `from`: the run the text is kept from (none for words put in, which join
  // the run before them as they always have).
  let lastFrom = null;
  const call = (run) => Boolean(run && (run.footnoteRef || run.endnoteRef));
  const push = (text, marks, from = null) => {
    if (!text) return;
    const last = out[out.length - 1];
    if (last && sameMarks(marksOf(last), marks) && (from === lastFrom || from === null || (!call(from) && !call(lastFrom)))) last.text += text;
    else out.push({ ...marks, text });
    lastFrom = from;
  };
  // The text of `before` from `from`, `length` long, kept run by run with each run's marks.
  const keep = (from, length) => {
    for (let at = from, left = length; left > 0;) {
      const run = runAt(at);
      const index = runs.indexOf(run);
      const end = index + 1 < runs.length ? starts[index + 1] : before.length;
      const take = Math.max(1, Math.min(left, end - at));
      push(before.slice(at, at + take), marksOf(run), run);
      at += take;
      left -= take;
    }
  };
  const look = (run) => {
    const { footnoteRef, endnoteRef, ...rest } = marksOf(run);
    return rest;
  };
  const diff = wordDiff(before, after);
  const unplaced = callsUnplaced(diff, runs, starts);
  let at = 0;
  let change = null;  // the words taken out and put in since the last kept piece
  const settle = () => {
    if (!change) return;
    const host = change.out > 0 ? runAt(change.at) : runAt(change.at > 0 ? change.at - 1 : 0);
    const pieces = callsKept(runs, starts, before, change, host, unplaced);
    // Words put in before a call that opens the paragraph take its look, not its keys, where they
    // do not hold its text (which may be the call's: they read as they always have).
    const opens = change.at === 0 && change.out === 0 && call(host) && !change.text.includes(host.text);
    if (!pieces) push(change.text, opens ? look(host) : marksOf(host));
    for (const [kind, start, length, text] of pieces || []) {
      if (kind === "keep") keep(start, length);
      // Words put in take the marks they always took, but a call's keys: they are not the call.
      else push(text, look(host));
    }
    change = null;
  };
  for (const piece of diff) {
    if (piece.kind === "same") {
      settle();
      keep(at, piece.text.length);
      at += piece.text.length;
      continue;
    }
    change ??= { at, out: 0, text: "" };
    if (piece.kind === "out") {
      change.out += piece.text.length;
      at += piece.text.length;
    } else {
      change.text += piece.text;
    }
  }
  settle();
  return out.length ? out : [{ text: "" }];
}
