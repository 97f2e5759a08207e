// The interface size keys under node: each step goes to the back end, the size is said in
// words, the ends stay put, and a refusal changes nothing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDocument } from "./fake_dom.mjs";
import { installInterfaceZoom, nextInterfaceSize } from "../../frontend/src/shelf/interface-zoom.js";

test("the steps stop at the sizes the window allows", () => {
  assert.equal(nextInterfaceSize(1, "="), 1.25);
  assert.equal(nextInterfaceSize(2, "+"), 2);
  assert.equal(nextInterfaceSize(1, "-"), 1);
  assert.equal(nextInterfaceSize(1.75, "0"), 1);
  assert.equal(nextInterfaceSize(1, "a"), null);
});

test("Ctrl+= and Ctrl+- change the size through the back end and say it", async () => {
  const doc = installDocument();
  const calls = [];
  let refuse = false;
  const sorvel = { invoke: async (name, args) => { calls.push([name, args]); if (refuse) throw new Error("INTERFACE_ZOOM_FAILED"); } };
  const zoom = installInterfaceZoom(sorvel, doc);
  const press = async (key, extra = {}) => {
    doc.key(key, { ctrlKey: true, altKey: false, metaKey: false, ...extra });
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  await press("=");
  await press("=");
  assert.equal(zoom.size(), 1.5);
  assert.equal(zoom.status.textContent, "Interface size 150%.");
  await press("-");
  assert.deepEqual(calls.map(([, args]) => args.scale), [1.25, 1.5, 1.25]);
  await press("=", { altKey: true });  // Ctrl+Alt keys belong to the writing room
  assert.equal(calls.length, 3);
  refuse = true;
  await press("0");
  assert.equal(zoom.size(), 1.25);
  assert.equal(zoom.status.textContent, "The interface size could not be changed in this window.");
});
