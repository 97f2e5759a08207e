// The author's undo and redo of a card's change take back that change alone. A change in a card's
// form puts the card's whole record in place of the one before, and the history puts back the
// whole record it replaced: a guest's words in the card since (another field, or elsewhere in the
// same one) went with it, where a paragraph's undo keeps them. Each record the history puts back
// is read against the record it expects to find there (the one its change made): what others
// changed in the card meanwhile is kept, as it stands, where the author's own change did not reach.
import { Plugin } from "prosemirror-state";
import { ReplaceStep } from "prosemirror-transform";
import { editRuns, runsText } from "./runs.js";

// For a record a change of the author's (or the history's) took out, the record that change put in
// its place: what the history expects to find when it puts the first back.
const expected = new WeakMap();

export function cardUndoPlugin() {
  return new Plugin({
    appendTransaction(transactions, oldState, state) {
      const fixes = [];
      transactions.forEach((tr, i) => {
        if (tr.getMeta("history$")) fixes.push(...keptBeside(tr, transactions.slice(i + 1)));
        if (tracked(tr)) for (const put of cardPuts(tr)) expected.set(put.was, put.now);
      });
      let fix = null;
      for (const { at, now, block } of fixes) {
        const node = state.doc.nodeAt(at);
        if (node?.attrs.block !== now) continue;  // changed again since, by another plugin
        fix ??= state.tr;
        fix.setNodeMarkup(at, null, { ...node.attrs, block });
      }
      // The state never hands a plugin the transactions it added itself.
      if (fix) for (const put of cardPuts(fix)) expected.set(put.was, put.now);
      return fix;
    },
  });
}

// Whether the history holds `tr`'s steps (its root's, for a step a plugin added).
function tracked(tr) {
  const root = tr.getMeta("appendedTransaction");
  return tr.getMeta("addToHistory") !== false && root?.getMeta("addToHistory") !== false;
}

// The steps of `tr` that put a card's record in place of another of the same card, each with where
// it stands (before the step), the record it took out and the one it put in.
function cardPuts(tr) {
  const puts = [];
  tr.steps.forEach((step, i) => {
    if (!(step instanceof ReplaceStep) || step.to !== step.from + 1 || step.slice.openStart || step.slice.openEnd
      || step.slice.content.childCount !== 1) return;
    const was = tr.docs[i].nodeAt(step.from), node = step.slice.content.firstChild;
    const a = was?.attrs.block, b = node.attrs.block;
    if (was?.type !== node.type || !a || !b || a.id !== b.id || a.kind !== b.kind) return;
    puts.push({ step: i, at: step.from, was: a, now: b });
  });
  return puts;
}

// The records an undo or redo `tr` should have put: each record it puts read against the one it
// expected to find, one after another where it puts several on one card. `later`: the transactions
// after it, whose steps move the places. Answers the places (in the state after `later`), with the
// record put there and the one meant.
function keptBeside(tr, later) {
  const standing = new Map();  // place before the next step → the record meant to stand there
  const puts = new Map(cardPuts(tr).map((put) => [put.step, put]));
  tr.steps.forEach((step, i) => {
    const put = puts.get(i);
    const found = put ? standing.get(put.at) ?? put.was : null;
    const moved = new Map();
    for (const [at, block] of standing) {
      const to = step.getMap().mapResult(at, 1);
      if (!to.deleted && at !== put?.at) moved.set(to.pos, block);
    }
    standing.clear();
    for (const [at, block] of moved) standing.set(at, block);
    if (!put) return;
    const wanted = expected.get(put.now);
    standing.set(put.at, wanted && wanted !== found ? keep(wanted, put.now, found) : put.now);
  });
  const fixes = [];
  for (let [at, block] of standing) {
    const now = tr.doc.nodeAt(at)?.attrs.block;
    if (block === now || same(block, now)) continue;
    for (const next of later) at = next.mapping.map(at, 1);
    fixes.push({ at, now, block });
  }
  return fixes;
}

// `mine` (what the history puts back) with what `theirs` (what stands) changed of `base` (what
// the history expected): field by field, text by the stretch each changed. Where both changed
// the same stretch, theirs stands.
function keep(base, mine, theirs) {
  if (same(theirs, base)) return mine;
  if (same(mine, base) || same(mine, theirs)) return theirs;
  if ([base, mine, theirs].every((v) => typeof v === "string")) return spliced(base, mine, theirs, (a, b) => a === b) ?? theirs;
  if ([base, mine, theirs].every((v) => isRecord(v) && !Array.isArray(v))) {
    const out = {};
    for (const key of new Set([...Object.keys(theirs), ...Object.keys(mine)])) {
      const value = keep(base[key], mine[key], theirs[key]);
      if (value !== undefined) out[key] = value;
    }
    return out;
  }
  if (![base, mine, theirs].every(Array.isArray)) return theirs;
  if ([base, mine, theirs].every(isRuns)) {
    const text = spliced(runsText(base), runsText(mine), runsText(theirs), (a, b) => a === b);
    return text === null ? theirs : editRuns(theirs, text);
  }
  return spliced(base, mine, theirs, same, keep) ?? theirs;
}

// The stretch `b` changed of `a`: [start, end in a, end in b].
function stretch(a, b, eq) {
  let start = 0;
  while (start < a.length && start < b.length && eq(a[start], b[start])) start++;
  let tail = 0;
  while (tail < a.length - start && tail < b.length - start && eq(a[a.length - 1 - tail], b[b.length - 1 - tail])) tail++;
  return [start, a.length - tail, b.length - tail];
}

// `theirs` with the stretch `mine` changed of `base`, where theirs left that stretch alone (a text
// or a list); an entry both changed is kept field by field (`inner`). Null when the stretches cross.
function spliced(base, mine, theirs, eq, inner = null) {
  const [ms, me, mb] = stretch(base, mine, eq), [ts, te, tb] = stretch(base, theirs, eq);
  const join = (head, middle, rest) => (typeof base === "string" ? head + middle + rest : [...head, ...middle, ...rest]);
  if (me <= ts || te <= ms) {
    const shift = ms >= te ? tb - te : 0;
    return join(theirs.slice(0, ms + shift), mine.slice(ms, mb), theirs.slice(me + shift));
  }
  if (inner && ms === ts && me === ms + 1 && te === me && mb === me && tb === me) {
    return join(theirs.slice(0, ms), [inner(base[ms], mine[ms], theirs[ms])], theirs.slice(me));
  }
  return null;
}

const isRecord = (v) => v !== null && typeof v === "object";
const isRuns = (list) => list.every((r) => isRecord(r) && typeof r.text === "string");
const same = (a, b) => a === b || (isRecord(a) && isRecord(b) && JSON.stringify(a) === JSON.stringify(b));
