// dosbox_x.js - runs one DOSBox configuration in DOSBox-X (the npm package
// emulators, its JSPI build), headless, for run_dos.py.
//   node dosbox_x.js DIST ZIP CONF MARKER OUT
// DIST: the package's dist folder; ZIP: drive C:'s files, every folder with
// an entry of its own; CONF: the configuration, whose autoexec mounts C: as
// "." and ends by echoing the line MARKER (autoexec's exit fires no event);
// OUT: an empty folder that receives C:'s files after the run. Exit status
// 0, or 1 with the reason on standard error.
"use strict";
const fs = require("fs");
const path = require("path");

const [dist, zip, conf, marker, out] = process.argv.slice(2);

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
