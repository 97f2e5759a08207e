// A long chapter in the editor a window at a time. WebKit lays out and paints the whole
// editable element on every key, so a chapter of thousands of paragraphs cost a key hundreds of
// milliseconds. The editor holds only the blocks around where the author is; the blocks before
// and after the window stay as the records they were read as (or were left as), and come back
// into the editor when the author scrolls or moves to them. Spacers stand in for their height,
// so the scroll bar spans the whole chapter.
import { blocksFromDoc, docFromBlocks } from "./editor/chapter_doc.js";

// How many blocks the editor holds at most; a window moves when the view comes within a screen
// of its edge, to centre on what the author sees.
export const kWindowBlocks = 120;
// The meta of a transaction that only moves the window: outside the undo history, not a change.
export const windowMeta = "sorvel-window";
// The meta of a step that also sets a long chapter's records around its window (`{ before, after }`):
// whoever keeps the chapter's state takes them with the step.
export const beyondMeta = "numbersBeyondWindow";

// The transaction that makes the editor hold the chapter's blocks [start, end), with the blocks
// before and after that range as records. `before` and `after` are the records outside the
// current window. The blocks that stay keep their nodes (and so the cursor and the undo history
// over them); a stayed block whose identifier the chapter's other blocks now hold (one half of a
// split whose other half left the window) takes the identifier its record was given.
export function moveWindow(state, before, after, start, end) {
  const doc = state.doc;
  const shown = blocksFromDoc(doc);
  const oldStart = before.length, oldEnd = oldStart + shown.length;
  const total = oldEnd + after.length;
  const at = (i) => (i < oldStart ? before[i] : i < oldEnd ? shown[i - oldStart] : after[i - oldEnd]);
  const range = (a, b) => Array.from({ length: Math.max(0, b - a) }, (_, k) => at(a + k));
  start = Math.max(0, Math.min(start, total - 1));
  end = Math.max(start + 1, Math.min(end, total));
  const tr = state.tr.setMeta("addToHistory", false).setMeta(windowMeta, true);
  const nodes = (a, b) => docFromBlocks(range(a, b)).content;
  if (start >= oldEnd || end <= oldStart) {
    tr.replaceWith(0, doc.content.size, nodes(start, end));
  } else {
    // Positions of the stayed blocks, taken before anything moves.
    let pos = 0;
    const posOf = [];
    doc.forEach((node, offset) => { posOf.push(offset); pos = offset + node.nodeSize; });
    posOf.push(pos);
    for (let i = Math.max(start, oldStart); i < Math.min(end, oldEnd); i++) {
      const node = doc.child(i - oldStart), block = shown[i - oldStart];
      const held = node.attrs.src || node.attrs.block;
      if (held && held.id === block.id) continue;
      tr.setNodeMarkup(posOf[i - oldStart], null, node.type.name === "card" ? { block } : { ...node.attrs, src: block });
    }
    // The end first, so that the positions at the start still hold.
    if (end < oldEnd) tr.delete(posOf[end - oldStart], posOf[shown.length]);
    else if (end > oldEnd) tr.insert(posOf[shown.length], nodes(oldEnd, end));
    if (start > oldStart) tr.delete(0, posOf[start - oldStart]);
    else if (start < oldStart) tr.insert(0, nodes(start, oldStart));
  }
  return { tr, before: range(0, start), after: range(end, total) };
}

// The scrolling side of a window: spacers for the blocks outside it, and a check after each
// scroll whether the window should move. `kept` holds the chapter's editor state and its records
// before and after the window; `beforeMove` is called before the window moves.
export class WindowScroller {
  constructor(view, kept, pane, beforeMove = () => {}) {
    this.view = view;
    this.kept = kept;
    this.pane = pane;
    this.beforeMove = beforeMove;
    this.height = 80;  // a block's height until one is measured
    this.top = document.createElement("div");
    this.bottom = document.createElement("div");
    this.top.className = this.bottom.className = "window-spacer";
    this.top.setAttribute("aria-hidden", "true");
    this.bottom.setAttribute("aria-hidden", "true");
    view.dom.before(this.top);
    view.dom.after(this.bottom);
    this.onScroll = () => {
      if (this.queued) return;
      this.queued = true;
      requestAnimationFrame(() => { this.queued = false; this.check(); });
    };
    pane.addEventListener("scroll", this.onScroll, { passive: true });
    this.sizeSpacers();
    requestAnimationFrame(() => this.check());  // the blocks' height, once they are laid out
  }

  destroy() {
    this.pane.removeEventListener("scroll", this.onScroll);
    this.top.remove();
    this.bottom.remove();
  }

  get total() { return this.kept.before.length + this.view.state.doc.childCount + this.kept.after.length; }

  // The spacers' heights; what is on screen below the top one stays where it is.
  sizeSpacers() {
    const top = Math.round(this.kept.before.length * this.height);
    const was = parseFloat(this.top.style.height) || 0;
    this.top.style.height = `${top}px`;
    this.bottom.style.height = `${Math.round(this.kept.after.length * this.height)}px`;
    if (top !== was && this.pane.scrollTop > 0) this.pane.scrollTop += top - was;
  }

  // Moves the window so that it holds block `index` of the chapter, centred on it; `anchor`: a
  // block on screen that stays where it is on screen (when it stays in the window).
  showAround(index, anchor = null) {
    const { view, kept } = this;
    const start = Math.max(0, Math.min(index - kWindowBlocks / 2, this.total - kWindowBlocks));
    const inWindow = (i) => i >= kept.before.length && i < kept.before.length + view.state.doc.childCount;
    if (start === kept.before.length) return;
    const anchorTop = anchor !== null && inWindow(anchor) ? this.blockTop(anchor) : null;
    this.beforeMove();
    const moved = moveWindow(view.state, kept.before, kept.after, start, start + kWindowBlocks);
    kept.before = moved.before;
    kept.after = moved.after;
    view.dispatch(moved.tr);
    this.sizeSpacers();
    const keptAnchor = anchorTop !== null && inWindow(anchor);
    const target = keptAnchor ? anchor : index;
    const top = this.blockTop(target);
    if (top !== null) this.pane.scrollTop += top - (keptAnchor ? anchorTop : this.pane.getBoundingClientRect().top);
  }

  // The top on screen of block `index` of the chapter, which the window holds.
  blockTop(index) {
    const child = this.view.dom.children[index - this.kept.before.length];
    return child ? child.getBoundingClientRect().top : null;
  }

  // After a scroll: when the view nears an edge of the window beyond which blocks wait, the
  // window centres on the block in the middle of the view.
  check() {
    const { view, kept, pane } = this;
    if (!view.dom.isConnected || (!kept.before.length && !kept.after.length)) return;
    const box = pane.getBoundingClientRect(), text = view.dom.getBoundingClientRect();
    const n = view.state.doc.childCount;
    const height = n ? text.height / n : this.height;
    if (Math.abs(height - this.height) > 0.1 * this.height) {
      this.height = height;
      this.sizeSpacers();
    }
    const margin = pane.clientHeight;
    const nearTop = kept.before.length && text.top > box.top - margin;
    const nearBottom = kept.after.length && text.bottom < box.bottom + margin;
    if (!nearTop && !nearBottom) return;
    const middle = (box.top + box.bottom) / 2;
    let index;
    if (middle < text.top) index = kept.before.length - Math.ceil((text.top - middle) / this.height);
    else if (middle >= text.bottom) index = kept.before.length + n + Math.floor((middle - text.bottom) / this.height);
    else index = kept.before.length + this.childAt(middle);
    const inWindow = middle >= text.top && middle < text.bottom;
    this.showAround(index, inWindow ? index : null);
  }

  // The window's block at height `y` on screen.
  childAt(y) {
    const children = this.view.dom.children;
    let lo = 0, hi = children.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (children[mid].getBoundingClientRect().top <= y) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }
}
