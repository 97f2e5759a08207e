// Stages the front end for the asset table: frontend/app copied as it is, the writing room
// (src/room/main.js with its npm packages) bundled into assets/room.js and the World screen
// (src/world/main.js) into assets/world.js. With --tests, the
// front end's node tests are bundled too, so they import the same packages.
//   node build.mjs --modules DIR --source DIR --out DIR [--tests DIR]
import { cpSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const esbuild = await import(pathToFileURL(join(args.modules, "esbuild", "lib", "main.js")).href);

rmSync(args.out, { recursive: true, force: true });
cpSync(join(args.source, "app"), args.out, { recursive: true });

const common = { bundle: true, nodePaths: [args.modules], logLevel: "warning", legalComments: "none" };
for (const [entry, out] of [["room", "room.js"], ["world", "world.js"]]) {
  await esbuild.build({
    ...common,
    entryPoints: [join(args.source, "src", entry, "main.js")],
    outfile: join(args.out, "assets", out),
    format: "esm",
    target: "safari15",
    minify: true,
  });
}

if (args.tests) {
  const testDir = join(args.source, "..", "tests", "frontend");
  rmSync(args.tests, { recursive: true, force: true });
  await esbuild.build({
    ...common,
    entryPoints: readdirSync(testDir).filter((f) => f.endsWith(".test.mjs")).map((f) => join(testDir, f)),
    outdir: args.tests,
    outExtension: { ".js": ".mjs" },
    format: "esm",
    platform: "node",
  });
}
