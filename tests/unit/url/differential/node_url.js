// Reads JSON lines {"input": ..., "base": ...|null} and prints, one a line,
// what Node's WHATWG URL makes of each: {"href", "origin", "hostname"} or {"failure": true}.
'use strict';
const fs = require('fs');

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);
const out = [];
for (const line of lines) {
  const { input, base } = JSON.parse(line);
  try {
    const url = base === null || base === undefined ? new URL(input) : new URL(input, base);
    out.push(JSON.stringify({ href: url.href, origin: url.origin, hostname: url.hostname }));
  } catch (e) {
    out.push(JSON.stringify({ failure: true }));
  }
}
process.stdout.write(out.join('\n') + '\n');
