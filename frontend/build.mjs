// Stages the front end for the asset table: frontend/app copied as it is, and every screen of
// src/ bundled by esbuild with the npm packages into assets/: the shelf (src/shelf/main.js, the
// page's entry, with the room's panels) into app.js, the writing room (src/room/main.js) into
// room.js and the World screen (src/world/main.js) into world.js. A screen that imports another
// screen's main.js loads that screen's bundle at run time, as a module of its own, so each screen
// is bundled once. The page's style sheet (src/shelf/main.css, which imports every screen's
// sheet in cascade order) is bundled into assets/app.css. With --tests, the front end's node
// tests are bundled too, so they import the same packages.
//   node build.mjs --modules DIR --source DIR --out DIR [--tests DIR]
import { cpSync, readdirSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const esbuild = await import(pathToFileURL(join(args.modules, "esbuild", "lib", "main.js")).href);

rmSync(args.out, { recursive: true, force: true });
cpSync(join(args.source, "app"), args.out, { recursive: true });

const src = resolve(args.source, "src");
const screens = [["shelf", "app.js"], ["room", "room.js"], ["world", "world.js"]];
const entryOf = (screen) => join(src, screen, "main.js");
const bundleOf = new Map(screens.map(([screen, out]) => [entryOf(screen), out]));

// Another screen's entry stays outside this bundle: the page loads that screen's own bundle.
const otherScreens = (entry) => ({
  name: "other-screens",
  setup(build) {
    build.onResolve({ filter: /main\.js$/ }, (found) => {
      const path = resolve(found.resolveDir, found.path);
      const out = bundleOf.get(path);
      return out && path !== entry ? { path: `./${out}`, external: true } : undefined;
    });
  },
});

const common = { bundle: true, nodePaths: [args.modules], logLevel: "warning", legalComments: "none" };
for (const [screen, out] of screens) {
  await esbuild.build({
    ...common,
    entryPoints: [entryOf(screen)],
    outfile: join(args.out, "assets", out),
    format: "esm",
    target: "safari15",
    minify: true,
    plugins: [otherScreens(entryOf(screen))],
  });
}
await esbuild.build({ ...common, entryPoints: [join(src, "shelf", "main.css")], outfile: join(args.out, "assets", "app.css") });

if (args.tests) {
  const testDir = join(args.source, "..", "tests", "frontend");
  rmSync(args.tests, { recursive: true, force: true });
  await esbuild.build({
    ...common,
    entryPoints: readdirSync(testDir, { recursive: true })
      .filter((f) => f.endsWith(".test.mjs"))
      .map((f) => join(testDir, f)),
    outdir: args.tests,
    outbase: testDir,
    outExtension: { ".js": ".mjs" },
    format: "esm",
    platform: "node",
  });
}
