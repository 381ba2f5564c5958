// Node.js side of compare.sh: times `new URL(input, base).href` over the same
// lists that bench_url parses, and prints {"NAME": ns_per_url, ...} as JSON.
//
//   node node_bench.js NAME=FILE ...
'use strict';
const fs = require('fs');

function readList(path) {
  const lines = fs.readFileSync(path, 'utf8').split('\n').filter((l) => l.length > 0);
  if (!path.endsWith('.jsonl')) return lines.map((input) => ({ input, base: undefined }));
  return lines.map((l) => {
    const { input, base } = JSON.parse(l);
    return { input, base: base === null ? undefined : base };
  });
}

function parseAll(entries) {
  let sink = 0;
  for (const { input, base } of entries) {
    try {
      sink += new URL(input, base).href.length;
    } catch (e) {
      sink += 1;
    }
  }
  return sink;
}

function nsPerUrl(entries) {
  for (let i = 0; i < 200; i++) parseAll(entries);  // let the JIT settle
  let rounds = 0;
  let sink = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 1_000_000_000n) {
    sink += parseAll(entries);
    rounds++;
    elapsed = process.hrtime.bigint() - start;
  }
  if (sink === 0) throw new Error('nothing parsed');
  return Number(elapsed) / (rounds * entries.length);
}

const result = {};
for (const arg of process.argv.slice(2)) {
  const [name, path] = arg.split(/=(.*)/s);
  result[name] = nsPerUrl(readList(path));
}
process.stdout.write(JSON.stringify(result) + '\n');
