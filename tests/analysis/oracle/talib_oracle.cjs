// Reference values from TA-Lib (the WebAssembly build of talib-web) for the indicator tests,
// and its timing for the indicator benchmark.
//
//   node talib_oracle.cjs REQUESTS OUT
//     Each request line: NAME OPTION... | INPUT | INPUT ...  (numbers separated by spaces).
//     Each output line holds one output of a request, aligned with the input: "nan" where
//     TA-Lib gives no value. A request with two outputs (STOCHF) gives two lines.
//   node talib_oracle.cjs --bench SECURITIES CLOSES WINDOW
//     Times SMA, ROC, RSI, STDDEV of ROCP, CORREL of ROCP and STOCHF over random series and
//     prints one line per function: NAME processor milliseconds (the best of three rounds).
//
// The package's own call wrapper passes no pointers for the output range and reads one value
// past the input, so TA-Lib's functions are called here directly.
"use strict";
const fs = require("fs");
const path = require("path");
const talib = require("talib-web");

// outputs per function; options are integers except where listed
const kOutputs = { SMA: 1, ROC: 1, ROCP: 1, RSI: 1, STDDEV: 1, CORREL: 1, STOCHF: 2 };

let M;

async function Init() {
  // node's fetch cannot read a file path: let the loader read the file itself
  globalThis.fetch = undefined;
  M = await talib.init(path.join(path.dirname(require.resolve("talib-web")), "talib.wasm"));
}

function Put(values) {
  const p = M._malloc(values.length * 8);
  M.HEAPF64.set(values, p / 8);
  return p;
}

// Calls TA_<name>(start, end, inputs..., options..., &begin, &count, outputs...).
function Call(name, options, inputs) {
  const n = inputs[0].length;
  const outputs = kOutputs[name];
  const ins = inputs.map((v) => Put(Float64Array.from(v)));
  const outs = [];
  for (let i = 0; i < outputs; ++i) outs.push(M._malloc(Math.max(n, 1) * 8));
  const range = M._malloc(8);
  const args = [0, n - 1, ...ins, ...options, range, range + 4, ...outs];
  const code = M.ccall("TA_" + name, "number", args.map(() => "number"), args);
  const begin = M.HEAP32[range / 4], count = M.HEAP32[range / 4 + 1];
  const result = outs.map((o) => {
    const line = new Array(n).fill(NaN);
    const heap = M.HEAPF64;
    for (let i = 0; i < count && code === 0; ++i) line[begin + i] = heap[o / 8 + i];
    return line;
  });
  [...ins, ...outs, range].forEach((p) => M._free(p));
  if (code !== 0) throw new Error(`TA_${name} failed with ${code}`);
  return result;
}

function Requests(inFile, outFile) {
  const lines = fs.readFileSync(inFile, "utf8").split("\n").filter((l) => l.trim());
  const out = [];
  for (const line of lines) {
    const parts = line.split("|").map((p) => p.trim().split(/\s+/).filter((x) => x));
    const [name, ...options] = parts[0];
    const inputs = parts.slice(1).map((p) => p.map(Number));
    // STOCHF: fast-K period, fast-D period, fast-D average type (0: simple)
    for (const values of Call(name, options.map(Number), inputs))
      out.push(values.map((v) => (Number.isNaN(v) ? "nan" : v.toPrecision(17))).join(" "));
  }
  fs.writeFileSync(outFile, out.join("\n") + "\n");
}

function Bench(securities, closes, window) {
  let seed = 12345;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const series = [];
  for (let s = 0; s < securities; ++s) {
    const c = new Array(closes);
    let p = 50 + 100 * random();
    for (let i = 0; i < closes; ++i) c[i] = p = Math.max(1, p * (1 + (random() - 0.5) * 0.04));
    series.push(c);
  }
  const ms = {};
  // processor time, as the C++ side measures it, the best of three rounds as there
  const time = (label, f) => {
    for (let round = 0; round < 3; ++round) {
      const t0 = process.cpuUsage();
      for (let s = 0; s < securities; ++s) f(series[s], series[(s + 1) % securities]);
      const t = process.cpuUsage(t0);
      const spent = (t.user + t.system) / 1000;
      if (!(label in ms) || spent < ms[label]) ms[label] = spent;
    }
  };
  time("SMA", (c) => Call("SMA", [window], [c]));
  time("ROC", (c) => Call("ROC", [window], [c]));
  time("RSI", (c) => Call("RSI", [window - 1], [c]));
  time("STDDEV(ROCP)", (c) => Call("STDDEV", [window - 1, 1], [Call("ROCP", [1], [c])[0]]));
  time("CORREL(ROCP)", (c, r) =>
    Call("CORREL", [window - 1], [Call("ROCP", [1], [c])[0], Call("ROCP", [1], [r])[0]]));
  time("STOCHF", (c) => Call("STOCHF", [window, 3, 0], [c, c, c]));
  for (const [k, v] of Object.entries(ms)) console.log(`${k} ${v.toFixed(1)}`);
}

(async () => {
  await Init();
  const a = process.argv.slice(2);
  if (a[0] === "--bench") Bench(Number(a[1]), Number(a[2]), Number(a[3]));
  else Requests(a[0], a[1]);
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
