// Two builds of the browser version side by side, for a change too small to show in one
// benchmark run (a load's figures move by a fifth from one to the next on a shared machine):
//   node bench/web_compare.mjs LOADS BUILT_FOLDER_A BUILT_FOLDER_B
// Cold loads of A and B alternate, each timed as in the benchmark (CPU 4x slower, the splash
// dismissed by a key as soon as it is painted); prints each build's medians and, per figure,
// the median of the paired differences B - A and in how many pairs B came sooner.
import path from 'node:path';
import { serve } from '../tests/web/harness.mjs';
import { timedLoad, median } from './web_load.mjs';

const [loadsText, ...folders] = process.argv.slice(2);
const loads = Number(loadsText);
if (!(loads > 0) || folders.length !== 2) {
  console.error('usage: node bench/web_compare.mjs LOADS BUILT_FOLDER_A BUILT_FOLDER_B');
  process.exit(2);
}
const servers = await Promise.all(folders.map((f) => serve(path.resolve(f))));
const runs = [[], []];
for (let k = 0; k < loads; k++) {
  // Alternate which goes first, so a drift in the machine's load falls on both.
  for (const side of k % 2 ? [1, 0] : [0, 1]) runs[side].push(await timedLoad(servers[side].url));
}
for (const s of servers) await s.close();

const figures = { splash: 'splash painted', engine: 'engine ready', menu: 'menu interactive', painted: 'menu painted' };
const ms = (x) => `${x.toFixed(0)} ms`;
console.log(`${loads} cold loads each, alternated; A ${folders[0]}, B ${folders[1]}`);
for (const [key, name] of Object.entries(figures)) {
  const a = runs[0].map((r) => r[key]), b = runs[1].map((r) => r[key]);
  const diffs = b.map((x, i) => x - a[i]);
  console.log(`  ${name.padEnd(17)} median A ${ms(median(a))}, B ${ms(median(b))}; ` +
    `paired B - A median ${ms(median(diffs))}, B sooner in ${diffs.filter((d) => d < 0).length} of ${loads}`);
}
