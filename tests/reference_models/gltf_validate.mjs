// Runs the Khronos glTF validator (npm's gltf-validator, from the front end's lockfile) on each
// GLB named and prints one JSON line per file: its error count and the errors' codes.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';

const [frontEndBuild, ...files] = process.argv.slice(2);
const require = createRequire(`${frontEndBuild}/resolver.js`);
const validator = require('gltf-validator');
for (const file of files) {
  const report = await validator.validateBytes(new Uint8Array(readFileSync(file)), {
    externalResourceFunction: () => Promise.reject(new Error('a GLB under test needs no outside file')),
  });
  const errors = report.issues.messages.filter((m) => m.severity === 0).map((m) => `${m.code} ${m.pointer ?? ''}`);
  console.log(JSON.stringify({ file, errors: report.issues.numErrors, codes: errors }));
}
