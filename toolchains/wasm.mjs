// SPDX-License-Identifier: MIT
// Runs a WebAssembly module under Node 20: a WASI command through
// node:wasi, its arguments passed on, or with --bare a module without a
// C library, which exports run() and imports velkor.print(string) to
// write a line. Exits with the program's status; a trap (an access past
// the end of memory) throws, and Node exits with 1.
//   node toolchains/wasm.mjs [--bare] MODULE [ARG...]
// A wasm64 module needs node --experimental-wasm-memory64.
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import process from 'node:process';

const args = process.argv.slice(2);
const bare = args[0] === '--bare';
if (bare) args.shift();
if (args.length === 0) {
  console.error('usage: node wasm.mjs [--bare] MODULE [ARG...]');
  process.exit(2);
}
const module = await WebAssembly.compile(await readFile(args[0]));

if (bare) {
  let memory;
  // A wasm64 module passes its addresses as BigInt.
  const text = (address) => {
    const bytes = new Uint8Array(memory.buffer);
    const start = Number(address);
    const end = bytes.indexOf(0, start);
    if (end < 0) throw new Error('print: no terminator before the end of memory');
    return Buffer.from(bytes.subarray(start, end)).toString('latin1');
  };
  const instance = await WebAssembly.instantiate(module, {
    velkor: { print: (address) => { process.stdout.write(text(address)); } },
  });
  memory = instance.exports.memory;
  process.exitCode = instance.exports.run();
} else {
  // node:wasi warns that it is experimental; that line is no result.
  process.removeAllListeners('warning');
  const { WASI } = await import('node:wasi');
  const wasi = new WASI({ version: 'preview1', args: [basename(args[0]), ...args.slice(1)],
                          env: {}, returnOnExit: true });
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  process.exitCode = wasi.start(instance);
}
