// The note calls among the words a suggestion rewords, glued to a word ("toll" and a call "3"
// reworded "road3"): which of them stay calls, and which of the author's letters beside them
// keep their own runs.
const isCall = (run) => Boolean(run && (run.footnoteRef || run.endnoteRef));
const digit = (letter) => /[0-9]/.test(letter ?? "");
const shared = (a, b, fromEnd, most = Math.min(a.length, b.length)) => {
  let n = 0;
  while (n < most && (fromEnd ? a[a.length - 1 - n] === b[b.length - 1 - n] : a[n] === b[n])) n++;
  return n;
};

// Whether a call in the change beginning at `from` cannot be placed by its letters (`pieces`, as
// wordDiff gives them; `own`, the call's text), the change then reading as it always has:
// - its change puts the call's text in more often than it takes it out ("road" and a call "3" to
//   "road319,3"), or another change puts it in at all ("and paid", a call "3" to "and3 salt3"):
//   which copy the call went to cannot be told, and the call is not moved onto digits put in;
// - a word its change puts in is one another change takes out ("tolls", a call "3", " and1" to
//   "and3"): the author's word moved beside the digits, not a word reworded around the call;
// - its change puts in the text of a call another change takes out ("ooze;", a call "‡", ". paid(",
//   a call "3" to "Jones ‡ paid3"): calls moved, not kept where they were.
export function callsUnplaced(pieces, runs, starts) {
  const changes = [];
  let open = null, at = 0;
  for (const piece of pieces) {
    if (piece.kind === "same") open = null;
    else {
      if (!open) changes.push(open = { at, out: "", put: "" });
      if (piece.kind === "out") open.out += piece.text;
      else open.put += piece.text;
    }
    if (piece.kind !== "in") at += piece.text.length;
  }
  const occurrences = (text, own) => text.split(own).length - 1;
  const wordsOf = (text) => text.split(/[^\p{L}]+/u).filter(Boolean);
  return (own, from) => {
    const mine = changes.find((c) => c.at === from);
    const others = changes.filter((c) => c !== mine);
    const takenElsewhere = new Set(others.flatMap((c) => wordsOf(c.out)));
    const callsElsewhere = runs.filter((run, index) => isCall(run) && run.text && others.some((c) =>
      starts[index] >= c.at && starts[index] + run.text.length <= c.at + c.out.length));
    return others.some((c) => occurrences(c.put, own) > 0) ||
      (mine && (occurrences(mine.put, own) > occurrences(mine.out, own) ||
        wordsOf(mine.put).some((word) => takenElsewhere.has(word)) ||
        callsElsewhere.some((run) => mine.put.includes(run.text))));
  };
}

// The change `{ at, out, text }` of `before` (held in `runs`, each starting at `starts`) as pieces
// in reading order: ["keep", start, length], text of `before` kept with its runs' marks, and
// ["put", start, out, text], words put in over `out` letters of `before` from `start`. Null where
// no call is among the letters taken out, or where the reading would lose the call whose marks
// the words take (`host`): the change then reads as it always has, every call kept that way kept.
export function callsKept(runs, starts, before, change, host, unplaced = () => false) {
  const from = change.at, to = from + change.out, text = change.text, taken = before.slice(from, to);
  const calls = runs.flatMap((run, index) => {
    const start = starts[index], end = start + (run.text || "").length;
    return isCall(run) && start >= from && end <= to && end > start ? [{ index, start, end }] : [];
  });
  if (!calls.length || calls.some((c) => unplaced(before.slice(c.start, c.end), from))) return null;
  const opening = shared(taken, text, false), closing = shared(taken, text, true);
  const lastEnd = Math.max(...calls.map((c) => c.end));
  // The digits of an author's number glued to a call on its other side (none beside another call:
  // calls side by side keep to the calls' own rule).
  const numberAfter = (c) => (isCall(runs[c.index + 1]) ? 0 : taken.slice(c.end - from).match(/^[0-9]*/)[0].length);
  const numberBefore = (c, lo) => (isCall(runs[c.index - 1]) ? 0 : before.slice(lo, c.start).match(/[0-9]*$/)[0].length);
  // A call whose text comes again right after it (before it, for a call closing the words), in the
  // old words or the new, or in another call taken out, cannot be told from its twin: "paid" and a
  // call "45" to "paid4545".
  const twice = (c, head) => {
    const own = before.slice(c.start, c.end), n = own.length;
    if (calls.some((other) => other !== c && before.slice(other.start, other.end) === own)) return true;
    if (head) return text.slice(c.end - from, c.end - from + n) === own || taken.slice(c.end - from, c.end - from + n) === own;
    const at = text.length - (to - c.start);
    return (at >= n && text.slice(at - n, at) === own) || (c.start - from >= n && before.slice(c.start - n, c.start) === own);
  };
  // A call stays glued to words on the side it was glued to: "toll" and a call "3" to "the 3" would
  // make it a word of its own.
  const glued = (at, put) => /\s/.test(before[at] ?? " ") || (put >= 0 && put < text.length && !/\s/.test(text[put]));
  // Digits beside a call that are another call's, kept whole, are no author's ("Smith", a call "4",
  // " and Jones", a call "5" to "Smith45").
  const callsAfter = (at) => calls.some((c) => c.end === to && text.slice(at) === before.slice(c.start, to));
  // The tests for a call kept at one end of the words, read from that end (`side`): `reach`, the
  // letters from that end through the call; `near`, the letters the old and new words share from
  // that end (for the tail, past the letters kept at the head), `far`, those they share from the
  // other end; `inner(k)`, where in the new words the letter k past the call lies (0, the one beside
  // it); `edge`, the call's own letter on its inner side; `number`, the digits of an author's number
  // glued to it there; `newInside` and `oldInside`, the letters of the new and old words past it;
  // `sideBySide`, calls brought side by side there. "Past", "before" and "after" are read from that
  // end: for the tail, the new words end with the same letters through the call.
  // A call is kept where the new words begin with the same letters through it.
  const sameThrough = (side) => side.reach <= side.near;
  // No digits put in are glued to it ("the" and a call "1" to "the121": they may be the call's
  // own), but for calls brought side by side.
  const noDigitsGlued = (side) =>
    !(digit(text[side.inner(0)]) && digit(before[side.edge]) && !side.sideBySide);
  // A number of the author's glued to it is kept whole and not run on ("1990" and a call "1" to
  // "1991" is the year changed; "3" and "2 salt" to "32salt" keeps both).
  const numberWhole = (side) =>
    side.near >= side.reach + side.number && !digit(text[side.inner(side.number)]);
  const digitsAlone = (side) => (side.number === 0 ? noDigitsGlued(side) : numberWhole(side));
  // It is not left glued to other words of the author's kept beside it ("Salt 12river.2" to "Salt2"
  // may be a "2" put in), but for calls brought side by side.
  const leftOnAuthors = (side) => side.far >= side.newInside && side.oldInside > side.far && !side.sideBySide;
  // The author's words past the last call on its inner side still fit after it ("1991" and a call
  // "1" to "1991": the letters are the word's, the call is taken out).
  const wordsFit = (farShared, authors, room) => Math.min(farShared, authors) <= room;
  const keptBy = (side) => sameThrough(side) && side.wordsFit && digitsAlone(side) && !side.twin &&
    side.glued && !leftOnAuthors(side);
  // A call opening the words, by the tests above from the start.
  const headOf = (c) => {
    const reach = c.end - from;
    const side = {
      reach, near: opening, far: closing, inner: (k) => reach + k, edge: c.end - 1,
      number: numberAfter(c), sideBySide: callsAfter(reach),
      newInside: text.length - reach, oldInside: to - c.end,
      wordsFit: wordsFit(closing, to - lastEnd, text.length - reach),
      twin: twice(c, true), glued: glued(c.end, reach),
    };
    return keptBy(side) ? reach : 0;
  };
  const head = Math.max(0, ...calls.map(headOf));
  const hostCall = calls.find((c) => runs[c.index] === host);
  // A call closing the words, after those kept at their head, by the same tests from the end.
  const ending = shared(taken.slice(head), text.slice(head), true);
  const firstStart = (lo, hi) => Math.min(hi, ...calls.filter((c) => c.start >= lo && c.end <= hi).map((c) => c.start));
  const tailOf = (c) => {
    const reach = to - c.start, at = text.length - reach;
    if (c.start < from + head) return 0;
    const side = {
      reach, near: ending, far: opening, inner: (k) => at - 1 - k, edge: c.start,
      number: numberBefore(c, from + head), sideBySide: head > 0 && at === head,
      newInside: at, oldInside: c.start - from,
      // read after the calls kept at the head
      wordsFit: wordsFit(opening - head, firstStart(from + head, to - reach) - from - head, at - head),
      twin: twice(c, false), glued: glued(c.start - 1, at - 1),
    };
    return keptBy(side) ? reach : 0;
  };
  const tail = Math.max(0, ...calls.map(tailOf));
  const kept = (c) => c.end <= from + head || c.start >= to - tail;
  // With no call kept the change is words put in over words taken out, reading as it always has:
  // matching the author's letters at its ends would run across words taken out ("A", a call "23",
  // "; 3" to "A23" would give the "3" the look of the "3" taken out).
  if (!calls.some(kept)) return null;
  // A call taken out whose text the new words still hold beside one kept may be either: "toll" and
  // calls "12", "23" to "12inSalt23".
  if (calls.some((c) => !kept(c) && text.includes(before.slice(c.start, c.end)))) return null;
  // The call the words take their marks from is kept as it always was where the rules would not
  // keep it, or where the new words hold its text twice (which of them is the call cannot be told).
  if (hostCall && (!kept(hostCall) || text.indexOf(before.slice(hostCall.start, hostCall.end)) !==
      text.lastIndexOf(before.slice(hostCall.start, hostCall.end)))) return null;
  // Between the calls kept, the author's letters the new words begin and end with keep their own
  // runs (never a call's, whose keys would make them the call again); the rest are words put in.
  const lo = from + head, hi = to - tail, middle = text.slice(head, text.length - tail);
  const plain = (at) => !isCall(runs[starts.findLastIndex((s) => s <= at)]);
  // Only letters glued to a call kept are the author's: at an end with no call kept, the match
  // could run into words taken out (" salt Salt" to "salt" is not "s" and a bold "alt").
  let fore = 0, aft = 0;
  while (head > 0 && fore < Math.min(hi - lo, middle.length) && before[lo + fore] === middle[fore] && plain(lo + fore)) fore++;
  while (tail > 0 && fore + aft < Math.min(hi - lo, middle.length) && before[hi - 1 - aft] === middle[middle.length - 1 - aft] &&
         plain(hi - 1 - aft)) aft++;
  return [["keep", from, head], ["keep", lo, fore],
    ["put", lo + fore, hi - lo - fore - aft, middle.slice(fore, middle.length - aft)],
    ["keep", hi - aft, aft], ["keep", hi, tail]];
}
