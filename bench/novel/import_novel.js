// Imports a manuscript as the shelf imports it (create_project, prepare_manuscript_import,
// commit_manuscript_import) and gives the book the sample book's design, so that its print and
// the design screen have pages to show. Prints the project's folder.
//
//   node bench/novel/import_novel.js PROGRAM SOURCE FORMAT PARENT_DIR
const { spawn } = require("child_process");
const fs = require("fs");

const [program, source, format, parentDir] = process.argv.slice(2);
const child = spawn(program, ["invoke", "--lines"], { stdio: ["pipe", "pipe", "inherit"] });
let buffer = "";
const waiting = [];
child.stdout.on("data", (chunk) => {
  buffer += chunk;
  let at;
  while ((at = buffer.indexOf("\n")) >= 0) {
    const line = JSON.parse(buffer.slice(0, at));
    buffer = buffer.slice(at + 1);
    if ("ok" in line || "error" in line) waiting.shift()(line);
  }
});
const call = (command, args) =>
  new Promise((resolve, reject) => {
    waiting.push((line) => ("ok" in line ? resolve(line.ok) : reject(new Error(`${command}: ${JSON.stringify(line.error)}`))));
    child.stdin.write(JSON.stringify({ command, args }) + "\n");
  });
const parse = (v) => (typeof v === "string" ? JSON.parse(v) : v);

(async () => {
  const sample = parse(await call("create_sample_project", {}));
  const design = JSON.parse(fs.readFileSync(`${sample.path}/book.json`, "utf8"));
  const created = parse(await call("create_project", { name: "novel", parentDir, fromImport: true }));
  const prepared = parse(
    await call("prepare_manuscript_import", { sourcePath: source, format, projectPath: created.path, verifySource: false }),
  );
  const found = prepared.book;
  const book = {
    ...created.book,
    sections: found.sections,
    assets: [...created.book.assets, ...found.assets],
    metadata: { ...created.book.metadata, title: found.metadata.title || created.book.metadata.title },
    styleProfiles: design.styleProfiles,
    activeStyleProfileId: design.activeStyleProfileId,
  };
  await call("commit_manuscript_import", { projectPath: created.path, preparationIds: [prepared.preparationId], book });
  console.log(created.path);
  child.stdin.end();
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
