// Bundles the reader's model viewer into one script and writes it as a C++ source that the
// reader export embeds:   node build.mjs --modules DIR --entry FILE --out FILE.cpp
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const esbuild = await import(pathToFileURL(join(args.modules, "esbuild", "lib", "main.js")).href);
// three.js is carried under its MIT licence: the script opens with the library's own header.
const library = readFileSync(join(args.modules, "three", "build", "three.module.js"), "utf8");
const header = library.match(/^\/\*\*[\s\S]*?@license[\s\S]*?\*\//);
if (!header) throw new Error("three.js has no licence header");
const built = await esbuild.build({
  entryPoints: [args.entry],
  bundle: true,
  write: false,
  nodePaths: [args.modules],
  format: "iife",
  target: "es2020",
  minify: true,
  legalComments: "none",
  banner: { js: header[0] },
  logLevel: "warning",
});
const bytes = Buffer.from(built.outputFiles[0].contents);
// The script ends a </script> element of the page: it must never hold that text itself.
if (bytes.toString("utf8").toLowerCase().includes("</script")) throw new Error("viewer holds </script");
const rows = [];
for (let i = 0; i < bytes.length; i += 32) rows.push(Array.from(bytes.subarray(i, i + 32)).join(","));
writeFileSync(
  args.out,
  "#include <cstddef>\nnamespace sorvel::exporting::world_reader::art {\n" +
    `extern const unsigned char reader_model_viewer_js[] = {\n${rows.join(",\n")}};\n` +
    `extern const std::size_t reader_model_viewer_js_size = ${bytes.length};\n}\n`,
);
