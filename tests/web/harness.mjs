// Shared by the browser journeys and the web benchmark: a static server for the built
// folder and Debian's Chromium driven through playwright-core.
import assert from 'node:assert/strict';
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.ini': 'text/plain; charset=utf-8', '.csv': 'text/csv',
};

// Serves root as any web server would, compressing with gzip when asked. Returns
// { url, close, log } where log lists [path, bytes sent, address asked]. An extra route is a page's
// text, or { body, type, headers } for any other file (a word book from another site).
export async function serve(root, { extraRoutes = {} } = {}) {
  const log = [];
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const route = extraRoutes[urlPath];
    if (route) {
      const { body, type = 'text/html; charset=utf-8', headers = {} } = typeof route === 'object' && !Buffer.isBuffer(route) ? route : { body: route };
      const bytes = Buffer.from(body);
      res.writeHead(200, { 'content-type': type, 'content-length': bytes.length, 'cache-control': 'no-cache', ...headers });
      res.end(bytes);
      log.push([urlPath, bytes.length, req.url]);
      return;
    }
    const file = path.join(root, urlPath.endsWith('/') ? urlPath + 'index.html' : urlPath);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'cache-control': 'no-cache' };
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && !/\.png$/.test(file)) {
      body = zlib.gzipSync(body, { level: 9 });
      headers['content-encoding'] = 'gzip';
    }
    headers['content-length'] = body.length;
    res.writeHead(200, headers);
    res.end(body);
    log.push([urlPath, body.length]);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, log, close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }) };
}

// A fresh headless Chromium with a profile of its own; preferences, when given, are
// the profile's settings as Chromium keeps them (its Default/Preferences file).
export async function launch({ preferences, ...options } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'soramina-chromium-'));
  if (preferences) {
    fs.mkdirSync(path.join(profile, 'Default'));
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(preferences));
  }
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic', '--lang=ja'],
    locale: 'ja-JP',
    viewport: { width: 1366, height: 768 },
    hasTouch: true,
    ...options,
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// Runs body(page, context, options) in a fresh browser (launched with browserOptions) and
// fails on any error in the page. prepare(page) runs first, check(page) after the body; a
// failure leaves what the page showed in shots, as NAME.png.
export async function journey(shots, name, body, { options = {}, browserOptions = {}, prepare, check } = {}) {
  const browser = await launch(browserOptions);
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (prepare) await prepare(page);
  try {
    await body(page, browser.context, options);
    assert.deepEqual(errors, [], 'errors in the page');
    if (check) await check(page);
  } catch (e) {
    fs.mkdirSync(shots, { recursive: true });
    const file = path.join(shots, name.replace(/[^a-z0-9]+/gi, '-') + '.png');
    await page.screenshot({ path: file }).catch(() => {});
    console.error('screenshot of the failure: ' + file);
    throw e;
  } finally {
    await browser.close();
  }
}

// Waits for the screen (or any element) of that id to show.
export const shown = (page, id) => page.waitForSelector(`#${id}:not([hidden])`, { timeout: 15000 });
// An element's text as drawn.
export const text = (page, selector) => page.locator(selector).innerText();
