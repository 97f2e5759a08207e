// The words a comment is about, marked in the text as long as the comment is open. Each comment
// names its paragraph by the block's identifier and its words by their place in the paragraph's
// text; the marks follow the author's edits (and a flush takes their places back into the
// comments, so that they are stored where the words went), and are placed anew when the comments
// change. When the editor's window over a long chapter moves, the marks that stayed are kept.
import { Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { windowMeta } from "../chapter_window.js";
import { blockOffset, textOffset } from "../editor/block_text.js";

export const commentMarksKey = new PluginKey("comment-marks");

// The marks of `threads` (those of the open chapter) in `doc`.
function marksIn(doc, threads) {
  if (!threads.length) return DecorationSet.empty;
  const byBlock = new Map();
  for (const t of threads) {
    if (!byBlock.has(t.blockId)) byBlock.set(t.blockId, []);
    byBlock.get(t.blockId).push(t);
  }
  const marks = [];
  doc.forEach((node, offset) => {
    const here = node.isTextblock ? byBlock.get(node.attrs.src?.id) : null;
    if (!here) return;
    const size = node.content.size;
    for (const t of here) {
      const from = Math.min(blockOffset(node, t.start), size), to = Math.min(blockOffset(node, Math.max(t.end, t.start)), size);
      if (to > from) {
        marks.push(Decoration.inline(offset + 1 + from, offset + 1 + to,
          { class: "comment-mark", title: `Comment: ${t.messages?.[0]?.text ?? ""}`.slice(0, 200) }, { thread: t.id }));
      }
    }
  });
  return DecorationSet.create(doc, marks);
}

export const commentMarksPlugin = () => new Plugin({
  key: commentMarksKey,
  state: {
    init: () => ({ threads: [], marks: DecorationSet.empty }),
    apply(tr, old, _oldState, state) {
      const threads = tr.getMeta(commentMarksKey);
      if (threads) return { threads, marks: marksIn(state.doc, threads) };
      if (!tr.docChanged || !old.threads.length) return old;
      if (tr.getMeta(windowMeta)) {
        // The words still in the window carry their marks as edited; only those that came into it
        // are placed from the comments.
        const stayed = old.marks.map(tr.mapping, tr.doc);
        const marked = new Set(stayed.find().map((mark) => mark.spec.thread));
        const came = marksIn(state.doc, old.threads.filter((t) => !marked.has(t.id)));
        return { threads: old.threads, marks: stayed.add(state.doc, came.find()) };
      }
      return { threads: old.threads, marks: old.marks.map(tr.mapping, tr.doc) };
    },
  },
  props: { decorations: (state) => commentMarksKey.getState(state)?.marks },
});

// The transaction that marks the open comments of the chapter `state` holds; null without marks.
export function commentMarksTransaction(state, threads, sectionId) {
  if (!commentMarksKey.getState(state)) return null;
  const open = (threads ?? []).filter((t) => t.sectionId === sectionId && !t.resolved);
  return state.tr.setMeta(commentMarksKey, open).setMeta("addToHistory", false);
}

// Marks the open comments of the chapter the editor shows.
export function showCommentMarks(view, threads, sectionId) {
  const tr = view && commentMarksTransaction(view.state, threads, sectionId);
  if (tr) view.dispatch(tr);
}

// Where the marked words of each comment lie in `state`: { id, blockId, start, end }, the block
// as `blocks` (the chapter's blocks made of the document) names it and the place counted as the
// comment counts it. Words deleted leave no mark, and their comment no place; a mark that an
// edit stretched over two paragraphs keeps the part in the first.
export function markedPlaces(state, blocks) {
  const marks = commentMarksKey.getState(state)?.marks;
  if (!marks) return [];
  const places = [];
  for (const mark of marks.find()) {
    const $from = state.doc.resolve(mark.from);
    if ($from.depth !== 1 || !$from.parent.isTextblock) continue;
    const node = $from.parent, block = blocks[$from.index(0)];
    // A paragraph not yet saved is given a new identifier at each save: nothing to name it by.
    if (!node.attrs.src || !block?.id) continue;
    const inner = $from.start(1);
    const to = Math.min(mark.to, $from.end(1));
    places.push({ id: mark.spec.thread, blockId: block.id, start: textOffset(node, mark.from - inner),
      end: textOffset(node, to - inner) });
  }
  return places;
}
