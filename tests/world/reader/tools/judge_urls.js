// Judges URLs with Node's own URL class (the WHATWG URL Standard): one JSON line per input
// line, the serialised URL or null when the standard refuses the input.
"use strict";
const fs = require("fs");
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((line) => line.length > 0);
const out = lines.map((input) => {
  try {
    const url = new URL(input);
    return { input, scheme: url.protocol.slice(0, -1), href: url.href };
  } catch (error) {
    return { input, scheme: null, href: null };
  }
});
process.stdout.write(JSON.stringify(out));
