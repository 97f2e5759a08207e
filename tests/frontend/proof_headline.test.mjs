// The proofing panel's headline under node: it counts the findings the sweep lists, and says
// when a rule found too often has the rest counted at the end of the list, scene breaks included,
// by the count the back end gives, not by its words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { proofHeadline } from "../../frontend/src/room/spelling/proof_headline.js";

const sceneBreak = (i) => ({ ruleId: "scene_break_text", sectionId: "s1", nodeId: `p${i}`, runIndex: 0,
  charOffset: 0, length: 5, found: "* * *", message: "Paragraph is a textual scene break — convert it to a scene break node" });
const quote = (i) => ({ ruleId: "straight_quotes", sectionId: "s1", nodeId: `q${i}`, runIndex: 0, charOffset: 3,
  length: 1, found: "'", replacement: "’", message: "Straight single quote — use ’" });
// The sweep's finding that stands for the rest of a rule: at the first left out, with no fix,
// and the number left out in its own field.
const counting = (finding, more, message) => {
  const { replacement, ...rest } = finding;
  return { ...rest, unlisted: more, message: message ?? (more === 1 ? "1 more finding of this kind is not listed: this one — correct those above and check the book again"
    : `${more.toLocaleString("en-US")} more findings of this kind are not listed, from this one on — correct those above and check the book again`) };
};
const many = (make, n) => Array.from({ length: n }, (_, i) => make(i));

test("the headline counts what is listed, whichever rules have the rest counted", () => {
  const cases = [
    ["nothing found", [], "Nothing to correct: the book’s typography is consistent."],
    ["one finding", [quote(0)], "1 thing to look at."],
    ["scene breaks without a fix, none counted", many(sceneBreak, 3), "3 things to look at."],
    ["1,500 scene breaks", [...many(sceneBreak, 1000), counting(sceneBreak(1000), 500)],
      "1000 things to look at are listed, and more are counted at the end of the list."],
    ["one scene break past the thousand", [...many(sceneBreak, 1000), counting(sceneBreak(1000), 1)],
      "1000 things to look at are listed, and more are counted at the end of the list."],
    ["quotes counted", [...many(quote, 1000), sceneBreak(0), counting(quote(1000), 2500000)],
      "1001 things to look at are listed, and more are counted at the end of the list."],
    ["both rules counted", [...many(quote, 1000), ...many(sceneBreak, 1000), counting(quote(1000), 7),
      counting(sceneBreak(1000), 9)], "2000 things to look at are listed, and more are counted at the end of the list."],
    // The field decides, not the message's words.
    ["the count worded otherwise", [...many(quote, 1000), counting(quote(1000), 12, "12 autres ne sont pas listées")],
      "1000 things to look at are listed, and more are counted at the end of the list."],
    ["a listed finding that reads like a count", [{ ...quote(0), message: "2 more findings of this kind are not listed" }],
      "1 thing to look at."],
  ];
  for (const [name, findings, said] of cases) assert.equal(proofHeadline(findings), said, name);
});
