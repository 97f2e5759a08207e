// Calls of a note marked by a sign ("*") are text under the note's `extra` mark, and the editor
// joins text of the same marks into one: two such calls a deletion brings side by side ("a* b*"
// with " b" taken) would become one call "**", the mark of another note. Each call takes the
// other `twin` of the call before it (schema.js), so they stay two.
import { Plugin } from "prosemirror-state";
import { ReplaceStep } from "prosemirror-transform";
import { schema } from "./schema.js";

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
