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
  // `ahead` instead, one more at a time, while that keeps more of their words.
  function joinGap(back, ahead, from, to) {
    const blocks = (a, b) => range([a, b - 1]).map((k) => olds[k]);
    const texts = (a, b) => blocks(a, b).map(textOf);
    const backs = (c) => Boolean(back) && c > from && joinable([olds[back.old], ...blocks(from, c)]);
    const kept = (c, forward) => (back ? keptLetters(backs(c) ? joined([oldText(back), ...texts(from, c)]) : oldText(back), newText(back), compare) : 0)
      + (ahead ? keptLetters(forward ? joined([...texts(c, to), oldText(ahead)]) : oldText(ahead), newText(ahead), compare) : 0);
    let cut = to, forward = false, most = kept(to, false);
    for (let c = to - 1; ahead && c >= from && joinable([...blocks(c, to), olds[ahead.old]]); c--) {
      const more = kept(c, true);
      if (more <= most) break;
      [cut, forward, most] = [c, true, more];
    }
    if (backs(cut)) back.olds[1] = cut - 1;
    if (forward) ahead.olds[0] = cut;
  }

  // New blocks [from, to) put in between the groups `back` and `ahead`: those at its start split off
  // `back`, one more at a time while that keeps more of `back`'s words (past a block of no words,
  // an empty paragraph put between two halves), then those at its end off `ahead` so.
  function splitGap(back, ahead, from, to) {
    const texts = (a, b) => range([a, b - 1]).map((j) => textOf(next.child(j)));
    const splits = (j, g) => next.child(j).isTextblock && next.child(g.i).isTextblock;
    // A block of no words keeps none: passed over without comparing.
    const empty = (j) => !/\S/.test(textOf(next.child(j)));
    let cut = from;
    if (back) {
      let most = keptLetters(oldText(back), newText(back), compare);
      for (let j = from, tried = 0; j < to && tried < kSplitScan && splits(j, back); j++) {
        if (empty(j)) continue;
        tried++;
        const more = keptLetters(oldText(back), joined([newText(back), ...texts(from, j + 1)]), compare);
        if (more <= most) break;
        [cut, most] = [j + 1, more];
      }
      if (cut > from) back.news[1] = cut - 1;
    }
    if (!ahead) return;
    let start = to, most = keptLetters(oldText(ahead), newText(ahead), compare);
    for (let j = to - 1, tried = 0; j >= cut && tried < kSplitScan && splits(j, ahead); j--) {
      if (empty(j)) continue;
      tried++;
      const more = keptLetters(oldText(ahead), joined([...texts(j, to), newText(ahead)]), compare);
      if (more <= most) break;
      [start, most] = [j, more];
    }
    if (start < to) ahead.news[0] = start;
  }
}

// How many new blocks of words a split is tried through, from each side: each try compares the
// kept block's words with all the new ones so far, so a paragraph cut into hundreds would cost
// their square; those further on are put in whole, as a new block no split reaches is.
const kSplitScan = 32;

// The indices first..last of [first, last].
export const range = ([first, last]) => Array.from({ length: Math.max(0, last - first + 1) }, (_, x) => first + x);
