// Teachers' word books in the browser: which book this visit drills (the address's
// ?book=, a file opened in the teachers' bar, or the one kept from an earlier visit), its
// bytes kept for offline use, and the engine told. A book is only ever bytes handed to the
// engine's reader (web/bridge.cpp); nothing of it is drawn here but through textContent.
'use strict';

self.soraminaBooks = (function () {
  const CHOICE_KEY = 'soramina/book-in-use';   // {url} or {file: name}; absent: the built-in volume
  const CACHE = 'soramina-books';              // the service worker leaves it alone
  const FILE_KEY = 'kept-book-from-file';       // where a book opened from a file is kept
  const MAX_BYTES = 1024 * 1024 + 1;           // enough for the reader to tell a file too big
  const FETCH_MS = 8000;
  const NOTICE = {
    kept: '単語帳を読み込めなかったので、前に読み込んだものを使っています。',
    failed: '単語帳を読み込めませんでした。ネットワークとアドレス、単語帳のサーバーがほかのサイトからの読み込みを許しているかを確かめてください。教科書の単語を使います。',
    scheme: 'この単語帳のアドレスは使えません（http: か https: のアドレスだけが使えます）。教科書の単語を使います。',
    unusable: 'この単語帳は使えません。確かめた結果は次のとおりです。',
    builtin: '教科書の単語に戻りました。',
  };
  const $ = (id) => document.getElementById(id);
  let engine = null;

  function remembered() {
    try { return JSON.parse(localStorage.getItem(CHOICE_KEY)); } catch (e) { return null; }
  }
  function remember(choice) {
    try {
      if (choice) localStorage.setItem(CHOICE_KEY, JSON.stringify(choice)); else localStorage.removeItem(CHOICE_KEY);
    } catch (e) { /* storage off: the book lasts this visit */ }
  }
  async function keep(key, bytes) {
    try { await (await caches.open(CACHE)).put(new URL(key, location.href).href, new Response(bytes)); } catch (e) { /* as above */ }
  }
  async function kept(key) {
    try {
      const response = await (await caches.open(CACHE)).match(new URL(key, location.href).href);
      return response ? new Uint8Array(await response.arrayBuffer()) : null;
    } catch (e) {
      return null;
    }
  }

  // The body's first MAX_BYTES bytes: a huge file is neither read whole nor kept.
  async function bodyBytes(response) {
    if (!response.body) return new Uint8Array(await response.arrayBuffer()).slice(0, MAX_BYTES);
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    while (size < MAX_BYTES) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
    }
    reader.cancel().catch(() => {});
    const out = new Uint8Array(Math.min(size, MAX_BYTES));
    let at = 0;
    for (const part of parts) {
      const n = Math.min(part.length, out.length - at);
      out.set(part.subarray(0, n), at);
      at += n;
    }
    return out;
  }

  function within(promise, ms) {
    return Promise.race([promise, new Promise((_, fail) => setTimeout(() => fail(new Error('timeout')), ms))]);
  }
  async function fetched(url, response) {
    const r = await within(response || fetch(url, { cache: 'no-cache', credentials: 'same-origin' }), FETCH_MS);
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return within(bodyBytes(r), FETCH_MS);
  }
  // The file's name as the address gives it, for the title and the report.
  function nameOf(url) {
    const last = new URL(url).pathname.split('/').pop();
    try { return decodeURIComponent(last) || 'book'; } catch (e) { return last || 'book'; }
  }

  // A book from the network, or the copy kept at its last good fetch.
  async function fromAddress(url, response) {
    const name = nameOf(url);
    try {
      const bytes = await fetched(url, response);
      setTimeout(() => keep(url, bytes), 0);  // after the first screens, which it would only slow
      return { bytes, name, choice: { url } };
    } catch (e) {
      const bytes = await kept(url);
      return bytes ? { bytes, name, choice: { url }, notice: NOTICE.kept } : { notice: NOTICE.failed };
    }
  }

  // The book to start with: the one the address names, else the one kept from before.
  async function firstBook() {
    const asked = self.soraminaBookAsked;
    if (asked) return asked.url ? fromAddress(asked.url, asked.response) : { notice: NOTICE.scheme };
    const choice = remembered();
    if (choice && typeof choice.url === 'string') return fromAddress(choice.url, null);
    if (choice && typeof choice.file === 'string') {
      const bytes = await kept(FILE_KEY);
      if (bytes) return { bytes, name: choice.file, choice };
    }
    return {};
  }

  function withText(text, body) {
    const size = engine.lengthBytesUTF8(text) + 1;
    const p = engine._malloc(size);
    engine.stringToUTF8(text, p, size);
    try { return body(p); } finally { engine._free(p); }
  }
  // Hands the bytes to the engine's reader: 1 the book is in use, 0 it cannot be used
  // (its report is shown), -1 not now (a drill is on).
  function give(bytes, name) {
    const p = engine._malloc(Math.max(bytes.length, 1));
    engine.HEAPU8.set(bytes, p);
    try {
      return withText(name, (n) => engine._sm_book_open(p, bytes.length, n));
    } finally {
      engine._free(p);
    }
  }

  // Each writes only what changes: the menu has been laid out unseen while the engine loaded.
  function showReport(lines) {
    const box = $('book-report');
    if (lines.length === 0 && box.hidden) return;
    box.textContent = '';
    for (const line of lines) {
      const div = document.createElement('div');
      div.textContent = line;
      box.appendChild(div);
    }
    box.hidden = lines.length === 0;
    refit();
  }
  // The menu's window grows or shrinks with the report and the notices.
  function refit() { self.soraminaEarly.refit($('screen1')); }
  function report() {
    const text = engine.UTF8ToString(engine._sm_book_report());
    return text === '' ? [] : text.split('\n');
  }
  function tell(text) {
    if ($('book-status').textContent === text) return;
    $('book-status').textContent = text;
    refit();
  }
  function inUse(yes) {
    if ($('book-close').hidden === !yes) return;
    $('book-close').hidden = !yes;
    refit();
  }

  // Uses a book's bytes: remembered when the engine could use it, its report shown when
  // not. A book just opened from a file is told by its report, one the page starts with by
  // its title on the menu alone. Returns the engine's answer.
  function use(book, opened) {
    const outcome = give(book.bytes, book.name);
    if (outcome < 0) return outcome;
    if (outcome === 1) {
      // Just opened, the teacher sees what the reader noted too (cells it cut, say).
      const lines = opened ? report() : [];
      remember(book.choice);
      inUse(true);
      showReport(lines.slice(1));
      tell(book.notice || lines[0] || '');
    } else {
      showReport(report());
      tell(NOTICE.unusable);
    }
    return outcome;
  }

  // Run once the engine has loaded, before it opens its first screen.
  async function start(m) {
    engine = m;
    const book = await firstBook().catch(() => ({}));
    if (book.bytes) use(book, false);
    else if (book.notice) tell(book.notice);
  }

  $('book-open').addEventListener('click', () => $('book-file').click());
  $('book-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file || !engine) return;
    const bytes = new Uint8Array(await file.slice(0, MAX_BYTES).arrayBuffer());
    const book = { bytes, name: file.name, choice: { file: file.name } };
    if (use(book, true) === 1) {
      keep(FILE_KEY, bytes);
      forgetAddressBook();
    }
  });
  // A reload then opens the book in use, not the one the address named.
  function forgetAddressBook() {
    const asked = self.soraminaBookAsked;
    if (asked) {
      const url = new URL(location.href);
      url.search = asked.search;
      history.replaceState(history.state, '', url.href);
    }
    self.soraminaBookAsked = null;
  }
  $('book-close').addEventListener('click', () => {
    if (!engine || engine._sm_book_close() < 0) return;
    remember(null);
    inUse(false);
    showReport([]);
    tell(NOTICE.builtin);
    forgetAddressBook();
  });

  return { start };
})();
