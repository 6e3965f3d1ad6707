// The browser version's figures, in Debian's headless Chromium:
//   node bench/web_bench.mjs BUILT_WEB_FOLDER
// 1. First load: bytes sent gzip-compressed (as a web server sends them) for everything
//    the page fetched until the menu was interactive; goal 250 KB.
// 2. Navigation to the interactive menu with the CPU slowed 4x (the DevTools protocol's
//    throttling), the splash dismissed by a key as soon as it shows; goal 1 s; beside it,
//    in the same run, a bare page that shows one label.
//    And, in the same run, the menu of a teacher's word book named by a ?book= link (the
//    sample book, fetched from the same site): goal within 1.10x the built-in volume's.
// 3. A click on a choice to the next question painted, with the same slowdown: p95, goal
//    one frame (16.7 ms); beside it, a bare page whose click changes eleven texts, the
//    floor that input dispatch and waiting for the display's next frame set.
// Prints figures; a missed goal is reported, never fatal.
import path from 'node:path';
import { serve, launch } from '../tests/web/harness.mjs';
import { timedLoad, throttledPage, median } from './web_load.mjs';

const root = path.resolve(process.argv[2] || 'build/web');
const RUNS = Number(process.env.SORAMINA_BENCH_WEB_RUNS || 7);
const CLICKS = Number(process.env.SORAMINA_BENCH_WEB_CLICKS || 120);
const bare = '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>ソラミナ</title></head>' +
  '<body><p id="label">メニュー</p><script>performance.mark("shown");console.debug("bench:shown")</script></body></html>';
// The floor for a click: a bare page of ten buttons and a label whose click writes new
// texts into them, timed the same way as the drill's question.
const bareClicks = '<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>ソラミナ</title></head><body>' +
  '<div id="screen2"><p id="label">問題1:</p>' + [...Array(10)].map((_, k) => `<button id="choice${k + 1}" class="choice" style="display:block">choice ${k + 1}</button>`).join('') +
  '</div><script>let n = 1; for (const b of document.querySelectorAll(".choice")) b.addEventListener("click", () => {' +
  ' n++; document.getElementById("label").textContent = "問題" + n + ":";' +
  ' document.querySelectorAll(".choice").forEach((c, k) => { c.textContent = "choice " + n + "-" + (k + 1); }); });</script></body></html>';
const server = await serve(root, { extraRoutes: { '/bare.html': bare, '/bare-clicks.html': bareClicks } });

const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil((p / 100) * xs.length) - 1)];
const ms = (x) => x.toFixed(1) + ' ms';
const misses = [];

// 1 and 2: cold loads, a fresh browser profile each. The bytes are counted in the first
// run, with the service worker kept off: its copy of every file for offline use is
// fetched after the menu is up, and is reported apart.
const menuTimes = [], menuPaintTimes = [], bareTimes = [], splashTimes = [], engineTimes = [], bookTimes = [];
let firstLoadBytes = 0, firstLoadFiles = [], offlineCopyBytes = 0;
{
  const { context, close } = await launch();
  const page = context.pages()[0] || (await context.newPage());
  server.log.length = 0;
  await page.goto(server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  offlineCopyBytes = server.log.reduce((sum, [, b]) => sum + b, 0);
  await close();
}
for (let run = 0; run < RUNS; run++) {
  for (const which of ['soramina', 'book', 'bare']) {
    const options = run === 0 ? { serviceWorkers: 'block' } : {};
    server.log.length = 0;
    if (which === 'soramina') {
      const at = await timedLoad(server.url, options);
      menuTimes.push(at.menu);
      menuPaintTimes.push(at.painted);
      splashTimes.push(at.splash);
      engineTimes.push(at.engine);
      if (run === 0) {
        firstLoadFiles = server.log.map(([p, b]) => `${p} ${b}`);
        firstLoadBytes = server.log.reduce((sum, [, b]) => sum + b, 0);
      }
    } else if (which === 'book') {
      bookTimes.push((await timedLoad(server.url + '?book=books/sample.csv', options)).menu);
    } else {
      const { context, close } = await launch(options);
      const page = await throttledPage(context);
      const shown = page.waitForEvent('console', { predicate: (m) => m.text() === 'bench:shown', timeout: 20000 });
      await page.goto(server.url + 'bare.html');
      await shown;
      bareTimes.push(await page.evaluate(() => performance.getEntriesByName('shown')[0].startTime));
      await close();
    }
  }
}

// 3: clicks on choices. The mouse is pressed and released through the DevTools protocol
// straight at the button's centre, on a page left idle between two clicks: Playwright's
// own click adds listeners of its own (hit-target checks with forced layouts) to the very
// events being timed, and its actionability checks keep the page busy just before them.
// Per click, in the page: from the click's timeStamp to the task after the frame that
// shows the next question (its rAF callbacks, style, layout and paint done), split into
// input delay (timeStamp to our handler), our handler (engine and DOM updates), waiting
// for the frame, and the frame's rendering.
async function clickFrames(rate, floor = false) {
const { context, close } = await launch();
const page = context.pages()[0] || (await context.newPage());
const cdp = await context.newCDPSession(page);
await cdp.send('Emulation.setCPUThrottlingRate', { rate });
await page.addInitScript(() => {
  window.__frames = [];
  let handlerStart = 0;
  window.addEventListener('click', (e) => {
    if (e.target.classList && e.target.classList.contains('choice')) handlerStart = performance.now();
  }, true);
  window.addEventListener('click', (e) => {
    if (!e.target.classList || !e.target.classList.contains('choice')) return;
    const start = e.timeStamp, handlerEnd = performance.now();
    requestAnimationFrame(() => {
      const rafAt = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const now = performance.now();
        window.__frames.push({ total: now - start, input: handlerStart - start, handler: handlerEnd - handlerStart,
          wait: rafAt - handlerEnd, render: now - rafAt, question: !document.getElementById('screen2').hidden });
      };
      channel.port2.postMessage(0);
    });
  });
});
if (floor) {
  await page.goto(server.url + 'bare-clicks.html');
} else {
  await page.goto(server.url);
  await page.waitForSelector('#screen0:not([hidden])');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#screen1:not([hidden])');
  await page.click('#row4');   // lesson 5, the longest
  await page.click('#menu-select');
}
await page.waitForSelector('#screen2:not([hidden])');
const centres = await page.evaluate(() => [...Array(10)].map((_, k) => {
  const r = document.getElementById('choice' + (k + 1)).getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
}));
const idle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => setTimeout(r, 50)), 0))));
for (let i = 0; i < CLICKS; i++) {
  if (!floor && await page.isVisible('#screen4')) {
    await page.click('#results-retry');
    await page.waitForSelector('#screen2:not([hidden])');
  }
  await idle();
  const [x, y] = centres[i % 10];
  await cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
  await cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  await page.waitForFunction((n) => window.__frames.length >= n, i + 1);
}
// The last question's click opens the results, not a question: left out.
const frames = (await page.evaluate(() => window.__frames)).filter((f) => f.question);
await close();
return frames;
}
const frames = await clickFrames(4);
const floorFrames = await clickFrames(4, true);
const framesFull = await clickFrames(1);
await server.close();

console.log(`  first load until the menu is interactive: ${(firstLoadBytes / 1024).toFixed(1)} KB sent gzip-compressed, goal 250 KB`);
for (const f of firstLoadFiles) console.log('    ' + f + ' bytes');
if (firstLoadBytes > 250 * 1024) misses.push('first load bytes');
console.log(`  the whole first visit, the service worker's offline copy of every file included: ${(offlineCopyBytes / 1024).toFixed(1)} KB`);
console.log(`  navigation to the interactive menu, CPU 4x slower, ${RUNS} cold loads: median ${ms(median(menuTimes))}, worst ${ms(Math.max(...menuTimes))}, goal 1000 ms`);
console.log(`    of which: splash painted median ${ms(median(splashTimes))}, engine ready (WebAssembly compiled and started) median ${ms(median(engineTimes))}`);
console.log(`    the menu painted (the task after its first frame): median ${ms(median(menuPaintTimes))}, worst ${ms(Math.max(...menuPaintTimes))}`);
console.log(`  the same for a bare page with one label: median ${ms(median(bareTimes))}, worst ${ms(Math.max(...bareTimes))}`);
console.log(`  ratio soramina / bare page (medians): ${(median(menuTimes) / median(bareTimes)).toFixed(2)}`);
if (median(menuTimes) > 1000) misses.push('navigation to the menu');
const bookRatio = median(bookTimes) / median(menuTimes);
console.log(`  the same with a word book's ?book= link (books/sample.csv): median ${ms(median(bookTimes))}, worst ${ms(Math.max(...bookTimes))}; ratio to the built-in volume's (medians) ${bookRatio.toFixed(2)}, goal 1.10`);
if (bookRatio > 1.10) misses.push("the book's menu");
const part = (fs, k) => fs.map((f) => f[k]);
const ours = (fs) => fs.map((f) => f.handler + f.render);
console.log(`  click on a choice to the next question painted, CPU 4x slower, ${frames.length} clicks (click timeStamp to the task after the frame showing the next question):`);
console.log(`    median ${ms(median(part(frames, 'total')))}, p95 ${ms(pct(part(frames, 'total'), 95))}, worst ${ms(Math.max(...part(frames, 'total')))}, goal p95 16.7 ms`);
for (const [k, what] of [['input', 'input delay (timeStamp to our handler)'], ['handler', 'our handler (engine + DOM)'], ['wait', 'waiting for the next frame'], ['render', "the frame's rendering (style, layout, paint)"]])
  console.log(`      ${what}: median ${ms(median(part(frames, k)))}, p95 ${ms(pct(part(frames, k), 95))}`);
console.log(`    our work alone (handler + that frame's rendering): median ${ms(median(ours(frames)))}, p95 ${ms(pct(ours(frames), 95))}`);
console.log(`    the same for a bare page of ten buttons and a label, ${floorFrames.length} clicks: median ${ms(median(part(floorFrames, 'total')))}, p95 ${ms(pct(part(floorFrames, 'total'), 95))}; input delay + waiting for the frame: median ${ms(median(floorFrames.map((f) => f.input + f.wait)))}, p95 ${ms(pct(floorFrames.map((f) => f.input + f.wait), 95))}`);
console.log(`  the same at full CPU speed, ${framesFull.length} clicks: median ${ms(median(part(framesFull, 'total')))}, p95 ${ms(pct(part(framesFull, 'total'), 95))}; our work alone: median ${ms(median(ours(framesFull)))}, p95 ${ms(pct(ours(framesFull), 95))}`);
if (pct(part(frames, 'total'), 95) > 16.7) misses.push('click to next question');
console.log(misses.length ? '  goals missed: ' + misses.join(', ') : '  every goal met');
