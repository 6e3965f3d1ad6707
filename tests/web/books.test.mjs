// Journeys with teachers' word books in Debian's headless Chromium: a book named in the
// address (from this site and from another), from a file, kept for offline use, broken,
// and one whose cells are markup. The page is driven by mouse and keys only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import { serve, journey as runJourney, shown, text } from './harness.mjs';

const root = path.resolve(process.env.SORAMINA_WEB_ROOT || '../../build/web');
const shots = path.resolve(process.env.SORAMINA_FAILURE_SHOTS || path.join(root, '..', 'web-test-failures'));
const checker = process.env.SORAMINA_CHECKER || '';  // the desktop program, for its --check report
const JOURNEY_MS = 150000;

// Books as a teacher's spreadsheet saves them.
const UNIT3 = '#title:3年 Unit 3\r\nword,meaning,unit,reading\r\n' +
  'ride,乗る,Part 1,ライド\r\nride a bike,自転車に乗る,Part 1,ライド ア バイク\r\nwin,勝つ,Part 1,ウィン\r\n' +
  'lose,負ける,Part 1,ルーズ\r\nteam,チーム,Part 1,ティーム\r\n' +
  'famous,有名な,Part 2,フェイマス\r\nsinger,歌手,Part 2,スィンガー\r\n"hello, world","こんにちは、世界",Part 2,\r\nstage,舞台,Part 2,ステイジ\r\n';
// Every cell is markup or script that must stay text.
const MARKUP = 'english,japanese,lesson\n' +
  '<svg onload=f()>,<b>太字</b>,<script>f()</script>\n' +
  '<img src=x>,<i>斜体</i>,<script>f()</script>\n' +
  '&amp; &lt;,"<a href=""x"">",<script>f()</script>\n';
// A book the checker refuses: an empty English cell and words twice in one lesson, one
// of them markup that its report quotes.
const BROKEN = '英語,日本語\r\napple,りんご\r\n,みかん\r\napple,りんごの木\r\n<svg onload=f()>,図\r\n<svg onload=f()>,絵\r\n';
const BROKEN_REPORT = ['broken.csv:3: 「英語」が空です', 'broken.csv:4: 「英語」の「apple」は同じ課の2行目にもあります',
  'broken.csv:6: 「英語」の「<svg onload=f()>」は同じ課の5行目にもあります'];

// Where a book's records are kept: under the volume's application, its edition named by
// a hash (64-bit FNV-1a over the title's UTF-16 units, low byte first) of its title.
function bookApplication(title) {
  let hash = 0xcbf29ce484222325n;
  for (let i = 0; i < title.length; i++) {
    for (const byte of [title.charCodeAt(i) & 0xff, title.charCodeAt(i) >> 8]) {
      hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
    }
  }
  return 'kavora_vexotazu-book-' + hash.toString(16).padStart(16, '0');
}

// A book's lessons from its CSV text (only the simple forms used here): the oracle.
function lessonsOf(csv) {
  const rows = [];
  for (const line of csv.replace(/^\uFEFF/, '').split(/\r?\n/)) {
    if (line === '' || line.startsWith('#')) continue;
    const cells = [];
    for (const m of line.matchAll(/("((?:[^"]|"")*)"|[^,]*)(,|$)/g)) {
      cells.push(m[2] !== undefined ? m[2].replace(/""/g, '"') : m[1]);
      if (m[3] === '') break;
    }
    rows.push(cells);
  }
  const head = rows.shift().map((h) => h.toLowerCase());
  const col = (names) => head.findIndex((h) => names.includes(h));
  const [e, j, l] = [col(['word', 'english', '英語']), col(['meaning', 'japanese', '日本語']), col(['unit', 'lesson', '課'])];
  const out = new Map();
  for (const r of rows) {
    const name = l >= 0 ? r[l] : '';
    if (!out.has(name)) out.set(name, []);
    out.get(name).push({ english: r[e], meaning: r[j] });
  }
  return [...out.values()];
}

let server;
before(async () => { server = await serve(root, { extraRoutes: {
  '/books/unit3.csv': { body: UNIT3, type: 'text/csv' },
  '/books/broken.csv': { body: BROKEN, type: 'text/csv' },
} }); });
after(async () => { await server.close(); });

// Anything that runs a cell calls f(): no journey may run one.
const journey = (name, body) => runJourney(shots, 'book-' + name, body, {
  prepare: (page) => page.addInitScript(() => { window.f = () => { window.__ran = true; }; }),
  check: async (page) => assert.equal(await page.evaluate(() => window.__ran), undefined, 'no cell was run'),
});
const subtitle = (page) => page.textContent('#screen1 [data-field="subtitle"]');
const rowTexts = (page) => page.$$eval('#menu-list li', (lis) => lis.map((li) => li.textContent));
const stored = (page, key) => page.evaluate((k) => localStorage.getItem('soramina/' + k), key);
const VOLUME = '教科書「Corvane」１年 上';

async function expectAxeClean(page, where) {
  const results = await new AxeBuilder({ page }).analyze();
  assert.deepEqual(results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`), [], 'axe-core on ' + where);
}

async function toMenu(page, address) {
  await page.goto(address);
  await shown(page, 'screen0');
  await page.keyboard.press('Enter');
  await shown(page, 'screen1');
}

async function question(page) {
  await shown(page, 'screen2');
  const m = (await text(page, '#question-label')).match(/^問題(\d+):(.*)$/s);
  assert.ok(m);
  const choices = await page.$$eval('#screen2 .choice', (bs) => bs.map((b) => b.textContent));
  return { number: Number(m[1]), prompt: m[2], choices };
}

// Drills the row's lesson je to the results with every answer right, by keyboard.
async function drillRight(page, row, words) {
  await page.click(`#row${row}`);
  await page.keyboard.press('Enter');
  for (let n = 1; n <= words.length; n++) {
    const q = await question(page);
    assert.equal(q.number, n);
    const word = words.find((w) => w.meaning === q.prompt);
    assert.ok(word, 'the prompt is a meaning of the lesson: ' + q.prompt);
    const k = q.choices.indexOf(word.english) + 1;
    assert.ok(k > 0, 'the right answer is among the choices');
    await page.keyboard.press(String(k % 10));
  }
  await shown(page, 'screen4');
}

async function openFile(page, name, body) {
  await page.evaluate(() => { document.getElementById('book-status').textContent = ''; });
  await page.setInputFiles('#book-file', { name, mimeType: 'text/csv', buffer: Buffer.from(body) });
  await page.waitForFunction(() => document.getElementById('book-status').textContent !== '');
}

test('a ?book= link: the title on the menu and heard, drilled to the results, its own records, a corrected copy keeps them, back to the volume', { timeout: JOURNEY_MS }, () =>
  journey('link', async (page) => {
    const lessons = lessonsOf(UNIT3);
    await toMenu(page, server.url + '?book=books/unit3.csv');
    assert.equal(await subtitle(page), '3年 Unit 3');
    assert.equal(await page.getAttribute('#menu-list', 'aria-label'), '単語帳「3年 Unit 3」のレッスン一覧');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-list');
    assert.deepEqual((await rowTexts(page)).map((t) => t.replace(/\s+->.*$/, '')), ['・ 1.　Part 1', '・ 2.　Part 2']);
    assert.ok(await page.isVisible('#book-close'));
    await expectAxeClean(page, 'the menu with a book');
    // The book bar is reached by Tab, its way back included.
    for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'book-open');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'book-close');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-select');

    await drillRight(page, 1, lessons[1]);
    assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　100 点');
    assert.equal(await text(page, '#screen4 [data-field="heading"]'), '3年 Unit 3　　・ 2.　Part 2');
    // The book's record apart; the volume's lesson 2 untouched.
    assert.equal(await stored(page, bookApplication('3年 Unit 3') + '/rec_je/pr02'), '100:');
    assert.equal(await stored(page, 'kavora_vexotazu/rec_je/pr02'), null);
    await page.click('#results-menu');
    await shown(page, 'screen1');
    assert.match((await rowTexts(page))[1], /-> 100:\s*$/);

    // The teacher corrects a word: same title, other bytes, the records stay. Another
    // title is another book, with none.
    await openFile(page, 'unit3-fixed.csv', UNIT3.replace('舞台,', 'ステージ,'));
    assert.equal(await text(page, '#book-status'), 'unit3-fixed.csv: 単語帳「3年 Unit 3」 2課 9語');
    assert.match((await rowTexts(page))[1], /-> 100:\s*$/);
    // Its report beside it: a word too long for the screens is cut, and the teacher told.
    await openFile(page, 'unit4.csv', UNIT3.replace('#title:3年 Unit 3', '#title:3年 Unit 4') + 'an extraordinarily long word,長い,Part 2,\r\n');
    assert.equal(await subtitle(page), '3年 Unit 4');
    assert.match((await rowTexts(page))[1], /->\s*$/);
    assert.equal(await text(page, '#book-status'), 'unit4.csv: 単語帳「3年 Unit 4」 2課 10語');
    assert.deepEqual(await page.$$eval('#book-report > div', (ds) => ds.map((d) => d.textContent)),
      ['unit4.csv:12: 注意: 「word」が長いので「an extraordinari」までにしました（16文字まで）']);

    // Back to the volume: its menu as ever, the address no longer names a book, and a
    // reload stays with the volume.
    await page.click('#book-close');
    assert.equal(await subtitle(page), VOLUME);
    assert.equal((await rowTexts(page)).length, 16);
    assert.equal(await page.getAttribute('#menu-list', 'aria-label'), 'レッスン一覧');
    assert.equal(await text(page, '#book-status'), '教科書の単語に戻りました。');
    assert.ok(await page.isHidden('#book-close'));
    assert.equal(new URL(page.url()).search, '');
    await page.reload();
    await shown(page, 'screen0');
    await page.keyboard.press('Enter');
    await shown(page, 'screen1');
    assert.equal(await subtitle(page), VOLUME);
    assert.match((await rowTexts(page))[1], /->\s*$/);
  }));

test('a book from a file whose cells are markup: drawn as text, never run; kept for the next visit; its records in the score file', { timeout: JOURNEY_MS }, () =>
  journey('file-markup', async (page) => {
    await toMenu(page, server.url);
    // A broken file first: its report grows the menu's window, which still fits the
    // viewport whole and keeps its width.
    const before = await page.$eval('#screen1', (w) => w.offsetWidth);
    await openFile(page, 'broken.csv', BROKEN);
    assert.deepEqual(await page.$$eval('#book-report > div', (ds) => ds.map((d) => d.textContent)), BROKEN_REPORT);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    const box = await page.$eval('#screen1', (w) => ({ ...w.getBoundingClientRect().toJSON(), width: w.offsetWidth, vh: innerHeight }));
    assert.equal(box.width, before, 'the window keeps its width');
    assert.ok(box.top >= 0 && box.bottom <= box.vh + 0.5, 'the window fits the viewport: ' + JSON.stringify(box));
    await openFile(page, 'markup.csv', MARKUP);
    assert.ok(await page.isHidden('#book-report'), 'a usable book clears the report');
    assert.equal(await text(page, '#book-status'), 'markup.csv: 単語帳「markup」 1課 3語');
    assert.equal(await subtitle(page), 'markup');
    assert.equal((await rowTexts(page))[0].replace(/\s+->.*$/, ''), '・ 1.　<script>f()</script>');
    await page.click('#menu-check1');
    await page.click('#row0');
    await page.click('#menu-select');
    const seen = new Set();
    for (let n = 1; n <= 3; n++) {
      const q = await question(page);
      for (const c of q.choices.slice(0, 3)) seen.add(c);
      seen.add(q.prompt);
      await page.click('#choice1');
      await shown(page, 'screen3');
      seen.add(await text(page, '#screen3 [data-field="right"]'));
      await page.click('#answer-next');
    }
    await shown(page, 'screen4');
    for (const cell of ['<b>太字</b>', '<i>斜体</i>', '<a href="x">', '<svg onload=f()>', '<img src=x>', '&amp; &lt;']) {
      assert.ok(seen.has(cell), 'shown as written: ' + cell + ' in ' + [...seen].join(' | '));
    }
    assert.match(await page.textContent('#results-log'), /<svg onload=f\(\)>/);
    const elements = await page.$$eval('.window b, .window i, .window a, .window img, .window script, .window svg:not(.logo)', (es) => es.length);
    assert.equal(elements, 0, 'no element made from a cell');

    // The next visit, with no address of a book, opens the kept one.
    await page.click('#results-menu');
    await shown(page, 'screen1');
    await page.reload();
    await shown(page, 'screen0');
    await page.keyboard.press('Enter');
    await shown(page, 'screen1');
    assert.equal(await subtitle(page), 'markup');
    const markup = bookApplication('markup');
    const record = await stored(page, markup + '/rec_je/pr01');
    assert.match(record, /^( {2}\d| \d\d|100):$/);
    assert.ok((await rowTexts(page))[0].trimEnd().endsWith('-> ' + record), 'the record on the menu');

    // The score file carries the book's records beside the volume's, and takes them back.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#scores-export')]);
    const exported = fs.readFileSync(await download.path(), 'utf8');
    // As the desktop writes them: the group's "/" as "\", quotes only round blanks at a value's ends.
    assert.equal(exported, `[${markup}\\rec_je]\npr01=${record === '100:' ? record : `"${record}"`}\n`);
    const other = bookApplication('other');
    const file = `[rec_je]\npr01=" 40:"\n\n[${markup}/rec_je]\npr01=" 70: 80:"\n\n[${other}/rec_je]\npr01=" 10:"\n`;
    await page.evaluate(() => { document.getElementById('teacher-status').textContent = ''; });
    await page.setInputFiles('#scores-file', { name: 'scores.ini', mimeType: 'text/plain', buffer: Buffer.from(file) });
    await page.waitForFunction(() => document.getElementById('teacher-status').textContent !== '');
    assert.equal(await text(page, '#teacher-status'), '得点記録を 2 件読み込みました。');
    assert.equal(await stored(page, markup + '/rec_je/pr01'), ' 70: 80:');
    assert.equal(await stored(page, 'kavora_vexotazu/rec_je/pr01'), ' 40:');
    assert.equal(await stored(page, other + '/rec_je/pr01'), null);
    assert.match((await rowTexts(page))[0], /->  70: 80:\s*$/);
  }));

test('a broken book: the checker\'s report on the page, and the volume still drills', { timeout: JOURNEY_MS }, () =>
  journey('broken', async (page) => {
    await toMenu(page, server.url + '?book=books/broken.csv');
    await shown(page, 'book-report');
    const report = await page.$$eval('#book-report > div', (ds) => ds.map((d) => d.textContent));
    assert.deepEqual(report, BROKEN_REPORT);
    if (checker) {
      // The same lines as the desktop's checker prints for the same file.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'soramina-book-'));
      fs.writeFileSync(path.join(dir, 'broken.csv'), BROKEN);
      let printed = '';
      try { execFileSync(checker, ['--check', 'broken.csv'], { cwd: dir, encoding: 'utf8', timeout: 20000 }); } catch (e) { printed = e.stdout; }
      fs.rmSync(dir, { recursive: true, force: true });
      assert.deepEqual(printed.trimEnd().split('\n'), report);
    }
    assert.equal(await text(page, '#book-status'), 'この単語帳は使えません。確かめた結果は次のとおりです。');
    await expectAxeClean(page, 'the menu with a book\'s report');
    // No stop on the hidden way back: from the book bar straight round to "選択".
    await page.focus('#book-open');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-select');
    assert.equal(await subtitle(page), VOLUME);
    assert.ok(await page.isHidden('#book-close'));
    const volume = [{ meaning: 'かわいい、きれいな', english: 'pretty' }];
    await page.click('#row7');
    await page.keyboard.press('Enter');
    const q = await question(page);
    assert.equal(q.number, 1);
    assert.equal(q.prompt, volume[0].meaning);
    await page.click('#question-abort');
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="heading"]'), VOLUME + '　　・ 8.　Let\'s Talk2');
  }));

test('a book from another site: read when its server allows it, refused without; other schemes never fetched', { timeout: JOURNEY_MS }, () =>
  journey('cross-origin', async (page) => {
    const empty = fs.mkdtempSync(path.join(os.tmpdir(), 'soramina-other-'));
    const other = await serve(empty, { extraRoutes: {
      '/open.csv': { body: UNIT3, type: 'text/csv', headers: { 'access-control-allow-origin': '*' } },
      '/closed.csv': { body: UNIT3.replace('3年 Unit 3', 'closed'), type: 'text/csv' },
      '/pub': { body: UNIT3.replace('3年 Unit 3', 'シート'), type: 'text/csv', headers: { 'access-control-allow-origin': '*' } },
    } });
    try {
      await toMenu(page, server.url + '?book=' + encodeURIComponent(other.url + 'open.csv'));
      assert.equal(await subtitle(page), '3年 Unit 3');
      assert.equal(await text(page, '#book-status'), '');
      await page.click('#book-close');

      // A published sheet's address pasted as it is, its own query and all.
      await toMenu(page, server.url + '?book=' + other.url + 'pub?gid=0&single=true&output=csv');
      assert.equal(await subtitle(page), 'シート');
      assert.ok(other.log.some(([, , asked]) => asked === '/pub?gid=0&single=true&output=csv'), JSON.stringify(other.log));
      await page.click('#book-close');
      assert.equal(new URL(page.url()).search, '');

      await toMenu(page, server.url + '?book=' + encodeURIComponent(other.url + 'closed.csv'));
      assert.ok(other.log.some(([p]) => p === '/closed.csv'), 'asked for');
      assert.equal(await subtitle(page), VOLUME);
      assert.match(await text(page, '#book-status'), /^単語帳を読み込めませんでした。/);

      for (const address of ['javascript:f()', 'data:text/csv,apple%2Cりんご', 'file:///etc/passwd']) {
        await toMenu(page, server.url + '?book=' + encodeURIComponent(address));
        assert.equal(await subtitle(page), VOLUME, address);
        assert.equal(await text(page, '#book-status'), 'この単語帳のアドレスは使えません（http: か https: のアドレスだけが使えます）。教科書の単語を使います。');
      }
    } finally {
      await other.close();
      fs.rmSync(empty, { recursive: true, force: true });
    }
  }));

test('the sample book offline: kept at its first visit, used and said so when the network is gone', { timeout: JOURNEY_MS }, () =>
  journey('offline', async (page, context) => {
    const sample = fs.readFileSync(path.join(root, 'books/sample.csv'), 'utf8');
    const lessons = lessonsOf(sample);
    const title = sample.match(/^\uFEFF?#(?:title|書名):(.*?)\r?\n/)[1];
    await toMenu(page, server.url + '?book=books/sample.csv');
    assert.equal(await subtitle(page), title);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    await server.close();
    try {
      await toMenu(page, server.url + '?book=books/sample.csv');
      assert.equal(await subtitle(page), title);
      assert.equal(await text(page, '#book-status'), '単語帳を読み込めなかったので、前に読み込んだものを使っています。');
      await drillRight(page, 0, lessons[0]);
      assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　100 点');
    } finally {
      await context.setOffline(false);
    }
  }));
