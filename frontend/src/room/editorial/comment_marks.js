// The words a comment is about, marked in the text as long as the comment is open. Each comment
// names its paragraph by the block's identifier and its words by their place in the paragraph's
// text; the marks follow the author's edits, and are placed anew when the editor's window over a
// long chapter moves or the comments change.
import { Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { windowMeta } from "../chapter_window.js";
import { blockOffset } from "../editor/block_text.js";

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
          { class: "comment-mark", title: `Comment: ${t.messages?.[0]?.text ?? ""}`.slice(0, 200) }));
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
      if (tr.getMeta(windowMeta)) return { threads: old.threads, marks: marksIn(state.doc, old.threads) };
      return { threads: old.threads, marks: old.marks.map(tr.mapping, tr.doc) };
    },
  },
  props: { decorations: (state) => commentMarksKey.getState(state)?.marks },
});

// Marks the open comments of the chapter the editor shows.
export function showCommentMarks(view, threads, sectionId) {
  if (!view || !commentMarksKey.getState(view.state)) return;
  const open = (threads ?? []).filter((t) => t.sectionId === sectionId && !t.resolved);
  view.dispatch(view.state.tr.setMeta(commentMarksKey, open).setMeta("addToHistory", false));
}
