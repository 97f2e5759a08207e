// A text block's text as the author reads it, a call's number included, with the place in the
// block of each of its characters: a call stands as one place however many digits it shows.
import { runText } from "./schema.js";

// `at[i]`: the offset in the block where character i begins; `end[i]`: where it ends. Inline
// nodes with no text of their own count as one character.
export function blockText(node) {
  let text = "";
  const at = [], end = [];
  node.forEach((child, offset) => {
    const shown = runText(child);
    if (child.isText) {
      for (let i = 0; i < shown.length; i++) { at.push(offset + i); end.push(offset + i + 1); }
      text += shown;
      return;
    }
    const chars = shown ? shown : "\ufffc";
    for (let i = 0; i < chars.length; i++) { at.push(offset); end.push(offset + child.nodeSize); }
    text += chars;
  });
  return { text, from: (i) => (i < at.length ? at[i] : node.content.size), to: (i) => (i > 0 ? end[i - 1] : 0) };
}

// Where in the block's text (a call's number counted as its digits) the block's place `offset`
// stands: the places kept with the book (a comment's words) count the text, not the editor's places.
export function textOffset(node, offset) {
  let n = 0;
  node.forEach((child, at) => {
    if (at + child.nodeSize <= offset) n += child.isText ? child.text.length : (runText(child) ?? "\ufffc").length;
    else if (at < offset) n += offset - at;
  });
  return n;
}

// The block's place where character `index` of its text begins (its end past the last one).
export const blockOffset = (node, index) => blockText(node).from(Math.max(0, index));
