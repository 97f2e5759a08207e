// How an accepted suggestion's blocks are made of the blocks it replaces by rewording in place,
// decided once for both the editor's text and the comments on it: which old paragraph each new
// one rewords, which paragraphs it no longer holds are joined into a kept one (before or after
// it), and which new paragraphs are split off a kept one, so that the words kept keep what marks
// them (a comment's words) wherever they went.
import { wordDiff } from "./text_diff.js";
import { blockText } from "../editor/block_text.js";

// Whether the blocks `nodes`, in order, can be joined into one: text blocks each of which can
// take the next one's content.
function joinable(nodes) {
  return nodes.every((node, i) => node.isTextblock && (i === 0 || nodes[i - 1].canAppend(node)));
}

// Whether the blocks `dropped` that an accepted suggestion no longer holds right after the
// paragraph `kept` it keeps, with nothing new put between, are joined to it (their words, a space
// between) rather than replaced whole: each is a paragraph that joins the one before it.
export function joinsInto(kept, dropped) {
  return dropped.length > 0 && joinable([kept, ...dropped]);
}

const textOf = (node) => blockText(node).text;
// How many letters (spaces aside) of `before` the word comparison keeps in `after`.
const keptLetters = (before, after, compare) => compare(before, after)
  .reduce((sum, piece) => sum + (piece.kind === "same" ? piece.text.replace(/\s+/g, "").length : 0), 0);
const joined = (texts) => texts.join(" ");

// How the blocks `after` (`next`, as the editor holds them) are made of the blocks `olds` (as the
// editor holds them): `paired`, for each new block the index of the old one it rewords (in order,
// a text block of the same type) or -1 for one not reworded; and `groups`, one for each reworded
// block `i` of its old block `old`: `olds` [first, last], the old blocks joined into one (a space
// between their words) and `news` [first, last], the new blocks that one is reworded into and
// split apart again (a space between them taken out). The blocks between two groups are put in
// or taken out whole. Old blocks no longer held right after a kept one, with nothing new put
// between, are joined to it, unless joining some of them to the kept one after keeps more of
// their words; new blocks put right after or before a kept one, with nothing taken out between,
// are split off it when that keeps more of its words. Null when no block is reworded. `compare`:
// the word comparison, wordDiff's way.
export function rewordPlan(olds, after, next, compare = wordDiff) {
  if (next.childCount !== after.length) return null;
  const index = new Map(olds.map((o, k) => [o.attrs.src?.id, k]));
  let last = -1;
  const paired = [];
  for (let i = 0; i < after.length; i++) {
    const k = after[i].id == null ? undefined : index.get(after[i].id);
    const old = olds[k], now = next.child(i);
    if (k == null || k <= last || !old.isTextblock || old.type !== now.type) {
      paired.push(-1);
      continue;
    }
    paired.push(last = k);
  }
  if (!paired.some((k) => k >= 0)) return null;
  const groups = [];
  paired.forEach((k, i) => { if (k >= 0) groups.push({ i, old: k, olds: [k, k], news: [i, i] }); });
  const oldText = (g) => joined(range(g.olds).map((k) => textOf(olds[k])));
  const newText = (g) => joined(range(g.news).map((j) => textOf(next.child(j))));
  // The gaps between kept blocks (and before the first, after the last), from the end.
  for (let g = groups.length; g >= 0; g--) {
    const back = groups[g - 1], ahead = groups[g];
    const oldFrom = back ? back.old + 1 : 0, oldTo = ahead ? ahead.old : olds.length;
    const newFrom = back ? back.i + 1 : 0, newTo = ahead ? ahead.i : after.length;
    if (oldTo > oldFrom && newTo === newFrom) joinGap(back, ahead, oldFrom, oldTo);
    else if (newTo > newFrom && oldTo === oldFrom) splitGap(back, ahead, newFrom, newTo);
  }
  return { paired, groups };

  // Old blocks [from, to) no longer held, between the groups `back` and `ahead` (either may be
  // missing): joined to `back` when they can be, as before; then those at the end are joined to
  // `ahead` instead, one more at a time, while that keeps more of their words. The words each
  // keeps are counted in one comparison a side (see keptEach), so that a thousand paragraphs
  // merged into one cost in proportion to their length, not to its square.
  function joinGap(back, ahead, from, to) {
    const texts = (a, b) => range([a, b - 1]).map((k) => textOf(olds[k]));
    // Joined to `back`: blocks [from, c) for from < c <= last; to `ahead`: blocks [c, to) for c >= first.
    let last = from, first = to;
    const into = ahead && newText(ahead);
    while (back && last < to && olds[last].isTextblock && olds[last - 1].canAppend(olds[last])) last++;
    for (let size = -1, worded = 0; ahead && first > from && olds[first - 1].isTextblock && olds[first - 1].canAppend(olds[first]); first--) {
      const text = textOf(olds[first - 1]);
      size += text.length + 1;
      if (!reaches(size, worded, into)) break;
      if (/\S/.test(text)) worded++;
    }
    const backs = (c) => Boolean(back) && c > from && c <= last;
    const alone = (g) => (g ? keptLetters(oldText(g), newText(g), compare) : 0);
    const backAlone = alone(back), aheadAlone = alone(ahead);
    // The letters kept by `back`'s old text with blocks [from, c) joined to it, and by `ahead`'s with [c, to).
    const backSums = sums(last > from ? keptEach([oldText(back), ...texts(from, last)], [newText(back)], compare).before : [backAlone]);
    const aheadEach = first < to ? keptEach([...texts(first, to), oldText(ahead)], [newText(ahead)], compare).before : [aheadAlone];
    const aheadSums = sums(aheadEach.slice(0, -1));
    const kept = (c, forward) => (backs(c) ? backSums[c - from + 1] : backAlone) +
      (forward ? aheadEach[aheadEach.length - 1] + aheadSums[to - first] - aheadSums[c - first] : aheadAlone);
    // The point that keeps the most, of those that keep as many the one joining fewest to `ahead`: in one
    // comparison a block's common words ("the") may be kept in the blocks around it instead, so a
    // block that adds nothing is passed over, not taken for the end.
    let cut = to, forward = false, most = kept(to, false);
    for (let c = to - 1; c >= first; c--) {
      const more = kept(c, true);
      if (more > most) [cut, forward, most] = [c, true, more];
    }
    if (backs(cut)) back.olds[1] = cut - 1;
    if (forward) ahead.olds[0] = cut;
  }

  // New blocks [from, to) put in between the groups `back` and `ahead`: those at its start split off
  // `back`, through the last that keeps any of `back`'s words (past blocks that keep none, an empty
  // paragraph or a new one put between two of those), then those at its end off `ahead` so. The words
  // each keeps are counted in one comparison a side (see keptEach), so that a paragraph cut into
  // a thousand costs in proportion to its length, not to its square.
  function splitGap(back, ahead, from, to) {
    const texts = (a, b) => range([a, b - 1]).map((j) => textOf(next.child(j)));
    const splits = (j, g) => next.child(j).isTextblock && next.child(g.i).isTextblock;
    const worded = (j) => /\S/.test(textOf(next.child(j)));
    let cut = from;
    if (back) {
      const old = oldText(back);
      let end = from;
      for (let size = -1, tried = 0; end < to && splits(end, back); end++) {
        size += textOf(next.child(end)).length + 1;
        if (!reaches(size, tried, old)) break;
        if (worded(end)) tried++;
      }
      const kept = keptEach([old], [newText(back), ...texts(from, end)], compare).after;
      for (let j = from; j < end; j++) if (kept[j - from + 1]) cut = j + 1;
      if (cut > from) back.news[1] = cut - 1;
    }
    if (!ahead) return;
    const old = oldText(ahead);
    let begin = to, start = to;
    for (let size = -1, tried = 0; begin > cut && splits(begin - 1, ahead); begin--) {
      size += textOf(next.child(begin - 1)).length + 1;
      if (!reaches(size, tried, old)) break;
      if (worded(begin - 1)) tried++;
    }
    const kept = keptEach([old], [...texts(begin, to), newText(ahead)], compare).after;
    for (let j = to - 1; j >= begin; j--) if (kept[j - begin]) start = j;
    if (start < to) ahead.news[0] = start;
  }
}

// The letters (spaces aside) of each of the texts `befores` and of each of `afters` that the word
// comparison of the two, each joined with a space between, keeps: { before, after }. Comparing
// them once, not once for each more block joined, keeps the cost of a split or a merge in
// proportion to its text.
function keptEach(befores, afters, compare) {
  // For each of `texts`, the letters kept in it: `count` takes a kept piece at its place in the
  // texts joined, places in order, so the text a place falls in is found by moving on.
  const counter = (texts) => {
    const counts = texts.map(() => 0);
    let k = 0, end = texts[0].length;
    const count = (text, from) => {
      for (let i = 0; i < text.length; i++) {
        while (k < texts.length - 1 && from + i >= end) end += texts[++k].length + 1;
        if (/\S/.test(text[i])) counts[k]++;
      }
    };
    return { counts, count };
  };
  const before = counter(befores), after = counter(afters);
  let a = 0, b = 0;
  for (const piece of compare(joined(befores), joined(afters))) {
    if (piece.kind === "same") {
      before.count(piece.text, a);
      after.count(piece.text, b);
    }
    if (piece.kind !== "in") a += piece.text.length;
    if (piece.kind !== "out") b += piece.text.length;
  }
  return { before: before.counts, after: after.counts };
}

// Whether a block next to the kept block of `text`, with `tried` blocks of words between, all of
// `size` letters with it, is compared with it: the first kSplitScan blocks of words always are,
// whatever their length (as many as a split always tried), and those past them while within twice
// the letters of `text` and kPutIn more (words a suggestion put in), so that many new paragraphs
// put after a reworded one cost no more than its own words.
const reaches = (size, tried, text) => tried < kSplitScan || size <= 2 * text.length + kPutIn;
const kSplitScan = 32, kPutIn = 10000;

// [0, x0, x0 + x1, ...]: the sums of the first 0, 1, 2... of `list`.
function sums(list) {
  const out = [0];
  for (const x of list) out.push(out[out.length - 1] + x);
  return out;
}

// The indices first..last of [first, last].
export const range = ([first, last]) => Array.from({ length: Math.max(0, last - first + 1) }, (_, x) => first + x);
