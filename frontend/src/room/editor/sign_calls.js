// Calls of a note marked by a sign ("*") are text under the note's `extra` mark, and the editor
// joins text of the same marks into one: two such calls a deletion brings side by side ("a* b*"
// with " b" taken) would become one call "**", the mark of another note. Each call takes the
// other `twin` of the call before it (schema.js), so they stay two. A change that gives calls new
// keys (an index mark, a note put back under a new identifier, another note of theirs taken)
// gives them their twins anew (callsTwinned).
import { Plugin } from "prosemirror-state";
import { ReplaceStep } from "prosemirror-transform";
import { schema } from "./schema.js";

// The twin of each stretch of a paragraph in turn, given for each the keys (JSON) of the note it
// calls by a sign, or null, and the twin it has now (0 for all, by default): a call right after a
// call of the same keys takes the other twin than that one's, every other stretch keeps its own.
// Along calls of one note side by side read afresh, 0 and 1 in turn.
export function twinsAlong(calls, now = calls.map(() => 0)) {
  const twins = [];
  calls.forEach((call, i) => {
    twins.push(i && call !== null && call === calls[i - 1] && now[i] === twins[i - 1] ? 1 - now[i] : now[i]);
  });
  return twins;
}

// The sign call's mark a text node carries, if it is one.
const callMark = (node) => {
  const mark = node?.isText ? node.marks.find((m) => m.type === schema.marks.extra) : null;
  return mark && (mark.attrs.keys.footnoteRef || mark.attrs.keys.endnoteRef) ? mark : null;
};

// The places, in the document after `tr`, where a step of it that put in no text joined a sign
// call ending where it took to one of the same marks beginning where it ended, and the length of
// the call after. Letters taken inside one call ("***" to "**") leave it one call.
function joinsIn(tr) {
  const joins = [];
  tr.steps.forEach((step, i) => {
    if (!(step instanceof ReplaceStep) || step.from === step.to || step.slice.content.textBetween(0, step.slice.content.size) !== "") return;
    const $from = tr.docs[i].resolve(step.from), $to = tr.docs[i].resolve(step.to);
    const before = $from.nodeBefore, after = $to.nodeAfter;
    if ($from.textOffset === 0 && $to.textOffset === 0 && callMark(before) && callMark(after) && before.sameMarkup(after)) {
      joins.push({ pos: tr.mapping.slice(i).map(step.from, -1), length: after.nodeSize });
    }
  });
  return joins;
}

// The call after `pos` (`length` long) and each call of its note right after it take the twin
// other than the call before them: [from, to, twin] for those whose twin that changes (all of
// one note's keys, those of the call before `pos`).
function alternated(doc, pos, length) {
  const $pos = doc.resolve(pos), first = callMark($pos.nodeBefore);
  const next = callMark($pos.nodeAfter);
  if (!first || !next || !first.eq(next)) return [];
  const changes = [[pos, pos + length, 1 - first.attrs.twin]];
  for (let at = pos + length, twin = first.attrs.twin; at < $pos.end(); twin = 1 - twin) {
    const node = doc.resolve(at).nodeAfter, mark = callMark(node);
    if (!mark || JSON.stringify(mark.attrs.keys) !== JSON.stringify(first.attrs.keys) || mark.attrs.twin === twin) break;
    changes.push([at, at + node.nodeSize, twin]);
    at += node.nodeSize;
  }
  return changes;
}

export const signCallsApart = new Plugin({
  appendTransaction(transactions, _old, state) {
    let joins = [];
    for (const tr of transactions) {
      joins = [...joins.map(({ pos, length }) => ({ pos: tr.mapping.map(pos, -1), length })), ...joinsIn(tr)];
    }
    if (!joins.length) return null;
    const tr = state.tr;
    for (const { pos, length } of joins) {
      const keys = callMark(tr.doc.resolve(pos).nodeBefore)?.attrs.keys;
      for (const [from, to, twin] of alternated(tr.doc, pos, length)) tr.addMark(from, to, schema.marks.extra.create({ keys, twin }));
    }
    return tr.docChanged ? tr : null;
  },
});

// A place in `tr`'s document as it is now where the text before and the text after are two
// (two calls, if both are calls), for callsTwinned once `tr` holds its other steps. `whole`: only
// where the letters of the note on either side read as whole signs, calls of their own (an index
// mark's edge may fall between two halves of one call "**" that an earlier one split).
export const cutAt = (tr, pos, whole = false) => ({ pos, step: tr.steps.length, whole });

// The note a call's `keys` name, as signsIn's map names it.
const noteOf = (keys) => (keys.footnoteRef ? `Footnote:${keys.footnoteRef}` : `Endnote:${keys.endnoteRef}`);

// Each note's sign, trimmed, by kind and id, from the cards of `doc` and the note records `beyond`.
function signsIn(doc, beyond = []) {
  const signs = new Map();
  const read = (block) => {
    if (block && (block.kind === "Footnote" || block.kind === "Endnote") && typeof block.marker === "string") {
      signs.set(`${block.kind}:${block.id}`, block.marker.trim());
    }
  };
  beyond.forEach(read);
  doc.descendants((node) => {
    read(node.attrs.block);
    return !node.isTextblock && !node.isAtom;
  });
  return signs;
}

// The stretches of the paragraph starting at `start` in `doc`: its nodes, cut at `cuts` too.
function stretchesOf(doc, start, cuts) {
  const stretches = [];
  doc.resolve(start).parent.forEach((node, offset) => {
    let from = start + offset;
    const end = from + node.nodeSize;
    for (const cut of [...cuts.filter((p) => p > from && p < end).sort((a, b) => a - b), end]) {
      if (cut === from) continue;
      stretches.push({ from, to: cut, mark: callMark(node), node, text: node.text?.slice(from - start - offset, cut - start - offset) });
      from = cut;
    }
  });
  return stretches;
}

// What a call must share with the call beside it for the editor to join the two: its note's keys
// and its other marks (a bold "*" beside a plain "*" stays two without a twin of its own).
const joinKey = (node, mark) => JSON.stringify([mark.attrs.keys, node.marks.filter((m) => m !== mark).map((m) => m.toJSON())]);

// The runs of `stretches` the editor joined into one call (stretches of one text node), each cut
// only at places not in `standing`: the stretches of each run in turn.
function joinedRuns(stretches, standing) {
  const runs = [];
  stretches.forEach((stretch, i) => {
    const before = stretches[i - 1];
    if (stretch.mark && before?.node === stretch.node && !standing.has(stretch.from)) runs[runs.length - 1].push(stretch);
    else runs.push([stretch]);
  });
  return runs.filter((run) => run.length > 1);
}

// The cuts of whole calls that stand inside one run of a note's letters the editor joined (its
// stretches, `run`). Where the run reads along as whole signs ("‡‡" "‡" "‡" of the sign "‡‡": the
// whole call, then the two halves of another), it is cut between them; else (the halves "‡" "‡"
// of one call, a run not a whole number of signs) a cut stands only between two stretches that
// each read as the sign, "*" and "*", and the halves of a call join again.
// `bounded`: no letter of the note touches the run on either side, so the run starts and ends
// where calls do (a bold letter of a call beside it leaves the run's first call unknown).
function wholeCuts(run, isSign, bounded) {
  if (bounded) {
    const cuts = [];
    let text = "";
    for (const stretch of run) {
      text += stretch.text;
      if (isSign({ mark: stretch.mark, text })) {
        cuts.push(stretch.to);
        text = "";
      }
    }
    if (text === "") return cuts.slice(0, -1);
  }
  return run.slice(1).filter((right, i) => isSign(run[i]) && isSign(right)).map(({ from: at }) => at);
}

// Gives on `tr` each call by a sign of the paragraphs holding `cuts` (from cutAt) the twin of its
// place along them, text the editor joined at a cut standing as two calls. `beyond`: the records
// of notes whose cards lie outside `tr`'s document (a long chapter's beyond its window).
export function callsTwinned(tr, cuts, beyond = []) {
  const byBlock = new Map();  // a paragraph's start -> the cuts in it
  for (const { pos, step, whole } of cuts) {
    const at = tr.mapping.slice(step).map(pos);
    const $at = tr.doc.resolve(at);
    if (!$at.parent.inlineContent) continue;
    if (!byBlock.has($at.start())) byBlock.set($at.start(), []);
    byBlock.get($at.start()).push({ at, whole });
  }
  let signs = null;
  const isSign = (stretch) => {
    signs ??= signsIn(tr.doc, beyond);
    const sign = signs.get(noteOf(stretch.mark.attrs.keys));
    return sign !== undefined && stretch.text.trim() === sign;
  };
  for (const [start, all] of byBlock) {
    const stretches = stretchesOf(tr.doc, start, all.map(({ at }) => at));
    const standing = new Set(all.filter(({ whole }) => !whole).map(({ at }) => at));
    const kept = new Set(standing);
    // Text the editor joined, read run by run between the cuts that stand whatever it reads.
    const ofNote = (stretch, run) => stretch?.mark && noteOf(stretch.mark.attrs.keys) === noteOf(run[0].mark.attrs.keys);
    for (const run of joinedRuns(stretches, standing)) {
      const first = stretches.indexOf(run[0]), bounded = !ofNote(stretches[first - 1], run) && !ofNote(stretches[first + run.length], run);
      for (const at of wholeCuts(run, isSign, bounded)) kept.add(at);
    }
    const final = kept.size === new Set(all.map(({ at }) => at)).size ? stretches : stretchesOf(tr.doc, start, [...kept]);
    const twins = twinsAlong(final.map(({ mark, node }) => (mark ? joinKey(node, mark) : null)), final.map(({ mark }) => mark?.attrs.twin ?? 0));
    final.forEach(({ from, to, mark }, i) => {
      if (mark && mark.attrs.twin !== twins[i]) tr.addMark(from, to, schema.marks.extra.create({ keys: mark.attrs.keys, twin: twins[i] }));
    });
  }
  return tr;
}
