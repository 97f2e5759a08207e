// The audiobook package offered in the Export panel and in Narration, under node: the sentence
// after a package names its folder inside the book's exports and its length in words, and a file
// the disk refused is listed with the disk's own reason while the others stay listed as written.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";
import { audiobookPackage, packageWords } from "../../frontend/src/panels/export/audiobook-package.js";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const file = (name, ok = true) => ({ file: name, ok, pathOrError: ok ? `/books/Dawn/exports/2025-03-01-audiobook/${name}` : "No space left on device" });

test("the sentence names the folder and the listening time, or how many files were refused", () => {
  const written = { folder: "/books/Dawn/exports/2025-03-01-audiobook-2", files: [file("opening-credits.txt"), file("manifest.json")] };
  const cases = [
    [{ ...written, totalEstMinutes: 0.4 }, "/books/Dawn/exports",
      "The audiobook package is written: 2 files into “2025-03-01-audiobook-2” in the book’s exports folder, under a minute of listening."],
    [{ ...written, totalEstMinutes: 185.2 }, "/books/Dawn/exports",
      "The audiobook package is written: 2 files into “2025-03-01-audiobook-2” in the book’s exports folder, about 3 h 5 min of listening."],
    [{ ...written, totalEstMinutes: 120 }, "/elsewhere",
      "The audiobook package is written: 2 files into /books/Dawn/exports/2025-03-01-audiobook-2, about 2 h of listening."],
    [{ ...written, files: [file("opening-credits.txt"), file("manifest.json", false)], totalEstMinutes: 3 }, "/books/Dawn/exports",
      "1 of 2 files written into “2025-03-01-audiobook-2” in the book’s exports folder; one could not be written (see below)."],
  ];
  for (const [result, exports, words] of cases) assert.equal(packageWords(result, exports), words);
});

test("the book is saved first, and a refused file is listed with its reason", async () => {
  const doc = installDocument();
  const calls = [];
  const answer = { folder: "/books/Dawn/exports/2025-03-01-audiobook", totalEstMinutes: 12,
    files: [file("opening-credits.txt"), file("chapter-01-dawn.txt", false), file("manifest.json")] };
  let saved = true;
  const section = audiobookPackage({ id: "export-audiobook", projectPath: "/books/Dawn", save: async () => saved,
    invoke: async (name, args) => { calls.push(name); return name === "export_audiobook" ? answer : null; } });
  doc.body.append(section);
  const button = section.querySelector("#export-audiobook");

  saved = false;
  button.click();
  await settle();
  assert.deepEqual(calls, []);
  assert.match(section.textContent, /could not be saved, so nothing was exported/);

  saved = true;
  button.click();
  await settle();
  await settle();
  assert.deepEqual(calls, ["export_audiobook"]);
  const rows = section.querySelectorAll("li").map((li) => li.textContent);
  assert.deepEqual(rows, ["opening-credits.txt", "chapter-01-dawn.txt could not be written: the disk is full. Make room on it, or choose a folder on another disk.",
    "manifest.json", "Show in folder"]);
  assert.equal(doc.body.dataset.audiobook, "2");
  assert.equal(doc.body.dataset.audiobookFolder, answer.folder);
});
