// The chapter editor: a ProseMirror view over one chapter's blocks, with undo over the whole
// chapter, the mark and block shortcuts, cards for story blocks, find and replace and the
// live spelling marks.
import { EditorState, NodeSelection, Plugin, Selection, TextSelection } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { history as editorHistory, redo, undo } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import { baseKeymap, setBlockType, toggleMark } from "prosemirror-commands";
import { schema } from "./schema.js";
import { windowMeta } from "../chapter_window.js";
import { CardView, heldDecorations, heldKeyboard } from "../card.js";
import { findPlugin } from "../find/find.js";
import { spellingPlugin } from "../spelling/spelling.js";
import { commentMarksPlugin } from "../editorial/comment_marks.js";
import { placePastedNotes, removeCard, removedNotesPlugin } from "../marks/note_numbers.js";
import { noteShiftPlugin } from "../marks/note_shift.js";
import { noteCardsPlugin } from "../marks/note_cards.js";
import { notesPutBackPlugin } from "../marks/notes_put_back.js";
import { noteSignsPlugin } from "../marks/note_signs.js";
import { leftOutWords } from "../marks/note_paste.js";
import { carriedCards, clipboardWriter, pasteWithNotes } from "../marks/note_carry.js";
import { signCallsApart } from "./sign_calls.js";
import { cardUndoPlugin } from "./card_undo.js";
import { joinsApart } from "./join_steps.js";

// Shortcuts, also shown in the toolbar's tooltips.
export const markKeys = {
  bold: "Mod-b", italic: "Mod-i", underline: "Mod-u", strikethrough: "Mod-Shift-x", smallCaps: "Mod-Shift-k",
  superscript: "Mod-.", subscript: "Mod-,", code: "Mod-e",
};

// The kinds of text block by key, also listed on the shortcut sheet. Ctrl+Alt with a digit opens
// the room's panels, so the paragraph and heading keys take Shift.
export const blockKeys = {
  paragraph: [["Mod-Shift-0", {}]],
  heading: [["Mod-Shift-2", { level: 2 }], ["Mod-Shift-3", { level: 3 }]],
  block_quote: [["Mod-Alt-q", {}]],
};

// Delete or Backspace on a selected card takes it away as its Remove does (a note's calls with it).
export function removeSelectedCard(state, dispatch) {
  const { selection } = state;
  if (!(selection instanceof NodeSelection) || selection.node.type !== schema.nodes.card) return false;
  dispatch?.(removeCard(state, selection.from).scrollIntoView());
  return true;
}

// What is typed, pasted or entered over a selected card goes into the text after it (a new
// paragraph when a card or nothing follows): only Delete and Backspace take a card away.
function selectedCard(state) {
  const { selection } = state;
  return selection instanceof NodeSelection && selection.node.type === schema.nodes.card ? selection : null;
}

function besideCard(tr, card) {
  const after = tr.doc.resolve(card.to);
  if (after.nodeAfter?.isTextblock) return tr.setSelection(TextSelection.create(tr.doc, card.to + 1));
  tr.insert(card.to, schema.nodes.paragraph.create());
  return tr.setSelection(TextSelection.create(tr.doc, card.to + 1));
}

function enterAfterCard(state, dispatch) {
  const card = selectedCard(state);
  if (!card) return false;
  if (dispatch) {
    const tr = state.tr.insert(card.to, schema.nodes.paragraph.create());
    dispatch(tr.setSelection(TextSelection.create(tr.doc, card.to + 1)).scrollIntoView());
  }
  return true;
}

const typedBesideCards = new Plugin({
  props: {
    handleTextInput(view, from, to, text) {
      const card = selectedCard(view.state);
      if (!card || from !== card.from || to !== card.to) return false;
      const tr = besideCard(view.state.tr, card);
      view.dispatch(tr.insertText(text).scrollIntoView());
      return true;
    },
    // The paragraph the paste goes into is made in the paste's own step, and only when the paste
    // brings something: a paste of nothing leaves the text as it was.
    handlePaste(view, _event, slice) {
      const card = selectedCard(view.state);
      if (!card) return false;
      let brings = false;
      slice.content.descendants((node) => { brings ||= node.isLeaf; });
      if (brings) {
        // As the view's own paste puts it: one whole block by itself, anything else as a slice.
        const single = !slice.openStart && !slice.openEnd && slice.content.childCount === 1 ? slice.content.firstChild : null;
        const beside = besideCard(view.state.tr, card);
        const tr = single ? beside.replaceSelectionWith(single, false) : beside.replaceSelection(slice);
        view.dispatch(tr.scrollIntoView().setMeta("paste", true).setMeta("uiEvent", "paste"));
      }
      return true;
    },
  },
});

// What a paste over a selected card replaces: nothing, as it goes into the text after the card.
function pastedOver(state) {
  const card = selectedCard(state);
  return card ? { from: card.to, to: card.to } : state.selection;
}

// Ctrl+Home by the editor's own step. Left to the web view, a Ctrl+Home pressed the moment the
// text took the keys (a chapter chosen and typed into at once) was taken back by the editor, as a
// browser's reset of the cursor on focus would be, and the words went where the cursor had been.
function toChapterStart(state, dispatch) {
  const start = TextSelection.findFrom(state.doc.resolve(0), 1, true) ?? Selection.atStart(state.doc);
  dispatch?.(state.tr.setSelection(start).scrollIntoView());
  return true;
}

// `history`: undo and redo commands of the room's own, which then replace the editor's history
// (a long chapter's, which reach past the editor's window). `elsewhere()`: the identifiers of the
// blocks the book holds beyond this editor (notesPutBackPlugin). `calledBeyond()`: the notes a
// long chapter calls outside the window (noteCardsPlugin). `signs()`: where the chapter's count
// stands under a chosen "Footnote numbers", or null (noteSignsPlugin). `notesRemoved`: numbers the
// notes after one whose card was removed (removedNotesPlugin).
export function chapterState(doc, history = null, elsewhere = () => new Set(), calledBeyond = undefined, signs = () => null,
  notesRemoved = undefined) {
  const keys = {
    "Mod-z": history?.undo ?? undo, "Mod-y": history?.redo ?? redo, "Mod-Shift-z": history?.redo ?? redo,
  };
  for (const [kind, list] of Object.entries(blockKeys)) {
    for (const [key, attrs] of list) keys[key] = setBlockType(schema.nodes[kind], attrs);
  }
  for (const [mark, key] of Object.entries(markKeys)) keys[key] = toggleMark(schema.marks[mark]);
  keys.Delete = keys.Backspace = removeSelectedCard;
  keys.Enter = enterAfterCard;
  keys["Mod-Home"] = toChapterStart;
  const plugins = [keymap(keys), keymap(baseKeymap), typedBesideCards, findPlugin(), spellingPlugin(), commentMarksPlugin(),
    noteSignsPlugin(signs), signCallsApart];
  const removed = removedNotesPlugin(notesRemoved);
  if (history) return EditorState.create({ doc, plugins: [...plugins, noteCardsPlugin(null, calledBeyond), notesPutBackPlugin(null, elsewhere), removed] });
  const own = editorHistory();
  return EditorState.create({ doc, plugins: [joinsApart, own, noteShiftPlugin(own), ...plugins, noteCardsPlugin(own), notesPutBackPlugin(own, elsewhere), removed,
    cardUndoPlugin()] });
}

// `say`: shows the room's status words (a paste that left note calls out). `outside`: what the
// book holds beyond this editor, as note_paste.js's recordsHeld gives it. `beyond()`: a long
// chapter's records outside the editor's window, whose note cards a cut carries too. `notesPasted(tr, before,
// cards, kinds)`: places and numbers the notes a paste brought, as note_numbers.js's
// placePastedNotes (the room's knows the other chapters' numbers).
export function chapterView(place, state, { onChange, context, dir, say = () => {}, outside = () => null,
  notesPasted = placePastedNotes, beyond = () => [], takes = () => true, refused = () => {} }) {
  // When the key behind the coming change was pressed. A busy page takes keys late, in a burst:
  // the undo history groups changes by their time, which is the author's own pause only when it
  // is the key's (the event's time stamp is when the key was pressed, not when it came).
  let keyTime = null;
  // A key pressed in the text is the author's, and so is the cursor it moves. For a moment after
  // the text takes the keys the view reads a cursor found at the chapter's start as the web view's
  // reset on focus and puts the old one back: Home, Up or Page Up pressed the moment a chapter was
  // chosen (or a field of a card left) was taken back, and the next words went where the cursor
  // had been. A key ends that moment.
  // `takes()` false: the text takes no edits (the book is being left or read anew); `refused()`
  // says so when a key or a change (a card's field, a command) is turned down.
  const keyDown = (v, event) => {
    if (!takes() && ((event.key.length === 1 && !event.ctrlKey && !event.metaKey) || ["Enter", "Backspace", "Delete"].includes(event.key))) refused();
    keyTime = performance.timeOrigin + event.timeStamp;
    v.input.lastFocus = 0;
    return false;
  };
  const keyGone = () => { keyTime = null; return false; };
  const rules = notePasteRules({ say, outside, notesPasted, beyond });
  // The web view's own spelling marks are off (the window enables no spell checker, and the
  // attribute alone cost a long chapter about 50 ms a key): the marks come from spelling.js.
  const view = new EditorView(place, {
    state,
    attributes: { class: "chapter-text", "aria-label": "Chapter text", dir, spellcheck: "false" },
    nodeViews: { card: (node, v, getPos, decorations) => new CardView(node, v, getPos, context, decorations) },
    decorations: heldDecorations,
    ...rules.props,
    editable: () => takes(),
    handleDOMEvents: { keydown: keyDown, keyup: keyGone, mousedown: keyGone, ...rules.props.handleDOMEvents },
    dispatchTransaction(tr) {
      // The window of a long chapter moving is no edit: the blocks it holds are kept beside it.
      if (tr.docChanged && !takes() && !tr.getMeta(windowMeta)) return refused();
      const began = performance.now();
      rules.placeNotes(tr);
      if (keyTime !== null && tr.docChanged && keyTime < tr.time) tr.setTime(keyTime);
      // `transactions`: `tr` and those the plugins added to it (a note's card taken with its call).
      const { state: next, transactions } = view.state.applyTransaction(tr);
      const giveBack = heldKeyboard(view, transactions);
      try {
        view.updateState(next);
      } finally {
        giveBack();  // also when the drawing fails: the step it was told of is over
      }
      onChange(next, tr, transactions);
      view.dispatchMs = (view.dispatchMs || 0) + performance.now() - began;  // read by the benchmark
    },
  });
  return view;
}

// The rules of note calls and cards for what goes through the clipboard (note_paste.js,
// note_carry.js), as an editor's props, for the room's chapter editor and a live-share guest's
// alike: a cut writes the cards its calls' notes lose beside the passage, a paste or a drop is
// weighed against what the chapter (and `outside()`, the rest of the book) holds, and
// `placeNotes(tr)`, in the view's dispatch, places and numbers the notes a paste brought, in its
// own step (one undo takes them out). `say(words, calls, cards)`: what a paste left out, and how many
// calls and cards.
export function notePasteRules({ say = () => {}, outside = () => null, notesPasted = placePastedNotes, beyond = () => [] } = {}) {
  // What a drop replaces: what a drag moves goes out as the drop comes in; a drag that copies,
  // or one from elsewhere, takes nothing out.
  let dropping = null;
  const dropStarts = (v, event) => {
    dropping = dropRange(v, event);
    queueMicrotask(() => { dropping = null; });  // a drop the editor turns down leaves nothing for the next paste
    return false;
  };
  // The view being cut from, while it writes the clipboard.
  let cutting = null, carried = [], pasting = null;
  const cutStarts = (v) => {
    cutting = v;
    queueMicrotask(() => { cutting = null; });  // the view writes the clipboard at once
    return false;
  };
  const props = {
    handleDOMEvents: { drop: dropStarts, cut: cutStarts },
    clipboardSerializer: clipboardWriter(() => cutting?.state.doc ?? null, beyond),
    transformPastedHTML(html) {
      ({ html, cards: carried } = carriedCards(html));
      return html;
    },
    transformPasted(slice, v) {
      const range = dropping ?? pastedOver(v.state);
      dropping = null;
      const pasted = pasteWithNotes(v.state, slice, { from: range.from, to: range.to, outside: outside(), carried });
      carried = [];
      pasting = pasted;
      // Said once the paste is in: the change's own status ("Unsaved changes") would replace them.
      if (pasted.dropped || pasted.cards) {
        const words = leftOutWords(pasted.dropped, pasted.cards);
        queueMicrotask(() => say(words, pasted.dropped, pasted.cards));
      }
      return pasted.slice;
    },
  };
  const placeNotes = (tr) => {
    const pasted = pasting;
    pasting = null;
    if (pasted?.kinds.size && ["paste", "drop"].includes(tr.getMeta("uiEvent"))) notesPasted(tr, tr.before, pasted.placing, pasted.kinds);
  };
  return { props, placeNotes };
}

// The places a drop of `event` takes out of the document: those the editor's own drag moves.
function dropRange(view, event) {
  const dragging = view.dragging;
  const copies = event[/Mac/.test(navigator.platform) ? "altKey" : "ctrlKey"];
  if (!dragging || copies) return { from: 0, to: 0 };
  return dragging.node ?? view.state.selection;
}
