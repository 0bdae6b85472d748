// dosbox_x.js - runs one DOSBox configuration in DOSBox-X (the npm package
// emulators, its JSPI build), headless, for run_dos.py.
//   node dosbox_x.js DIST ZIP CONF MARKER OUT [FULL]
// DIST: the package's dist folder; ZIP: drive C:'s files, every folder with
// an entry of its own; CONF: the configuration, whose autoexec mounts C: as
// "." and ends by echoing the line MARKER (autoexec's exit fires no event);
// OUT: an empty folder that receives C:'s files after the run; FULL, when
// given: a folder of C: that stands for a full host disk. Exit status 0, or
// 1 with the reason on standard error.
"use strict";
const fs = require("fs");
const path = require("path");

const [dist, zip, conf, marker, out, full] = process.argv.slice(2);

// emscripten's errno for "no space left on device".
const ENOSPC = 51;

// Makes every write of a byte or more to a file in the folder full of C:
// fail with ENOSPC, as a full host disk makes the emulator's own writes
// fail: C: lives in the module's file system, in memory, which never fills
// up. Set up in the module before the emulator starts.
async function fillUp(full) {
  const wasm = await (await emulators.wasmModules()).dosboxxJspi();
  const instantiate = wasm.instantiate.bind(wasm);
  wasm.instantiate = async (module) => {
    await instantiate(module);
    const FS = module.FS;
    const write = FS.write;
    FS.write = function (stream, buffer, offset, length, ...rest) {
      if (length > 0 && stream.path.includes("/" + full + "/")) {
        throw new FS.ErrnoError(ENOSPC);
      }
      return write.call(this, stream, buffer, offset, length, ...rest);
    };
  };
}

// Whether one line DOS wrote is the marker, with the screen's escape
// sequences removed (DOSBox-X's cls puts ESC[2J in front of the next line).
function markerSeen(text) {
  return text.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, "").split(/\r?\n/)
      .some((line) => line.trim() === marker);
}

// Every file of the tree below node, as paths relative to C:\.
function files(node, prefix, list) {
  for (const child of node.nodes || []) {
    const name = prefix + child.name;
    if (child.nodes === null) list.push(name);
    else if (name !== ".jsdos") files(child, name + "/", list);
  }
  return list;
}

async function main() {
  require(path.join(dist, "emulators.js"));
  emulators.pathPrefix = dist + "/";
  if (full) await fillUp(full);
  const ci = await emulators.dosboxXJspiDirect([
    new Uint8Array(fs.readFileSync(zip)),
    {dosboxConf: fs.readFileSync(conf, "latin1"), jsdosConf: {version: "8"}},
  ]);
  let text = "";
  await new Promise((done) => ci.events().onStdout((message) => {
    text += message;
    if (markerSeen(text)) done();
  }));
  for (const name of files(await ci.fsTree(), "", [])) {
    const target = path.join(out, ...name.split("/"));
    fs.mkdirSync(path.dirname(target), {recursive: true});
    fs.writeFileSync(target, await ci.fsReadFile(name));
  }
}

main().then(() => process.exit(0), (error) => {
  console.error(error);
  process.exit(1);
});
