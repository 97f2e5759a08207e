// Two texts compared word by word: the pieces they share, the words taken out and the words put
// in, in reading order, for showing a suggested edit inline.
const words = (text) => text.match(/\s+|[^\s]+/g) || [];

// [{ kind: "same" | "out" | "in", text }]
export function wordDiff(before, after) {
  const a = words(before), b = words(after);
  // Longest common subsequence over words; texts of a paragraph stay small enough for this.
  const n = a.length, m = b.length;
  const table = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--)
      table[i][j] = a[i] === b[j] ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
  const out = [];
  const push = (kind, text) => {
    const last = out[out.length - 1];
    if (last && last.kind === kind) last.text += text;
    else out.push({ kind, text });
  };
  let i = 0, j = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) { push("same", a[i]); i++; j++; }
    else if (table[i + 1][j] >= table[i][j + 1]) push("out", a[i++]);
    else push("in", b[j++]);
  }
  while (i < n) push("out", a[i++]);
  while (j < m) push("in", b[j++]);
  return out;
}

// The text of a block as a reader sees it: its runs joined, or its own text.
export function blockText(block) {
  if (Array.isArray(block?.runs)) return block.runs.map((run) => run.text || "").join("");
  return typeof block?.text === "string" ? block.text : "";
}
