// Two texts compared word by word: the pieces they share, the words taken out and the words put
// in, in reading order, for showing a suggested edit inline.
const words = (text) => text.match(/\s+|[^\s]+/g) || [];

// [{ kind: "same" | "out" | "in", text }]
export function wordDiff(before, after) {
  const all = words(before), other = words(after);
  const out = [];
  const push = (kind, text) => {
    const last = out[out.length - 1];
    if (last && last.kind === kind) last.text += text;
    else if (text) out.push({ kind, text });
  };
  // The words both begin and end with, set aside.
  let head = 0, tail = 0;
  while (head < all.length && head < other.length && all[head] === other[head]) head++;
  while (tail < all.length - head && tail < other.length - head &&
    all[all.length - 1 - tail] === other[other.length - 1 - tail]) tail++;
  push("same", all.slice(0, head).join(""));
  const a = all.slice(head, all.length - tail), b = other.slice(head, other.length - tail);
  const n = a.length, m = b.length;
  // Longest common subsequence over words, exact whatever their number: words kept are never
  // taken as replaced, so that they keep their marks and note calls.
  const table = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--)
      table[i][j] = a[i] === b[j] ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
  let i = 0, j = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) { push("same", a[i]); i++; j++; }
    else if (table[i + 1][j] >= table[i][j + 1]) push("out", a[i++]);
    else push("in", b[j++]);
  }
  while (i < n) push("out", a[i++]);
  while (j < m) push("in", b[j++]);
  push("same", all.slice(all.length - tail).join(""));
  return out;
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
// words, of the run they are added to. Runs that end up with the same marks are joined.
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
  const push = (text, marks) => {
    if (!text) return;
    const last = out[out.length - 1];
    if (last && sameMarks(marksOf(last), marks)) last.text += text;
    else out.push({ ...marks, text });
  };
  let at = 0;
  let change = null;  // the words taken out and put in since the last kept piece
  const settle = () => {
    if (!change) return;
    const host = change.out > 0 ? runAt(change.at) : runAt(change.at > 0 ? change.at - 1 : 0);
    push(change.text, marksOf(host));
    change = null;
  };
  for (const piece of wordDiff(before, after)) {
    if (piece.kind === "same") {
      settle();
      // Piece by piece of the runs it crosses.
      let left = piece.text.length;
      while (left > 0) {
        const run = runAt(at);
        const index = runs.indexOf(run);
        const end = index + 1 < runs.length ? starts[index + 1] : before.length;
        const take = Math.max(1, Math.min(left, end - at));
        push(before.slice(at, at + take), marksOf(run));
        at += take;
        left -= take;
      }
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
