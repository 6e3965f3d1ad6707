// One cold load of the browser version, timed as pupils meet it: shared by the benchmark
// (bench/web_bench.mjs) and the paired comparison of two builds (bench/web_compare.mjs).
import { launch } from '../tests/web/harness.mjs';

// Watches the page from its first script: when the splash has been painted (the task
// after the frame that first shows it), a key press dismisses it; the moment the menu
// shows and has the focus is marked ("interactive"), and the task after the frame that
// paints it ("painted").
const watcher = () => {
  const afterNextFrame = (f) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = f;
    channel.port2.postMessage(0);
  });
  new MutationObserver(() => {
    const splash = document.getElementById('screen0');
    const menu = document.getElementById('screen1');
    if (splash && !splash.hidden && !window.__splashSeen) {
      window.__splashSeen = true;
      afterNextFrame(() => {
        performance.mark('splash');
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      });
    }
    if (menu && !menu.hidden && !window.__menuMarked && document.activeElement && document.activeElement.id === 'menu-list') {
      window.__menuMarked = true;
      performance.mark('menu');
      afterNextFrame(() => {
        performance.mark('menu-painted');
        console.debug('bench:menu');
      });
    }
  }).observe(document, { subtree: true, attributes: true, childList: true });
};

// A context's page with the CPU slowed 4x (the DevTools protocol's throttling).
export async function throttledPage(context) {
  const page = context.pages()[0] || (await context.newPage());
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  return page;
}

// Loads url in a fresh browser (launchOptions for harness.launch) with the CPU slowed 4x,
// the splash dismissed by a key as soon as it is painted. Returns the milliseconds from the
// navigation's start: { splash, engine, menu, painted }.
export async function timedLoad(url, launchOptions = {}) {
  const { context, close } = await launch(launchOptions);
  try {
    const page = await throttledPage(context);
    await page.addInitScript(watcher);
    // Waited for through the console, which Playwright hears without running anything in
    // the page: polling with waitForFunction injected its own large script mid-load.
    const menuUp = page.waitForEvent('console', { predicate: (m) => m.text() === 'bench:menu', timeout: 20000 });
    await page.goto(url);
    await menuUp;
    const at = await page.evaluate(() => Object.fromEntries(['splash', 'engine-ready', 'menu', 'menu-painted']
      .map((name) => [name, performance.getEntriesByName(name)[0].startTime])));
    return { splash: at.splash, engine: at['engine-ready'], menu: at.menu, painted: at['menu-painted'] };
  } finally {
    await close();
  }
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
