// Saves a picture of every screen of the browser version in a laptop's and a tablet's
// viewport: node tests/web/screen-tour.mjs BUILT_WEB_FOLDER OUT_FOLDER
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch } from './harness.mjs';

const [root, out] = process.argv.slice(2).map((p) => path.resolve(p));
fs.mkdirSync(out, { recursive: true });
const server = await serve(root);
for (const [width, height] of [[1366, 768], [768, 1024]]) {
  const { context, close } = await launch();
  const page = context.pages()[0] || (await context.newPage());
  await page.setViewportSize({ width, height });
  const shot = (name) => page.screenshot({ path: path.join(out, `${width}x${height}-${name}.png`) });
  await page.goto(server.url);
  await page.waitForSelector('#screen0:not([hidden])');
  await shot('1-splash');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#screen1:not([hidden])');
  // A few scores first, so the menu shows its score column.
  await page.evaluate(() => {
    const put = (s, k, v) => localStorage.setItem('soramina/kavora_vexotazu/' + s + '/' + k, v);
    put('rec_je', 'pr01', '100: 85: 60:');
    put('rec_je', 'pr03', ' 60:  5:100: 85: 90:');
  });
  await page.click('#menu-option2');
  await page.click('#menu-option1');
  await page.click('#row2');
  await page.click('#menu-check1');
  await shot('2-menu');
  await page.click('#menu-select');
  await page.waitForSelector('#screen2:not([hidden])');
  await shot('3-question');
  await page.click('#choice1');
  await page.waitForSelector('#screen3:not([hidden])');
  await shot('4-answer');
  await page.click('#answer-next');
  await page.click('#choice2');
  await page.click('#answer-next');
  await page.click('#question-abort');
  await page.waitForSelector('#screen4:not([hidden])');
  await shot('5-results');
  await close();
}
await server.close();
console.log('pictures in ' + out);
