// The comments panel's cards: what each says of the words its comment is on, as the author sees it.
import { installDocument } from "./fake_dom.mjs";
import { test } from "node:test";
import assert from "node:assert/strict";
import { mount } from "../../frontend/src/room/editorial/comments_panel.js";

const doc = installDocument();
globalThis.window ??= { __SORVEL__: { invoke: async () => null, listen: async () => () => {} } };

test("a comment its import could not place on words says so, and no words of it are said to be deleted", async () => {
  const para = (id, text) => ({ kind: "paragraph", id, runs: [{ text }] });
  const section = { kind: "chapter", id: "c", nodes: [para("p0", "The rain came at dusk."), para("p1", "Words of p1.")] };
  const on = (id, blockId, start, end, quote) =>
    ({ id, sectionId: "c", blockId, start, end, quote, resolved: false, messages: [{ id: `m-${id}`, text: "Why?", at: "" }] });
  const threads = [
    // A comment on a heading that became the chapter's title, filed on the chapter's first paragraph.
    on("title", "p0", 0, 0, "Chapter the First"),
    on("gone", "p1", 6, 8, "on"),
    on("kept", "p1", 6, 8, "of"),
  ];
  const room = { current: section, commentThreads: threads, flush() {} };
  const box = doc.createElement("div");
  doc.body.append(box);
  await mount(box, { invoke: async () => ({ threads }), projectPath: "/b", room, currentSection: () => section, onChange() {} });
  const cards = box.querySelectorAll("article").map((card) => [card.querySelector(".comment-quote").textContent,
    ...card.querySelectorAll("p.hint").filter((p) => !p.hidden).map((p) => p.textContent)]);
  assert.deepEqual(cards, [
    ["“Chapter the First”", "This comment is not on words of the text."],
    ["“on”", "The words this comment is on are no longer in the text."],
    ["“of”"],
  ]);
});
