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
  // The blocks taken past the scan, only now: each scan compares what the scans took, as before.
  for (const g of groups) if (g.far) [g.news[0], g.news[1]] = [g.news[0] - g.far.start, g.news[1] + g.far.end];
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
  // an empty paragraph put between two halves), then those at its end off `ahead` so. Past
  // kSplitScan blocks of words split off so, each still keeping more, the rest are weighed in one
  // comparison (see keptEach) and split off while each keeps half its letters (see holds), so
  // that a paragraph cut into a thousand costs in proportion to its length, not to its square.
  function splitGap(back, ahead, from, to) {
    const texts = (a, b) => range([a, b - 1]).map((j) => textOf(next.child(j)));
    const splits = (j, g) => next.child(j).isTextblock && next.child(g.i).isTextblock;
    // A block of no words keeps none: passed over without comparing.
    const empty = (j) => !/\S/.test(textOf(next.child(j)));
    // The first block of words each scan left untried, when it tried kSplitScan.
    let cut = from, backPast = null, aheadPast = null;
    const backText = back && newText(back), aheadText = ahead && newText(ahead);
    if (back) {
      let most = keptLetters(oldText(back), newText(back), compare);
      for (let j = from, tried = 0; j < to && splits(j, back); j++) {
        if (empty(j)) continue;
        if (tried++ === kSplitScan) { backPast = j; break; }
        const more = keptLetters(oldText(back), joined([newText(back), ...texts(from, j + 1)]), compare);
        if (more <= most) break;
        [cut, most] = [j + 1, more];
      }
      if (cut > from) back.news[1] = cut - 1;
    }
    let start = to;
    if (ahead) {
      let most = keptLetters(oldText(ahead), newText(ahead), compare);
      for (let j = to - 1, tried = 0; j >= cut && splits(j, ahead); j--) {
        if (empty(j)) continue;
        if (tried++ === kSplitScan) { aheadPast = j; break; }
        const more = keptLetters(oldText(ahead), joined([...texts(j, to), newText(ahead)]), compare);
        if (more <= most) break;
        [start, most] = [j, more];
      }
      if (start < to) ahead.news[0] = start;
    }
    // Past the scans, up to what the other side's scan took.
    if (backPast != null && backPast < start) {
      const scanned = cut, old = oldText(back);
      // Blocks [from, end) are weighed: as far as `reaches` goes from the start.
      let end = from;
      for (let size = -1, words = 0; end < start && splits(end, back); end++) {
        size += textOf(next.child(end)).length + 1;
        if (!reaches(size, words, old)) break;
        if (!empty(end)) words++;
      }
      const kept = keptEach([old], [backText, ...texts(from, end)], compare).after;
      for (let k = backPast; k < end && (empty(k) || holds(kept[k - from + 1], textOf(next.child(k)))); k++) if (!empty(k)) cut = k + 1;
      if (cut > scanned) back.far = { start: 0, ...back.far, end: cut - scanned };
    }
    if (aheadPast != null && aheadPast >= cut) {
      const scanned = start, old = oldText(ahead);
      let begin = to;
      for (let size = -1, words = 0; begin > cut && splits(begin - 1, ahead); begin--) {
        size += textOf(next.child(begin - 1)).length + 1;
        if (!reaches(size, words, old)) break;
        if (!empty(begin - 1)) words++;
      }
      const kept = keptEach([old], [...texts(begin, to), aheadText], compare).after;
      for (let k = aheadPast; k >= begin && (empty(k) || holds(kept[k - begin], textOf(next.child(k)))); k--) if (!empty(k)) start = k;
      if (start < scanned) ahead.far = { end: 0, ...ahead.far, start: scanned - start };
    }
  }
}

// The word comparison, wordDiff's way, of the old text of `group` (rewordPlan's) and its new texts
// `news` joined, a space between two. Where the group took blocks past those a split
// tries one more at a time (its `far`: { start, end }, the numbers of new blocks taken so at its
// start and at its end), the blocks it tried are compared as they were alone, and the words that
// comparison changes at each such end (up to the first kept) again with those further blocks: so
// the comments on the blocks it tried are placed as before, whatever the number of blocks further on.
export function groupDiff(group, news) {
  const { start = 0, end = 0 } = group.far ?? {};
  // Blocks taken so at both ends: the tried ones lie amid the old text, where their comparison
  // alone pairs their words with like words elsewhere (a paragraph of repeated sentences), and
  // those further with others still. The texts are compared whole instead, each word with its own.
  if (start && end) return wordDiff;
  let compare = wordDiff;
  if (end) compare = furtherDiff(-end, news.slice(start), compare);
  if (start) compare = furtherDiff(start, news, compare);
  return compare;
}

// groupDiff's comparison of `news` with the `n` further blocks at one end (at its start when more
// than 0, at its end when less), the blocks tried compared by `base`.
function furtherDiff(n, news, base) {
  // The new texts tried and those further, in order.
  const further = joined(n > 0 ? news.slice(0, n) : news.slice(news.length + n));
  const tried = joined(n > 0 ? news.slice(n) : news.slice(0, news.length + n));
  const merged = (all) => {
    const out = [];
    for (const p of all) {
      if (out.length && out[out.length - 1].kind === p.kind) out[out.length - 1] = { kind: p.kind, text: out[out.length - 1].text + p.text };
      else if (p.text) out.push(p);
    }
    return out;
  };
  return (before, after) => {
    // The pieces from the end facing the further texts, that end first.
    const pieces = n > 0 ? base(before, tried) : base(before, tried).reverse();
    // The words changed at that end (up to the first kept).
    let k = 0;
    while (k < pieces.length && pieces[k].kind !== "same") k++;
    const text = (kinds, some) => some.filter((p) => kinds.includes(p.kind)).map((p) => p.text);
    const ordered = (texts) => (n > 0 ? texts : [...texts].reverse()).join("");
    const put = (kept) => (n > 0 ? `${further} ${kept}` : `${kept} ${further}`);
    // Put in whole, as past the scan before: the words changed at that end taken out, the further
    // texts put in with those put in there.
    const whole = () => {
      const out = { kind: "out", text: ordered(text(["out"], pieces.slice(0, k))) };
      const into = { kind: "in", text: put(ordered(text(["in"], pieces.slice(0, k)))) };
      return n > 0 ? [out, into, ...pieces.slice(k)] : [into, out, ...pieces.slice(k)].reverse();
    };
    // The pieces `facing` (from that end, `later` after them) compared again with the further
    // texts; null when the words the further texts share are only here and there (the words kept
    // within them, or `anywhere` in what is compared): those are not theirs.
    const again = (facing, later, anywhere) => {
      const taken = ordered(text(["out", "same"], facing)), into = put(ordered(text(["in", "same"], facing)));
      // Of the words taken out, those within as many letters of them as the further texts have and
      // kReach more: those before (after) are of blocks put in whole, never on words of the further ones.
      const reach = into.length + kReach;
      let at = n > 0 ? Math.max(0, taken.length - reach) : Math.min(taken.length, reach);
      while (at > 0 && at < taken.length && /\S/.test(taken[at - 1])) at += n > 0 ? 1 : -1;
      const ends = n > 0 ? [{ kind: "out", text: taken.slice(0, at) }, ...wordDiff(taken.slice(at), into)]
        : [...wordDiff(taken.slice(0, at), into), { kind: "out", text: taken.slice(at) }];
      const [from, to] = anywhere ? [0, into.length] : n > 0 ? [0, further.length] : [into.length - further.length, into.length];
      let b = 0, kept = 0;
      for (const p of ends) {
        if (p.kind === "same") for (let i = 0; i < p.text.length; i++) if (b + i >= from && b + i < to && /\S/.test(p.text[i])) kept++;
        if (p.kind !== "out") b += p.text.length;
      }
      if (!holds(kept, further)) return null;
      return merged(n > 0 ? [...ends, ...later] : [...[...later].reverse(), ...ends]);
    };
    // The pieces from that end, up to a kept piece, whose words taken out and kept reach `length`
    // letters (a kept piece cut at the first space past them), or with `spare`, whose words taken
    // out are `length` letters more than those put in: { facing, later }.
    const reaching = (length, spare = false) => {
      const facing = [];
      let size = 0, i = 0;
      const done = () => size >= length && (i === pieces.length || pieces[i].kind === "same" || facing[facing.length - 1]?.kind === "same");
      while (i < pieces.length && !done()) {
        const p = pieces[i++];
        if (!spare && p.kind === "same" && size + p.text.length > length) {
          const need = length - size, t = p.text;
          // From that end: the head of the text when it is the start, its tail when the end.
          let c = need;
          if (n > 0) while (c < t.length && /\S/.test(t[c])) c++;
          else { c = t.length - need; while (c > 0 && /\S/.test(t[c - 1])) c--; }
          const [mine, left] = n > 0 ? [t.slice(0, c), t.slice(c)] : [t.slice(c), t.slice(0, c)];
          if (mine) facing.push({ kind: "same", text: mine });
          size = length;
          if (left) return { facing, later: [{ kind: "same", text: left }, ...pieces.slice(i)] };
          continue;
        }
        facing.push(p);
        if (spare ? p.kind !== "same" : p.kind !== "in") size += (p.kind === "in" ? -1 : 1) * p.text.length;
      }
      return { facing, later: pieces.slice(i) };
    };
    // The words changed at that end compared again, as the scan left them; put in whole failing that.
    const first = again(pieces.slice(0, k), pieces.slice(k), true) ?? merged(whole());
    // The letters of `before` a comparison keeps.
    const keptOf = (all) => {
      const kept = [];
      let a = 0;
      for (const p of all) {
        if (p.kind === "same") for (let i = 0; i < p.text.length; i++) if (/\S/.test(p.text[i])) kept.push(a + i);
        if (p.kind !== "in") a += p.text.length;
      }
      return kept;
    };
    // Whether the comparison `now` keeps every letter `was` keeps, and more.
    const keepsMore = (now, was) => {
      const then = keptOf(was), kept = new Set(keptOf(now));
      return kept.size > then.length && then.every((a) => kept.has(a));
    };
    // When the comparison kept the very first words at that end, though the further texts lie
    // beyond them, and those are no more letters than the further texts have and kReach more: they
    // and the words changed after them (up to the next kept) compared again instead, when that
    // keeps all the words the other way keeps and more. So the words of the further texts the
    // comparison kept on other copies of repeated words go back to them, and keep what marks them.
    let best = first;
    if (!(k > 0 || !pieces.length || pieces[0].text.length > further.length + kReach)) {
      let rest = 1;
      while (rest < pieces.length && pieces[rest].kind !== "same") rest++;
      const wider = rest > 1 && again(pieces.slice(0, rest), pieces.slice(rest));
      if (wider && keepsMore(wider, first)) best = wider;
    }
    // Then the old words at that end, as many letters as the further texts have (failing that, as
    // far as the words taken out there are that many letters more than those put in), compared
    // again with them, when that keeps all the words the other ways keep and more. Where the words
    // at that end are like those after them (a paragraph of repeated sentences), the comparison
    // with the blocks tried keeps them on those blocks' words and takes out others past them, a
    // sentence of its own among them: the words changed up to the next kept reach no further than
    // those, and the further texts, which hold that sentence, are found only so.
    for (const spare of [false, true]) {
      const { facing, later } = reaching(further.length, spare);
      const broad = again(facing, later);
      if (broad && keepsMore(broad, best)) {
        best = broad;
        break;
      }
    }
    // The texts compared whole, when that keeps all the words the pieces' way keeps and more: past
    // a reworded block among the further ones, that way can take like words out of the blocks
    // tried and put them in again beside, a comment on them with them.
    const plain = wordDiff(before, after);
    return keepsMore(plain, best) ? plain : best;
  };
}

// How many letters more than the new blocks past the scan have their old words are looked for in.
const kReach = 100;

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

// Whether a block of `text`, `kept` of its letters kept in one comparison of all the blocks of a
// split (a merge), is one the kept block was cut into (made of): it keeps at least half its letters.
// A new paragraph put in among the pieces keeps few, those it shares with the pieces beside it (a
// closing "she."), and the comparison may take those from either; the blocks from it on are put in
// (taken out) whole, as past the scan before.
const holds = (kept, text) => 2 * kept >= text.replace(/\s+/g, "").length;

// Whether a block next to the kept block of `text`, with `tried` blocks of words between, all of
// `size` letters with it, is compared with it: the first kSplitScan blocks of words always are,
// whatever their length (as many as a split always tried), and those past them while within twice
// the letters of `text` and kPutIn more (words a suggestion put in), so that many new paragraphs
// put after a reworded one cost no more than its own words.
const reaches = (size, tried, text) => tried < kSplitScan || size <= 2 * text.length + kPutIn;
const kSplitScan = 32, kPutIn = 10000;

// The indices first..last of [first, last].
export const range = ([first, last]) => Array.from({ length: Math.max(0, last - first + 1) }, (_, x) => first + x);
