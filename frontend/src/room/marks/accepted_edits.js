// Suggested edits accepted while the book is open, made in the room's own text as the author's
// typing would be: the chapter and the cursor stay where they were, and undo takes an edit back.
import { Fragment, Slice } from "prosemirror-model";
import { ReplaceStep } from "prosemirror-transform";
import { closeHistory } from "prosemirror-history";
import { docFromBlocks } from "../editor/chapter_doc.js";
import { blockText } from "../editor/block_text.js";
import { wordDiff } from "../editorial/text_diff.js";
import { historyMeta } from "../outline/chapter_history.js";
import { kWindowBlocks, windowMeta } from "../chapter_window.js";
import { flatten } from "../outline/outline.js";
import { followHeads, heldHeads, headsWith } from "../outline/chapter_heads.js";
import { followAcceptedEdit, markCommentsAnew, parkDroppedComments, parkFollowedAnew } from "../editorial/comment_places.js";
import { groupDiff, range, rewordPlan } from "../editorial/reword_plan.js";

// Where the patch's blocks are in the section's list: [start, end), or null when they are not.
function runOf(nodes, patch) {
  let at;
  if (patch.before.length) at = nodes.findIndex((n) => n.id === patch.before[0].id);
  else if (patch.precedingId == null) at = 0;
  else {
    at = nodes.findIndex((n) => n.id === patch.precedingId);
    if (at >= 0) at++;
  }
  const end = at + patch.before.length;
  return at < 0 || end > nodes.length ? null : [at, end];
}

// `tr` making the blocks `after` of the document's blocks from `from` to `to` by changing only what
// changes, as rewordPlan decides it: the paragraphs of each of its groups joined into one (their
// words, a space between), reworded in place (its changed words replaced, its formatting changed
// as a mark is) and split into its new paragraphs again; blocks between groups taken out and new
// ones put in whole, so that the words kept keep what marks them (a comment's words) through the
// edit and its undo; null when not so.
function rewordedIn(tr, from, to, after) {
  const doc = tr.doc, next = docFromBlocks(after);
  const $from = doc.resolve(from);
  if ($from.depth !== 0 || next.childCount !== after.length) return null;
  const olds = [];
  for (let at = from, i = $from.index(); at < to; i++) {
    const node = doc.maybeChild(i);
    if (!node) return null;
    olds.push({ at, node });
    at += node.nodeSize;
  }
  if (olds.length && olds[olds.length - 1].at + olds[olds.length - 1].node.nodeSize !== to) return null;
  const plan = rewordPlan(olds.map(({ node }) => node), after, next);
  if (!plan) return null;
  const { groups } = plan;
  // From the end, so that the places before stay as they were.
  let end = to;
  for (let g = groups.length - 1; g >= -1; g--) {
    const group = groups[g], ahead = groups[g + 1];
    const start = g < 0 ? from : olds[group.olds[1]].at + olds[group.olds[1]].node.nodeSize;
    const put = range([g < 0 ? 0 : group.news[1] + 1, (ahead ? ahead.news[0] : after.length) - 1]).map((j) => next.child(j));
    if (start !== end || put.length) tr.replaceWith(start, end, put);
    if (g < 0) break;
    const at = olds[group.olds[0]].at;
    for (let k = group.olds[1]; k > group.olds[0]; k--) {
      tr.join(olds[k].at);
      tr.insertText(" ", olds[k].at - 1);
    }
    const parts = range(group.news).map((j) => next.child(j));
    const compare = groupDiff(group, parts.map((part) => blockText(part).text));
    rewordOne(tr, at, tr.doc.nodeAt(at), joinedBlock(next.child(group.i), parts), compare);
    if (!splitInto(tr, at, parts)) return null;
    end = at;
  }
  return { tr, plan };
}

// The paragraphs `parts` as one block of the kind and attributes of `main`, a space between them.
function joinedBlock(main, parts) {
  if (parts.length === 1) return parts[0];
  const space = main.type.schema.text(" ");
  return main.type.create(main.attrs, parts.reduce((content, part, i) => (i ? content.addToEnd(space) : content).append(part.content),
    Fragment.empty));
}

// The block at `at` in `tr`, reworded as `parts` joined, split into them (the space between each
// two taken out); false when it does not give them exactly.
function splitInto(tr, at, parts) {
  let offset = parts.reduce((size, part) => size + part.content.size + 1, -1);
  // Each space made the end of one part and the start of the next, with that part's kind and
  // attributes, in one step: a paragraph cut into thousands takes as many steps, not three times as many.
  for (let j = parts.length - 1; j > 0; j--) {
    offset -= parts[j].content.size + 1;
    const pos = at + 1 + offset;
    const cut = Fragment.from([parts[j - 1].type.create(), parts[j].type.create(parts[j].attrs)]);
    tr.step(new ReplaceStep(pos, pos + 1, new Slice(cut, 1, 1)));
  }
  if (!tr.doc.nodeAt(at)) return false;
  tr.setNodeMarkup(at, parts[0].type, parts[0].attrs);
  const first = tr.doc.resolve(at).index();
  return parts.every((part, k) => tr.doc.maybeChild(first + k)?.eq(part));
}

// Paragraph `old` at `at` made `now` in `tr`: its changed words replaced, then its formatting.
function rewordOne(tr, at, old, now, compare = wordDiff) {
  if (old.eq(now)) return;
  // The stretches of text changed, each with its place in the old text and in the new.
  const a = blockText(old), b = blockText(now), changes = [];
  let i = 0, j = 0, change = null;
  // The same words, as the comments on them take them (see placeThrough): none changed.
  for (const piece of a.text === b.text ? [] : compare(a.text, b.text)) {
    const n = piece.text.length;
    if (piece.kind === "same") {
      change = null;
      i += n;
      j += n;
      continue;
    }
    if (!change) changes.push(change = { i, j, ia: i, jb: j });
    if (piece.kind === "out") change.ia = i += n;
    else change.jb = j += n;
  }
  for (const c of changes.reverse()) {
    tr.replace(at + 1 + a.from(c.i), at + 1 + a.from(c.ia), now.slice(b.from(c.j), b.from(c.jb)));
  }
  tr.setNodeMarkup(at, now.type, now.attrs);
  // Words kept whose formatting changed (a word made italic) take the new one as marks.
  if (tr.doc.nodeAt(at).content.size !== now.content.size) return;
  now.forEach((child, offset) => {
    if (!child.isText) return;
    const start = at + 1 + offset, stop = start + child.nodeSize;
    tr.removeMark(start, stop, null);
    for (const mark of child.marks) tr.addMark(start, stop, mark);
  });
}

export const acceptedEditMethods = {
  // The edits the book on disk took, in the order it took them; when one cannot be made here
  // (its blocks are outside a long chapter's window, say), the room reads the book anew and
  // stays on the chapter it showed.
  takeAcceptedEdits(patches) {
    const all = patches.every((patch) => this.takeAcceptedEdit(patch));
    document.body.dataset.acceptedEdits = String(Number(document.body.dataset.acceptedEdits || 0) + patches.length);
    if (!all) return this.reopen(true);
  },

  // A new version of a whole chapter, taken in from outside the room, with its new title or
  // subtitle (`heads`, when they changed): made in its text as one edit, so that one undo takes it
  // back out, and shown. False when the room cannot make it there, with nothing changed.
  takeChapterVersion(sectionId, nodes, heads = null) {
    const section = flatten(this.book.sections).find((e) => e.section.id === sectionId)?.section;
    if (!section) return false;
    this.flush(section);
    if (this.keptFor(section)?.history) return this.takeLongChapterVersion(section, nodes, heads);
    if (!this.takeAcceptedEdit({ sectionId, before: section.nodes || [], precedingId: null, after: nodes }, heads)) return false;
    if (section !== this.current) this.select(section);
    return true;
  },

  // A chapter longer than the editor's window: its blocks outside the window are records, so the
  // version is made through the chapter's own history, which one undo puts back whole.
  takeLongChapterVersion(section, nodes, heads) {
    if (section !== this.current) this.select(section);
    const kept = this.keptFor(section);
    if (!this.view || this.current !== section || nodes.length === 0) return false;
    // The window stays where it was, as far as the new version reaches.
    const start = Math.max(0, Math.min(kept.before.length, nodes.length - kWindowBlocks));
    // The state kept for undo holds the title and subtitle as they are, which the undo puts back.
    if (heads) this.holdHeads(section, kept);
    const state = this.view.state;
    let tr;
    try {
      tr = state.tr.replaceWith(0, state.doc.content.size, docFromBlocks(nodes.slice(start, start + kWindowBlocks)).content);
    } catch {
      return false;
    }
    if (heads) tr.setDocAttribute("heads", headsWith(section, heads));
    kept.history.record(this.chapterNow(kept), Date.now(), true);
    // The window's marks go with its blocks: the comments follow the words the version keeps.
    const followed = followAcceptedEdit(this, section, section.nodes || [], nodes);
    kept.before = nodes.slice(0, start);
    kept.after = nodes.slice(start + kWindowBlocks);
    this.scroller?.sizeSpacers();
    this.view.dispatch(tr.setMeta(historyMeta, true));
    const was = section.nodes || [];
    this.flush(section);
    parkDroppedComments(this, section, was);
    if (followed) markCommentsAnew(this, section, kept);
    if (!this.scroller && (kept.before.length || kept.after.length)) this.showAgain();
    return true;
  },

  takeAcceptedEdit(patch, heads = null) {
    const section = flatten(this.book.sections).find((e) => e.section.id === patch.sectionId)?.section;
    if (!section) return false;
    this.flush(section);
    const nodes = section.nodes || [];
    const run = runOf(nodes, patch);
    if (!run) return false;
    const kept = this.keptFor(section);
    if (!kept && heads) return false;  // a title changed with the text is undone with it, in the editor
    if (!kept) {
      followAcceptedEdit(this, section, nodes.slice(run[0], run[1]), patch.after);
      section.nodes = [...nodes.slice(0, run[0]), ...patch.after, ...nodes.slice(run[1])];
      parkDroppedComments(this, section, nodes);
      this.changed();
      return true;
    }
    if (run[0] < kept.before.length || run[1] > kept.before.length + kept.state.doc.childCount) return false;
    if (heads) this.holdHeads(section, kept);
    const first = kept.before.length, doc = kept.state.doc;
    let from = 0;
    for (let i = 0; i < run[0] - first; i++) from += doc.child(i).nodeSize;
    let to = from;
    for (let i = run[0] - first; i < run[1] - first; i++) to += doc.child(i).nodeSize;
    if (nodes.length === 0) to = doc.content.size;  // an empty chapter's editor holds one empty line
    let tr, plan = null;
    try {
      // Undone on its own, never with what was typed just before.
      let reworded = null;
      try {
        reworded = rewordedIn(kept.state.tr, from, to, patch.after);
      } catch {
        reworded = null;  // a step the editor refuses: the blocks are replaced whole
      }
      plan = reworded?.plan ?? null;
      tr = closeHistory(reworded?.tr ??
        kept.state.tr.replaceWith(from, to, patch.after.length ? docFromBlocks(patch.after).content : Fragment.empty));
    } catch {
      return false;  // a chapter left with no block at all: read anew
    }
    if (heads) tr.setDocAttribute("heads", headsWith(section, heads));
    kept.history?.record(this.chapterNow(kept), Date.now(), true);
    // Blocks replaced whole take their comments' marks with them: placed anew where the words went.
    const then = this.commentThreads ?? [];
    const followed = followAcceptedEdit(this, section, nodes.slice(run[0], run[1]), patch.after, plan);
    if (!this.applyToChapter(section, kept, tr)) this.changed();
    this.flush(section);
    parkDroppedComments(this, section, nodes, then);
    if (!kept.history) parkFollowedAnew(this, section, nodes, then);
    if (followed) markCommentsAnew(this, section, kept);
    return true;
  },

  // Makes a transaction in a chapter's editor, open (true: the editor tells the room of it) or
  // kept for later.
  applyToChapter(section, kept, tr) {
    if (section === this.current && this.view) {
      this.view.dispatch(tr);
      return true;
    }
    kept.state = kept.state.apply(tr);
    this.headsMoved(section, tr);
    return false;
  },

  // Makes the chapter's document hold its title and subtitle as they are, before an edit that
  // changes them.
  holdHeads(section, kept) {
    const tr = heldHeads(kept.state, section);
    if (tr) this.applyToChapter(section, kept, tr.setMeta(windowMeta, true));
  },

  // The chapter's title or subtitle changed with its text (a version taken in, its undo, its
  // redo): written into the section, and shown wherever the window names the chapter.
  headsMoved(section, tr) {
    if (!followHeads(section, tr.before.attrs.heads, tr.doc.attrs.heads)) return;
    this.redrawBinderItem(section);
    if (section === this.current) {
      this.drawHead();
      this.drawInspector();
    }
  },
};
