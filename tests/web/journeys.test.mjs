// Journeys through the browser version in Debian's headless Chromium: the built folder
// served as any web server would serve it, the page driven by mouse, touch and keys only.
// Each journey crosses many screens; a failure leaves a screenshot in the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import { serve, journey as runJourney, shown, text } from './harness.mjs';

const root = path.resolve(process.env.SORAMINA_WEB_ROOT || '../../build/web');
const source = path.resolve(process.env.SORAMINA_SOURCE_DIR || '../..');
const shots = path.resolve(process.env.SORAMINA_FAILURE_SHOTS || path.join(root, '..', 'web-test-failures'));
const JOURNEY_MS = 150000;

// The lessons' words, read from the content's source: the oracle for right answers.
const lessons = (() => {
  const text = fs.readFileSync(path.join(source, 'content/builtin_words.cpp'), 'utf8');
  const out = {};
  for (const m of text.matchAll(/constexpr WordEntry lesson(\d+)\[\] = \{([\s\S]*?)\n\};/g)) {
    out[Number(m[1])] = [...m[2].matchAll(/\{u"([^"]*)", u"([^"]*)", u"([^"]*)"\}/g)].map((e) => ({ meaning: e[1], english: e[2], reading: e[3] }));
  }
  return out;
})();

let server;
before(async () => { server = await serve(root); });
after(async () => { await server.close(); });

const journey = (name, body, options = {}, browserOptions = {}) => runJourney(shots, name, body, { options, browserOptions });
const QUESTION = '#screen2', ANSWER = '#screen3', RESULTS = '#screen4';

async function startAtMenu(page, how = 'click') {
  await page.goto(server.url);
  await shown(page, 'screen0');
  const up = Date.now();
  if (how === 'click') await page.click('#screen0 .logo');
  else if (how === 'wait') await page.waitForSelector('#screen1:not([hidden])', { timeout: 20000 });
  else await page.keyboard.press(how);
  await shown(page, 'screen1');
  return Date.now() - up;
}

// The question on screen: its number, its prompt and the ten captions.
async function question(page) {
  await shown(page, 'screen2');
  const line = await text(page, '#question-label');
  const choices = await page.$$eval('#screen2 .choice', (bs) => bs.map((b) => b.textContent));
  const m = line.match(/^問題(\d+):(.*)$/s);
  assert.ok(m, 'question line ' + line);
  return { number: Number(m[1]), prompt: m[2], choices };
}

function rightChoice(lesson, direction, q) {
  const word = lessons[lesson][q.number - 1];
  assert.equal(q.prompt, direction === 'je' ? word.meaning : word.english);
  const right = direction === 'je' ? word.english : word.meaning;
  const k = q.choices.indexOf(right) + 1;
  assert.ok(k > 0, `the right answer ${right} is among the choices`);
  return k;
}
function wrongChoice(q, right) {
  return q.choices.findIndex((c, i) => i + 1 !== right && c !== '') + 1;
}

const stored = (page, section, key) => page.evaluate(([s, k]) => localStorage.getItem('soramina/kavora_vexotazu/' + s + '/' + k), [section, key]);
const rowText = (page, row) => page.$eval(`#row${row}`, (li) => li.textContent);
const selectedRow = (page) => page.$$eval('#menu-list li', (lis) => lis.findIndex((li) => li.getAttribute('aria-selected') === 'true'));
const colour = (page, selector) => page.$eval(selector, (e) => getComputedStyle(e).color);
const RED = 'rgb(255, 0, 0)', GREEN = 'rgb(0, 128, 0)';

async function logLines(page) {
  return page.$$eval('#results-log .line', (lines) => lines.map((l) => ({
    text: l.querySelector('.cells').textContent,
    // where each character starts, to see the columns line up
    lefts: [...l.querySelectorAll('.cells > span')].map((c) => Math.round(c.getBoundingClientRect().left)),
  })));
}

async function expectAxeClean(page, where) {
  const results = await new AxeBuilder({ page }).analyze();
  const found = results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(found, [], 'axe-core on ' + where);
}

test('je lesson by mouse and touch without the answer screen: right, wrong and empty answers, review, retry, history after a reload', { timeout: JOURNEY_MS }, () =>
  journey('je-mouse', async (page) => {
    await startAtMenu(page, 'click');
    assert.equal(await page.title(), 'メニュー : ソラミナ');
    assert.equal(await selectedRow(page), 0);
    assert.ok(await page.isChecked('#menu-option1'));
    assert.ok(!(await page.isChecked('#menu-check1')));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-list');

    // Lesson 8 has five words: choices 6 to 10 are empty and still answer.
    await page.click('#row7');
    await page.click('#menu-select');
    const plan = ['right', 'wrong', 'empty', 'right', 'right'];
    for (const [i, kind] of plan.entries()) {
      const q = await question(page);
      assert.equal(q.number, i + 1);
      assert.equal(await page.title(), '・ 8.　Let\'s Talk2');
      assert.deepEqual(q.choices.slice(5), ['', '', '', '', '']);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'choice5');
      const right = rightChoice(8, 'je', q);
      const k = kind === 'right' ? right : kind === 'wrong' ? wrongChoice(q, right) : 10;
      // A tap works as a click.
      if (i === 3) await page.tap('#choice' + k); else await page.click('#choice' + k);
    }
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　60 点');
    assert.equal(await text(page, '#screen4 [data-field="verdict"]'), '不合格です！');
    assert.equal(await colour(page, '#screen4 [data-field="verdict"]'), RED);
    let lines = await logLines(page);
    assert.equal(lines.length, 6);
    assert.equal(lines[0].text, '　　問　　　題　　　　　　　　　　　　　　正　　　　解　　　　あなたの答え　　 正誤');
    assert.deepEqual(lines.slice(1).map((l) => l.text.at(-1)), ['○', '×', '×', '○', '○']);
    assert.ok(lines[1].text.startsWith(' 1: 　' + 'かわいい、きれいな'), lines[1].text);
    // Every line has the same cells, so its last character starts at the same place.
    assert.equal(new Set(lines.slice(1).map((l) => l.lefts.at(-1))).size, 1, 'the mark column lines up');
    assert.equal(lines[1].lefts.length, lines[2].lefts.length);
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 60:');

    // Review: only the wrong and the empty one are asked; nothing is stored.
    await page.click('#results-review');
    for (const n of [2, 3]) {
      const q = await question(page);
      assert.equal(q.number, n);
      await page.click('#choice' + rightChoice(8, 'je', q));
    }
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　100 点');
    assert.equal(await text(page, '#screen4 [data-field="verdict"]'), '合格です！');
    assert.equal(await colour(page, '#screen4 [data-field="verdict"]'), GREEN);
    assert.equal((await logLines(page)).length, 3);
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 60:');

    // A second review finds nothing to ask.
    await page.click('#results-review');
    await shown(page, 'screen4');
    assert.equal(await page.textContent('#screen4 [data-field="scoreLine"]'), '得点：　');
    assert.equal(await text(page, '#screen4 [data-field="verdict"]'), 'すべて正解しています。');
    assert.equal(await colour(page, '#screen4 [data-field="verdict"]'), GREEN);
    assert.equal((await logLines(page)).length, 1);

    // Retry: the whole lesson again, stored like a first run.
    await page.click('#results-retry');
    for (let n = 1; n <= 5; n++) {
      const q = await question(page);
      assert.equal(q.number, n);
      await page.click('#choice' + rightChoice(8, 'je', q));
    }
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　100 点');
    assert.equal(await stored(page, 'rec_je', 'pr08'), '100: 60:');
    await page.click('#results-menu');
    await shown(page, 'screen1');
    assert.equal(await selectedRow(page), 7, 'the lesson last chosen is selected again');
    assert.match(await rowText(page, 7), /-> 100: 60:\s*$/);

    // The history after a reload of the page. The click that closes the splash lands where
    // "選択" will be, and must not press it.
    const select = await page.$eval('#menu-select', (b) => { const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
    await page.reload();
    await shown(page, 'screen0');
    await page.mouse.click(select[0], select[1]);
    await shown(page, 'screen1');
    await page.waitForTimeout(300);
    assert.ok(await page.isHidden('#screen2'), 'no drill started by the click that closed the splash');
    assert.match(await rowText(page, 7), /-> 100: 60:\s*$/);
    assert.match(await rowText(page, 0), /->\s*$/);
  }));

test('ej lesson with the answer screen by keyboard alone: keys pressed before the engine has loaded close the splash once, held keys act once, retry, abort, end', { timeout: JOURNEY_MS }, () =>
  journey('ej-keyboard', async (page) => {
    // The splash shows before the engine has loaded. Keys pressed meanwhile close it as
    // soon as the engine is there, and only once: the second Enter chooses no lesson. Its
    // own timer is held off, so only the keys can close it.
    await page.addInitScript(() => {
      const later = window.setTimeout;
      window.setTimeout = (f, ms, ...rest) => later(f, ms === 6000 ? 600000 : ms, ...rest);
    });
    let release;
    const engineHeld = new Promise((resolve) => { release = resolve; });
    await page.route('**/soramina.wasm', async (route) => { await engineHeld; await route.continue(); });
    await page.goto(server.url);
    await shown(page, 'screen0');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => typeof window.soramina), 'undefined', 'the engine was still loading');
    assert.ok(await page.isVisible('#screen0'));
    release();
    await shown(page, 'screen1');
    await page.waitForTimeout(300);
    assert.ok(await page.isHidden('#screen2'), 'the second Enter chose no lesson');
    assert.ok(await page.isHidden('#screen0'));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-list');
    await page.unroute('**/soramina.wasm');
    // The keys only: tick the answer screen, choose 英語→日本語 and lesson 8.
    await page.keyboard.press('Tab');                      // list -> check box
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-check1');
    await page.keyboard.press('Space');
    assert.ok(await page.isChecked('#menu-check1'));
    await page.keyboard.press('Shift+Tab');                // -> list
    await page.keyboard.press('Shift+Tab');                // -> 英語→日本語
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-option2');
    await page.keyboard.press('Space');
    assert.ok(await page.isChecked('#menu-option2'));
    assert.equal(await selectedRow(page), -1, 'a new direction leaves no row selected');
    await page.keyboard.press('Shift+Tab');                // -> 英語→日本語's neighbour, 日本語→英語
    await page.keyboard.press('a');                        // any key: to the list, which selects its row again
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-list');
    assert.equal(await selectedRow(page), 0);
    assert.ok(await page.isChecked('#menu-option2'));
    for (let i = 0; i < 7; i++) await page.keyboard.press('ArrowDown');
    assert.equal(await selectedRow(page), 7);
    // The keys that only move go on moving while held, as on the desktop: here Tab.
    await page.keyboard.down('Tab');
    await page.keyboard.down('Tab');
    await page.keyboard.up('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'scores-export', 'a held Tab moved twice');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-list');
    assert.equal(await selectedRow(page), 7);
    await page.keyboard.press('Enter');

    // Question 1 right with its number key; the answer screen says so in green.
    let q = await question(page);
    assert.equal(q.prompt, 'pretty');
    assert.equal(await page.$eval('#question-label [data-field="prompt"]', (e) => e.lang), 'en');
    await page.keyboard.press(String(rightChoice(8, 'ej', q) % 10));
    await shown(page, 'screen3');
    assert.equal(await text(page, '#screen3 [data-field="verdict"]'), '正解です！');
    assert.equal(await colour(page, '#screen3 [data-field="verdict"]'), GREEN);
    assert.equal(await text(page, '#screen3 [data-field="right"]'), 'かわいい、きれいな');
    assert.equal(await text(page, '#screen3 [data-field="reading"]'), 'プリティ');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'answer-next');
    // A held Enter moves on once.
    await page.keyboard.down('Enter');
    await page.keyboard.down('Enter');
    await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    q = await question(page);
    assert.equal(q.number, 2);

    // A held number key answers one question only: a wrong one here.
    const right2 = rightChoice(8, 'ej', q);
    const key = String(wrongChoice(q, right2) % 10);
    await page.keyboard.down(key);
    await page.keyboard.down(key);
    await page.keyboard.down(key);
    await page.keyboard.up(key);
    await shown(page, 'screen3');
    assert.equal(await text(page, '#screen3 [data-field="verdict"]'), '不正解です！');
    assert.equal(await colour(page, '#screen3 [data-field="verdict"]'), RED);
    assert.equal(await text(page, '#screen3 [data-field="number"]'), '問題2:');
    await page.keyboard.press('Enter');

    // Enter answers with the focused choice 5; the rest right.
    for (let n = 3; n <= 5; n++) {
      q = await question(page);
      assert.equal(q.number, n);
      const k = rightChoice(8, 'ej', q);
      for (let i = 5; i < k; i++) await page.keyboard.press('Tab');
      for (let i = 5; i > k; i--) await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Enter');
      await shown(page, 'screen3');
      assert.equal(await text(page, '#screen3 [data-field="verdict"]'), '正解です！');
      await page.keyboard.press('Enter');
    }
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　80 点');
    assert.equal(await text(page, '#screen4 [data-field="verdict"]'), '合格です！');
    assert.equal((await logLines(page))[0].text, '　　問　　　題　　　　　　正　　　　解　　　　　　　　あなたの答え　　　　　　 正誤');
    assert.equal(await stored(page, 'rec_ej', 'pr08'), ' 80:');
    assert.equal(await stored(page, 'rec_je', 'pr08'), null);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'results-menu');

    // Retry without the answer screen, aborted at question 3 through Tab to 中止.
    await page.keyboard.press('Tab');                      // -> 再  挑  戦
    assert.equal(await page.evaluate(() => document.activeElement.id), 'results-retry');
    await page.$eval('#results-check1', (c) => c.focus());
    await page.keyboard.press('Space');                    // untick
    await page.keyboard.press('Shift+Tab');
    await page.$eval('#results-retry', (b) => b.focus());
    await page.keyboard.press('Enter');
    for (let n = 1; n <= 2; n++) {
      q = await question(page);
      await page.keyboard.press(String(rightChoice(8, 'ej', q) % 10));
    }
    q = await question(page);
    assert.equal(q.number, 3);
    for (let i = 5; i <= 10; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'question-abort');
    await page.keyboard.press('Enter');
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="scoreLine"]'), '得点：　100 点');
    assert.equal((await logLines(page)).length, 3);
    assert.equal(await stored(page, 'rec_ej', 'pr08'), ' 80:', 'an aborted run is not stored');
    assert.ok(!(await page.isChecked('#results-check1')));
    await page.keyboard.press('Enter');                    // メニューへ
    await shown(page, 'screen1');
    assert.ok(await page.isChecked('#menu-option2'));
    assert.ok(!(await page.isChecked('#menu-check1')));
    assert.equal(await selectedRow(page), 7);
    assert.match(await rowText(page, 7), /->  80:\s*$/);
    await page.keyboard.press('Escape');
    await shown(page, 'ended');
    assert.equal(await text(page, '#ended .label'), 'ソラミナを終了しました。');
  }));

test('scores: import and export of the INI file, a failed save told and nothing lost, offline reload, axe-core on every screen, fitting every viewport', { timeout: JOURNEY_MS }, () =>
  journey('store-offline-axe', async (page, context) => {
    // The splash's own 6-second timer is held off while axe-core looks at it.
    await page.addInitScript(() => {
      const later = window.setTimeout;
      window.setTimeout = (f, ms, ...rest) => later(f, ms === 6000 ? 600000 : ms, ...rest);
    });
    await page.goto(server.url);
    await shown(page, 'screen0');
    assert.equal(await text(page, '#screen0 [data-field="version"]'), 'Ver.1.0.11');
    assert.equal(await text(page, '#screen0 [data-field="company"]'), 'Q Ver.：1.0.01');
    await expectAxeClean(page, 'the splash');
    await page.keyboard.press('Shift');                     // no character: the splash stays
    assert.ok(await page.isVisible('#screen0'));
    await page.keyboard.press('Escape');
    await shown(page, 'screen1');
    await expectAxeClean(page, 'the menu');

    // A record of this browser first: lesson 12, je, every answer with choice 1.
    await page.click('#row11');
    await page.click('#menu-select');
    await question(page);
    await expectAxeClean(page, 'a question');
    for (let n = 1; n <= 5; n++) { await question(page); await page.keyboard.press('1'); }
    await shown(page, 'screen4');
    await expectAxeClean(page, 'the results');
    const own = await stored(page, 'rec_je', 'pr12');
    assert.match(own, /^( {2}\d|\s\d\d|100):$/);
    await page.click('#results-menu');
    await shown(page, 'screen1');

    // Import a desktop file: its records come in, the one it does not mention stays.
    const desktopFile = '[General]\nfoo=bar\n\n[rec_je]\npr03=" 60:  5:100: 85: 90:"\npr99=" 10:"\n\n[rec_ej]\npr16=100:\n[other]\npr01=" 50:"\n';
    await page.setInputFiles('#scores-file', { name: 'kavora_vexotazu.ini', mimeType: 'text/plain', buffer: Buffer.from(desktopFile) });
    await page.waitForFunction(() => document.getElementById('teacher-status').textContent !== '');
    assert.equal(await text(page, '#teacher-status'), '得点記録を 2 件読み込みました。pr01～pr16 でないキー 1 件は読み飛ばしました（6 行目 [rec_je] pr99）。');
    assert.match(await rowText(page, 2), /->  60:  5:100: 85: 90:$/);
    assert.equal(await stored(page, 'rec_je', 'pr12'), own);
    assert.equal(await stored(page, 'rec_ej', 'pr01'), null);
    await page.click('#menu-option2');
    assert.match(await rowText(page, 15), /-> 100:\s*$/);
    await page.click('#menu-option1');

    // Export: the desktop's format, every record of both directions.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#scores-export')]);
    assert.equal(download.suggestedFilename(), 'kavora_vexotazu.ini');
    const exported = fs.readFileSync(await download.path(), 'utf8');
    // As the desktop writes them: quotes only round a value with blanks at its ends.
    assert.equal(exported, `[rec_ej]\npr16=100:\n\n[rec_je]\npr03=" 60:  5:100: 85: 90:"\npr12=${own === '100:' ? own : `"${own}"`}\n`);

    // Storage full: the pupil is told, the earlier record stays.
    await page.evaluate(() => {
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
    });
    await page.click('#row2');
    await page.click('#menu-check1');
    await page.click('#menu-select');
    let q = await question(page);
    await page.click('#choice' + rightChoice(3, 'je', q));
    await shown(page, 'screen3');
    await expectAxeClean(page, 'the answer screen');
    await page.click('#question-abort').catch(() => {});
    await page.click('#answer-next');
    // Abort, then a full run is needed for a save: retry to the end without the answer screen.
    await question(page);
    await page.click('#question-abort');
    await shown(page, 'screen4');
    await page.click('#results-check1');
    await page.click('#results-retry');
    for (let n = 1; n <= lessons[3].length; n++) { q = await question(page); await page.click('#choice' + rightChoice(3, 'je', q)); }
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="verdict"]'), '合格です！');
    assert.equal(await text(page, '#screen4 [data-field="saveFailure"]'), '点数を保存できませんでした。先生に知らせてください。');
    assert.equal(await stored(page, 'rec_je', 'pr03'), ' 60:  5:100: 85: 90:');
    await page.waitForFunction(() => document.getElementById('announce').textContent.includes('保存できませんでした'));
    await expectAxeClean(page, 'the results with a failed save');
    await page.click('#results-menu');
    await shown(page, 'screen1');
    assert.match(await rowText(page, 2), /->  60:  5:100: 85: 90:$/);

    // Every window fits whole in a tablet's and a phone's viewport.
    for (const size of [{ width: 768, height: 1024 }, { width: 1024, height: 768 }, { width: 360, height: 640 }]) {
      await page.setViewportSize(size);
      // The page fits its window on the resize event, which comes before the next frame.
      await page.waitForFunction((w) => window.innerWidth === w, size.width);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      const box = await page.$eval('#screen1', (w) => w.getBoundingClientRect().toJSON());
      assert.ok(box.left >= 0 && box.right <= size.width + 0.5, `menu fits ${size.width} wide: ${JSON.stringify(box)}`);
      if (size.width >= 768) assert.ok(box.top >= 0 && box.bottom <= size.height + 0.5, `menu fits ${size.height} high`);
    }
    await page.setViewportSize({ width: 1366, height: 768 });

    // Offline: the service worker keeps every file; the server goes away.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    await server.close();
    await page.reload();
    await shown(page, 'screen0');
    await page.keyboard.press('Enter');
    await shown(page, 'screen1');
    assert.match(await rowText(page, 2), /->  60:  5:100: 85: 90:$/);
    await page.click('#menu-select');
    await question(page);
    await context.setOffline(false);
    server = await serve(root);

    await page.click('#question-abort');
    await page.click('#results-menu');
    await page.click('#menu-exit');
    await shown(page, 'ended');
    await expectAxeClean(page, 'the end');
  }));


test('scores only as earned: after a review with nothing left to ask, no button stores a score', { timeout: JOURNEY_MS }, () =>
  journey('scores-as-earned', async (page) => {
    await startAtMenu(page, 'click');
    const results = async (scoreLine, verdict) => {
      await shown(page, 'screen4');
      await page.waitForFunction((s) => document.querySelector('#screen4 [data-field="scoreLine"]').textContent === s, scoreLine);
      assert.equal(await text(page, '#screen4 [data-field="verdict"]'), verdict);
    };
    const answer = async (right) => {
      const q = await question(page);
      const k = rightChoice(8, 'je', q);
      await page.click('#choice' + (right ? k : wrongChoice(q, k)));
    };
    // Lesson 8, first run with one wrong answer: 80, stored.
    await page.click('#row7');
    await page.click('#menu-select');
    for (const right of [false, true, true, true, true]) await answer(right);
    await results('得点：　80 点', '合格です！');
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:');
    // The review of the one wrong answer: 100, not stored.
    await page.click('#results-review');
    await answer(true);
    await results('得点：　100 点', '合格です！');
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:');
    // Nothing left to ask; then 再挑戦 before an answer, 中止, and the empty review again.
    await page.click('#results-review');
    await results('得点：　', 'すべて正解しています。');
    await page.click('#results-retry');
    assert.equal((await question(page)).number, 1);
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:', 'after 再挑戦');
    await page.click('#question-abort');
    await results('得点：　0 点', '不合格です！');
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:', 'after an abort');
    await page.click('#results-review');
    await results('得点：　', 'すべて正解しています。');
    // 間違いのみ once more, then メニューへ.
    await page.click('#results-review');
    await results('得点：　', 'すべて正解しています。');
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:', 'after a second empty review');
    await page.click('#results-menu');
    await shown(page, 'screen1');
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:', 'after メニューへ');
    assert.match(await rowText(page, 7), /->  80:\s*$/);
  }));

test('score file import: only records the program could have written, NUL bytes read through, never during a lesson; 選択 with no row chosen', { timeout: JOURNEY_MS }, () =>
  journey('import-checks', async (page) => {
    await startAtMenu(page, 'click');
    const key = (k) => 'soramina/kavora_vexotazu/rec_je/' + k;
    await page.evaluate((k) => localStorage.setItem(k, ' 80:'), key('pr12'));
    let imports = 0;
    const importFile = async (body) => {
      await page.evaluate(() => { document.getElementById('teacher-status').textContent = ''; });
      await page.setInputFiles('#scores-file', { name: `scores${++imports}.ini`, mimeType: 'text/plain', buffer: Buffer.from(body) });
      await page.waitForFunction(() => document.getElementById('teacher-status').textContent !== '');
      return text(page, '#teacher-status');
    };

    // Values the program could not have written are refused, named; the 80 stays.
    const bad = '[rec_je]\npr12="<img src=x onerror=window.ran=1>"\npr01="garbage"\npr02="101:"\npr03=" 85"\npr04=" 70:"\n';
    assert.equal(await importFile(bad), '得点記録を 1 件読み込みました。得点記録の形でない 4 件は読み込まず、元の記録を残しました' +
      '（2 行目 [rec_je] pr12、3 行目 [rec_je] pr01、4 行目 [rec_je] pr02、5 行目 [rec_je] pr03）。');
    for (const [k, v] of [['pr12', ' 80:'], ['pr01', null], ['pr02', null], ['pr03', null], ['pr04', ' 70:']]) {
      assert.equal(await stored(page, 'rec_je', k), v, k);
    }
    assert.match(await rowText(page, 11), /->  80:\s*$/);
    assert.equal(await page.$$eval('img', (imgs) => imgs.filter((i) => i.getAttribute('src') === 'x').length), 0);
    assert.equal(await page.evaluate(() => window.ran), undefined);

    // A NUL in an early comment and between records hides nothing.
    const withNul = Buffer.from('; exported\0 by a tool\n[rec_je]\npr05=" 90:"\n\0\npr06="100: 60:"\n');
    assert.equal(await importFile(withNul), '得点記録を 2 件読み込みました。');
    assert.equal(await stored(page, 'rec_je', 'pr05'), ' 90:');
    assert.equal(await stored(page, 'rec_je', 'pr06'), '100: 60:');

    // Saves that fail are told, not counted as read.
    await page.evaluate(() => {
      window.realSetItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
    });
    assert.equal(await importFile('[rec_je]\npr07=" 50:"\npr08=" 40:"\n'), '得点記録を 0 件読み込みました。2 件は保存できませんでした。');
    await page.evaluate(() => { Storage.prototype.setItem = window.realSetItem; });
    assert.equal(await stored(page, 'rec_je', 'pr07'), null);

    // A file that arrives while a lesson is on waits for the menu: nothing is read.
    await page.click('#row11');
    await page.click('#menu-select');
    await question(page);
    assert.equal(await importFile('[rec_je]\npr12=" 10:"\n'), 'レッスン中は得点記録を読み込めません。メニューで読み込んでください。');
    assert.equal(await stored(page, 'rec_je', 'pr12'), ' 80:');
    await page.click('#question-abort');
    await shown(page, 'screen4');
    await page.click('#results-menu');
    await shown(page, 'screen1');
    assert.match(await rowText(page, 11), /->  80:\s*$/);

    // After a change of direction no row is chosen: 選択 starts nothing.
    await page.click('#menu-option2');
    await page.click('#menu-select');
    assert.ok(await page.isVisible('#screen1'), 'the menu stays');
    assert.ok(await page.isHidden(QUESTION) && await page.isHidden(RESULTS), 'no lesson started');
    await page.click('#row2');
    await page.click('#menu-select');
    await question(page);
  }));

test('a tab brought back to the front shows the scores another tab stored meanwhile', { timeout: JOURNEY_MS }, () =>
  journey('tab-back', async (page, context) => {
    await startAtMenu(page, 'click');
    await page.click('#row4');  // the pupil's place in the list
    assert.match(await rowText(page, 7), /->\s*$/);

    // Another tab of the same browser: lesson 8, every answer right.
    const other = await context.newPage();
    await startAtMenu(other, 'click');
    await other.click('#row7');
    await other.click('#menu-select');
    for (let n = 1; n <= 5; n++) {
      const q = await question(other);
      await other.click('#choice' + rightChoice(8, 'je', q));
    }
    await shown(other, 'screen4');
    assert.equal(await stored(other, 'rec_je', 'pr08'), '100:');
    await other.close();

    // Headless Chromium keeps every tab visible: the first tab is sent to the back and
    // brought to the front again as a tab switch does it, by its visibility and the event.
    assert.match(await rowText(page, 7), /->\s*$/, 'the menu is only read again when the tab comes back');
    await page.evaluate(async () => {
      for (const state of ['hidden', 'visible']) {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
        document.dispatchEvent(new Event('visibilitychange'));
      }
    });
    assert.match(await rowText(page, 7), /-> 100:\s*$/);
    assert.equal(await selectedRow(page), 4, 'the pupil keeps the row chosen');
  }));

test('number keys 1 to 9 and 0 answer with the ten choices, wherever the focus is on the page', { timeout: JOURNEY_MS }, () =>
  journey('number-keys', async (page) => {
    await startAtMenu(page, 'click');
    await page.click('#row7');
    await page.click('#menu-select');
    // Questions 1 to 4: the right choice's key, after a click on the question's text
    // (which leaves the focus on the page) or with the focus on a choice or 中止.
    const focus = ['#question-label', '#choice1', '#question-abort', '#question-label'];
    for (let n = 1; n <= 4; n++) {
      const q = await question(page);
      assert.equal(q.number, n);
      if (focus[n - 1] === '#question-label') await page.click('#question-label');
      else await page.focus(focus[n - 1]);
      await page.keyboard.press(String(rightChoice(8, 'je', q) % 10));
    }
    // Question 5: 0 is the tenth choice, empty in a lesson of five words.
    assert.equal((await question(page)).number, 5);
    await page.click('#question-label');
    await page.keyboard.press('0');
    await shown(page, 'screen4');
    const lines = await logLines(page);
    assert.deepEqual(lines.slice(1).map((l) => l.text.at(-1)), ['○', '○', '○', '○', '×']);
    assert.equal(await stored(page, 'rec_je', 'pr08'), ' 80:');
  }));

// Each screen's keys after a press on what takes no focus: its text, its caption, the page
// around the window. The focused control keeps the focus, as on the desktop, and the keys
// still act: the menu's list keys, Enter and Esc, the answer keys, S and Enter on the
// answer screen, Tab and Enter on the results. Lesson 8 with the answer screen, along
// the way a pupil goes.
test('the keys of every screen still act after a click on its text or around the window', { timeout: JOURNEY_MS }, () =>
  journey('keys-after-text-click', async (page, context) => {
    await context.addInitScript(() => {
      const said = [];
      window.__said = said;
      window.__voices = [{ name: 'American', lang: 'en-US' }];
      Object.defineProperty(window, 'speechSynthesis', { configurable: true, value: {
        getVoices: () => window.__voices, speak: (u) => said.push(u.text), cancel: () => {}, addEventListener: () => {},
      } });
    });
    await startAtMenu(page, 'click');
    const rowCount = await page.$$eval('#menu-list li', (lis) => lis.length);
    const focused = () => page.evaluate(() => document.activeElement.id);
    const said = () => page.evaluate(() => window.__said.length);
    let q = null;
    const right = () => String(rightChoice(8, 'je', q) % 10);
    const centreOf = (selector) => async () => {
      const box = await page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
      return { x: box.left + box.width / 2, y: box.top + box.height / 2, name: selector };
    };
    const tapOn = (selector) => async () => ({ ...(await centreOf(selector)()), tap: true, name: 'a tap on ' + selector });
    const aroundTheWindow = async () => {
      const box = await page.$eval('section.window:not([hidden])', (w) => w.getBoundingClientRect().toJSON());
      assert.ok(box.left > 20, 'the page shows around the window');
      return { x: box.left - 10, y: box.top + 40, name: 'around the window' };
    };
    // [screen, what is clicked (a selector, or a point) or tapped, key, what shows it acted]; a
    // step may first set up what the pupil did with the mouse before it.
    const steps = [
      ['menu', '#screen1 [data-field="subtitle"]', 'ArrowDown', async () => assert.equal(await selectedRow(page), 1)],
      ['menu', '#menu-caption', 'End', async () => assert.equal(await selectedRow(page), rowCount - 1)],
      ['menu', aroundTheWindow, 'Home', async () => assert.equal(await selectedRow(page), 0)],
      ['menu', tapOn('#screen1 [data-field="subtitle"]'), 'PageDown', async () => assert.equal(await selectedRow(page), 10)],
      ['menu', '#screen1 [data-field="subtitle"]', 'Enter', async () => { q = await question(page); assert.equal(q.number, 1); },
        async () => { await page.click('#row7'); await page.click('#menu-check1'); }],
      ['question', '#question-label', right, async () => {
        await shown(page, 'screen3');
        assert.equal(await text(page, '#screen3 [data-field="verdict"]'), '正解です！');
      }],
      ['answer', '#screen3 [data-field="verdict"]', 's', async () => assert.equal(await said(), 1)],
      ['answer', '#screen3 [data-field="right"]', 'Enter', async () => { q = await question(page); assert.equal(q.number, 2); }],
      ['question', aroundTheWindow, right, () => shown(page, 'screen3')],
      ['answer', aroundTheWindow, 'S', async () => assert.equal(await said(), 2)],
      ['answer', '#answer-caption', 'Enter', async () => { q = await question(page); assert.equal(q.number, 3); }],
      // Without an English voice, the speak button is off and takes no focus either.
      ['question', '#question-label', right, async () => {
        await shown(page, 'screen3');
        await page.waitForFunction(() => document.getElementById('answer-speak').disabled, null, { timeout: 15000 });
      }, () => page.evaluate(() => { window.__voices.length = 0; })],
      ['answer', centreOf('#answer-speak'), 'Enter', async () => { q = await question(page); assert.equal(q.number, 4); }],
      ['results', '#screen4 [data-field="scoreLine"]', 'Tab', async () => assert.equal(await focused(), 'results-retry'),
        async () => {
          for (let n = 4; n <= 5; n++) {
            if (n > 4) q = await question(page);
            await page.click('#choice' + rightChoice(8, 'je', q));
            await shown(page, 'screen3');
            await page.click('#answer-next');
          }
          await shown(page, 'screen4');
          assert.equal(await focused(), 'results-menu');
        }],
      // A click in the log (to scroll it) leaves the keys with the buttons, as on the desktop.
      ['results', '#results-log', 'Tab', async () => assert.equal(await focused(), 'results-review')],
      ['results', '#screen4 [data-field="heading"]', 'Shift+Tab', async () => assert.equal(await focused(), 'results-retry')],
      ['results', '#screen4 [data-field="heading"]', 'Shift+Tab', async () => assert.equal(await focused(), 'results-menu')],
      ['results', '#screen4 [data-field="verdict"]', 'Enter', () => shown(page, 'screen1')],
      ['menu', '#screen1 [data-field="subtitle"]', 'Escape', () => shown(page, 'ended')],
    ];
    for (const [screen, click, key, acted, before] of steps) {
      if (before) await before();
      let where = click;
      if (typeof click === 'string') await page.click(click);
      else {
        const at = await click();
        where = at.name;
        if (at.tap) await page.touchscreen.tap(at.x, at.y); else await page.mouse.click(at.x, at.y);
      }
      const k = typeof key === 'string' ? key : key();
      await page.keyboard.press(k);
      try {
        await acted();
      } catch (e) {
        e.message = `${screen}: ${k} after a click on ${where}: ${e.message}`;
        throw e;
      }
    }
    assert.equal(await stored(page, 'rec_je', 'pr08'), '100:');
  }));

test('what a screen reader hears: the splash, the menu rows, the choices, the answer and the results, as on the desktop', { timeout: JOURNEY_MS }, () =>
  journey('spoken-texts', async (page) => {
    await page.goto(server.url);
    await page.evaluate(() => localStorage.setItem('soramina/kavora_vexotazu/rec_je/pr03', '  5:100: 80:'));
    await page.reload();
    await shown(page, 'screen0');
    const notice = 'クリックするか、何かキーを押すと始まります。';
    assert.equal(await page.textContent('#splash-notice'), notice);
    assert.equal(await page.textContent('#splash-summary'), '教科書「Corvane」１年 上 ' + notice);
    await page.click('#screen0 .logo');
    await shown(page, 'screen1');
    const rowSaid = (row) => page.$eval(`#row${row}`, (li) => li.getAttribute('aria-label'));
    assert.equal(await rowSaid(0), "1 Let's Start (1) 得点 なし");
    assert.equal(await rowSaid(2), '3 Lesson1 得点 5 100 80');
    assert.equal(await rowSaid(9), '10 Rhythm Corner2 得点 なし');
    assert.equal(await page.getAttribute('#menu-list', 'aria-label'), 'レッスン一覧');
    assert.equal(await page.textContent('#screen1 .sr-only[data-field="scoresOrder"]'), '得点は新しい順');
    // As on the desktop: the menu's description tells how the scores run, and the header is
    // said as drawn, without its layout spaces.
    assert.equal(await page.$eval('#screen1', (w) => document.getElementById(w.getAttribute('aria-describedby')).textContent), '得点は新しい順');
    assert.equal(await page.textContent('#screen1 [data-control="Label4"] .sr-only'), '新←得点記録→古');

    // Lesson 8 has five words: choices 6 to 10 are empty, and said as blank.
    await page.click('#menu-check1');
    await page.click('#row7');
    await page.click('#menu-select');
    const q = await question(page);
    const hint = (k) => page.$eval(`#choice${k}`, (b) => document.getElementById(b.getAttribute('aria-describedby')).textContent);
    assert.equal(await hint(1), '10個中1番目、数字キー1');
    assert.equal(await hint(10), '10個中10番目、数字キー0');
    assert.equal(await page.getAttribute('#choice6', 'aria-label'), '空欄');
    assert.equal(await page.getAttribute('#choice1', 'aria-label'), null);
    // A screen is named as the desktop names it to a screen reader: the lesson's title as said.
    const named = (name) => page.getByRole('region', { name, exact: true }).getAttribute('id');
    assert.equal(await named("8 Let's Talk2"), 'screen2');

    const word = lessons[8][q.number - 1];
    await page.click('#choice6');
    await shown(page, 'screen3');
    // The announcement is written a moment after the screen opens.
    const heard = async (expected) => {
      await page.waitForFunction((t) => document.getElementById('announce').textContent === t, expected, { timeout: 5000 }).catch(() => {});
      assert.equal(await page.textContent('#announce'), expected);
    };
    await heard('不正解です！ 正解：' + word.english + (word.reading ? ' 読み：' + word.reading : '') + ' あなたの答え：空欄');
    await page.click('#answer-next');
    await question(page);
    await page.click('#question-abort');
    await shown(page, 'screen4');
    await heard('得点：0点 不合格です！');
    assert.equal(await named("成績 : 8 Let's Talk2"), 'screen4');
  }));

// Lesson 4 (row 3) with the answer screen, answered right up to its third word, the article
// "a", which is said as "uh"; stops on that word's answer screen.
async function answerUpToTheArticle(page) {
  await page.click('#menu-check1');
  await page.click('#row3');
  await page.click('#menu-select');
  for (let n = 1; n <= 3; n++) {
    const q = await question(page);
    await page.click('#choice' + rightChoice(4, 'je', q));
    await shown(page, 'screen3');
    if (n < 3) await page.click('#answer-next');
  }
}

test('splash timer and pronunciation: an English voice says the respelt word; without one the button is off and says why', { timeout: JOURNEY_MS }, () =>
  journey('speech', async (page, context) => {
    // Untouched, the splash goes by itself after six seconds, measured in the page.
    await page.addInitScript(() => {
      new MutationObserver(() => {
        for (const [id, name] of [['screen0', 'splash'], ['screen1', 'menu']]) {
          const el = document.getElementById(id);
          if (el && !el.hidden && performance.getEntriesByName(name).length === 0) performance.mark(name);
        }
      }).observe(document, { subtree: true, attributes: true, childList: true });
    });
    await startAtMenu(page, 'wait');
    const waited = await page.evaluate(() => performance.getEntriesByName('menu')[0].startTime - performance.getEntriesByName('splash')[0].startTime);
    assert.ok(waited >= 5900, `the splash closed by itself after ${waited} ms`);
    await answerUpToTheArticle(page);
    // This Chromium has no voice at all: the button waits for the voices, then says why.
    await page.waitForFunction(() => document.getElementById('answer-speak').title === '発音を聞けません：英語の音声がありません。', null, { timeout: 15000 });
    assert.ok(await page.isDisabled('#answer-speak'));
    await page.click('#answer-next');

    // With an English voice (a stand-in that records what it is given).
    await context.addInitScript(() => {
      const said = [];
      window.__said = said;
      const fake = {
        getVoices: () => [{ name: 'Japanese', lang: 'ja-JP' }, { name: 'British', lang: 'en-GB' }, { name: 'American', lang: 'en-US' }],
        speak: (u) => said.push([u.text, u.lang]),
        cancel: () => said.push(['(cancel)']),
        addEventListener: () => {},
      };
      Object.defineProperty(window, 'speechSynthesis', { value: fake, configurable: true });
    });
    await startAtMenu(page, 'Enter');
    await answerUpToTheArticle(page);
    assert.ok(!(await page.isDisabled('#answer-speak')));
    await page.click('#answer-speak');
    await page.keyboard.press('s');
    const said = await page.evaluate(() => window.__said.filter((s) => s[0] !== '(cancel)'));
    assert.deepEqual(said, [['uh', 'en-US'], ['uh', 'en-US']]);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'answer-next', 'Enter still moves on');
    // The keyboard order is the desktop's: 次へ, then 発音を聞く.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'answer-speak');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'answer-next');
    await page.click('#answer-next');
    assert.equal((await question(page)).number, 4);
    assert.equal(await page.evaluate(() => window.__said.at(-1)[0]), '(cancel)', 'moving on cuts the word off');
  }));

// A locked-down profile: every site's cookies and storage blocked, so that the first
// touch of localStorage throws. The first menu says, before any lesson, that no score
// can be kept; it says so once, and the results still tell of each score lost.
test('storage refused by the profile: the first menu says so once, before the first lesson', { timeout: JOURNEY_MS }, () =>
  journey('storage-refused', async (page) => {
    const notice = 'このブラウザーでは点数を保存できません。先生に知らせてください。';
    await startAtMenu(page, 'click');
    assert.equal(await page.evaluate(() => { try { return typeof localStorage.length; } catch (e) { return e.name; } }),
      'SecurityError', 'the profile refuses storage');
    assert.equal(await text(page, '#menu-store-notice'), notice);
    await page.waitForFunction((n) => document.getElementById('announce').textContent === n, notice);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-list');
    await expectAxeClean(page, 'the menu with storage refused');
    for (const size of [{ width: 1366, height: 768 }, { width: 360, height: 640 }]) {
      await page.setViewportSize(size);
      await page.waitForFunction((w) => window.innerWidth === w, size.width);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      const box = await page.$eval('#screen1', (w) => w.getBoundingClientRect().toJSON());
      assert.ok(box.left >= 0 && box.right <= size.width + 0.5, `menu fits ${size.width} wide: ${JSON.stringify(box)}`);
    }
    await page.setViewportSize({ width: 1366, height: 768 });

    // Lesson 8, five words, all right: a score that qualifies, and cannot be kept.
    await page.click('#row7');
    await page.click('#menu-select');
    for (let n = 1; n <= lessons[8].length; n++) {
      const q = await question(page);
      await page.click('#choice' + rightChoice(8, 'je', q));
    }
    await shown(page, 'screen4');
    assert.equal(await text(page, '#screen4 [data-field="saveFailure"]'), '点数を保存できませんでした。先生に知らせてください。');
    await page.click('#results-menu');
    await shown(page, 'screen1');
    assert.equal(await text(page, '#menu-store-notice'), '', 'said once only');
    assert.ok(!(await page.isVisible('#menu-store-notice')));
  }, {}, { preferences: { profile: { default_content_setting_values: { cookies: 2 } } } }));

test('a double click on an answer counts once, its second press after the next question is up', { timeout: JOURNEY_MS }, () =>
  journey('double-click', async (page) => {
    await startAtMenu(page, 'click');
    await page.click('#row7');
    await page.click('#menu-select');
    // Without the answer screen the next question comes up at once, its choices where the
    // last one's were: the second click of the pair falls on the same place.
    const q1 = await question(page);
    assert.equal(q1.number, 1);
    // The second press some 150 ms after the first, as a pupil's double click comes: by
    // then the next question is on the screen.
    const box = await page.locator('#choice' + rightChoice(8, 'je', q1)).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down({ clickCount: 1 });
    await page.mouse.up({ clickCount: 1 });
    await page.waitForFunction(() => /^問題2:/.test(document.getElementById('question-label').innerText));
    await page.waitForTimeout(150);
    await page.mouse.down({ clickCount: 2 });
    await page.mouse.up({ clickCount: 2 });
    await page.waitForTimeout(300);
    const q2 = await question(page);
    assert.equal(q2.number, 2, 'the double click answered one question');
    // A click after the pair is a new answer; the rest by single clicks.
    for (let n = 2; n <= 5; n++) {
      const q = await question(page);
      assert.equal(q.number, n);
      await page.click('#choice' + rightChoice(8, 'je', q));
    }
    await shown(page, 'screen4');
    assert.equal((await logLines(page)).length, 6);
    assert.deepEqual((await logLines(page)).slice(1).map((l) => l.text.at(-1)), ['○', '○', '○', '○', '○']);
    assert.equal(await stored(page, 'rec_je', 'pr08'), '100:');
  }));
