// The page of the browser version: draws what the engine (soramina.wasm, through
// web/bridge.cpp) gives it, and hands every click and key back to the engine.
// No rule of the drill lives here.
'use strict';

(function () {
  performance.mark('page-script');
  const SPLASH = 0, MENU = 1, QUESTION = 2, ANSWER = 3, RESULTS = 4;
  const $ = (id) => document.getElementById(id);
  const screens = [0, 1, 2, 3, 4].map((k) => $('screen' + k));
  const announce = $('announce');
  const early = self.soraminaEarly;  // the page's head: the splash, shown before the engine
  let engine = null;
  let current = screens[SPLASH];     // the window on show: the page opens with the splash
  let speechPoll = 0;

  // ---- geometry -------------------------------------------------------------
  // The build has placed every control (web/bake.mjs) from the engine's table of the forms.
  function fit() { early.fit(current); }
  window.addEventListener('resize', fit);

  let shownAt = 0;
  function showWindow(win) {
    shownAt = performance.now();
    delete win.dataset.closed;
    if (current === win) return;  // a question after a question: the same window, already fitted
    if (current) current.hidden = true;
    win.hidden = false;
    // Once the menu is up, nothing more needs laying out ahead.
    if (win === screens[MENU]) {
      document.body.classList.remove('warming');
      setTimeout(startBackgroundWork, 0);
    }
    current = win;
    fit();
  }

  let saying = 0;
  function say(text) {
    // A fresh text node each time, so the same words are spoken again; words that
    // replace others before they were said are said alone.
    announce.textContent = '';
    clearTimeout(saying);
    saying = setTimeout(() => { announce.textContent = text; }, 30);
  }

  // Writes only what changed: an unchanged text or language costs no style or layout work.
  function setText(el, text) { if (el.textContent !== text) el.textContent = text; }
  function setLang(el, lang) { if (el.lang !== lang) el.lang = lang; }
  // A window's caption as drawn, and its name as the engine says it ("・ 8.　Let's Talk2" is
  // said "8 Let's Talk2"): the window is named by its caption.
  function setCaption(h1, drawn, spoken) {
    if (h1.children.length !== 2) {
      h1.textContent = '';
      const shown = document.createElement('span');
      shown.setAttribute('aria-hidden', 'true');
      const said = document.createElement('span');
      said.className = 'sr-only';
      h1.append(shown, said);
    }
    setText(h1.children[0], drawn);
    setText(h1.children[1], spoken);
  }
  const fields = new Map();
  function fill(win, data) {
    if (!fields.has(win)) fields.set(win, [...win.querySelectorAll('[data-field]')]);
    for (const el of fields.get(win)) {
      const v = data[el.dataset.field];
      if (v !== undefined) setText(el, v);
    }
  }

  // Fixed-pitch text: every character takes its cells (1 for half width, 2 for full
  // width, as the engine counts them), so columns line up in any font.
  function cellsOf(runs) {
    const box = document.createElement('span');
    box.className = 'cells';
    box.setAttribute('aria-hidden', 'true');
    for (const [text, width] of runs) {
      for (const ch of text) {
        const c = document.createElement('span');
        c.className = 'cell' + width;
        c.textContent = ch;
        box.appendChild(c);
      }
    }
    return box;
  }

  // The same for the menu's rows, a box per word with the spaces after it: every word
  // starts in its column whatever the font, and a row costs a few boxes to lay out
  // rather than one per character.
  function wordCellsOf(runs) {
    const box = document.createElement('span');
    box.className = 'cells';
    box.setAttribute('aria-hidden', 'true');
    let word = '', cells = 0, spaces = false;
    const flush = () => {
      if (!word) return;
      const c = document.createElement('span');
      c.className = 'word';
      c.style.width = cells / 2 + 'em';
      c.textContent = word;
      box.appendChild(c);
      word = '';
      cells = 0;
    };
    for (const [text, width] of runs) {
      for (const ch of text) {
        const space = ch === ' ' || ch === '\u3000';
        if (!space && spaces) flush();
        spaces = space;
        word += ch;
        cells += width;
      }
    }
    flush();
    return box;
  }

  function spokenText(text) { return text.replace(/[\u3000 ]+/g, ' ').trim(); }

  // ---- held keys and double clicks -------------------------------------------
  // A held key acts once; a double click counts once. Which keys run on while held is the
  // engine's rule, asked for once it has loaded (until then none does).
  // Input begun before a screen came up never acts on it: a press that closed the splash
  // does not go on to click what lies under it in the menu.
  let repeatable = new Set();
  let pressedAt = -1;
  document.addEventListener('keydown', (e) => {
    if ((e.repeat && !repeatable.has(e.key)) || e.timeStamp < shownAt) { e.preventDefault(); e.stopImmediatePropagation(); }
  }, true);
  document.addEventListener('pointerdown', (e) => { pressedAt = e.timeStamp; }, true);
  document.addEventListener('click', (e) => {
    const early = e.detail > 0 && pressedAt < shownAt;
    if (early || (e.detail > 1 && e.target.closest && e.target.closest('button'))) { e.preventDefault(); e.stopImmediatePropagation(); }
  }, true);

  // ---- the focus under a click --------------------------------------------------
  // A press on what takes no focus (a screen's text, a disabled button, the page around
  // the window) leaves the focus where it is, as a label or a disabled button leaves it on
  // the desktop: the focused control, and with it the screen, still hears every key. The
  // press is stopped as it begins: a disabled button is sent no mousedown to stop.
  const takesFocus = 'button:enabled, input:enabled, select:enabled, textarea:enabled, label, a[href], summary, [tabindex], [contenteditable]';
  // The results log is a stop for the keyboard, which scrolls it, but a press on its lines
  // leaves the focus on the buttons, as the desktop's log hands it on. A press on its scroll
  // bar is left to the browser, which scrolls with it.
  const resultsLog = $('results-log');
  const onLogLines = (e) => resultsLog.contains(e.target) && !(e.target === resultsLog && e.offsetX >= resultsLog.clientWidth);
  document.addEventListener('pointerdown', (e) => {
    if (!(e.target.closest && e.target.closest(takesFocus)) || onLogLines(e)) e.preventDefault();
  }, true);

  // ---- splash -----------------------------------------------------------------
  // Its keys, presses and timer are heard from the page's head (the splash shows before
  // this script runs); they close it here once the engine has opened it.
  function closeSplash() {
    if (early.done) return;
    early.done = true;
    engine._sm_splash_close();
  }

  // ---- menu -------------------------------------------------------------------
  const list = $('menu-list');
  const ROW_PX = 21.25;                                        // .list li in page.css
  const LIST_INNER_PX = parseFloat(list.style.height) - 2 - 3;  // less border and padding (.list)
  let rows = [];
  let selected = -1;

  function setRows(data) {
    rows = data;
    list.textContent = '';
    data.forEach((row, i) => {
      const li = document.createElement('li');
      li.id = 'row' + i;
      li.setAttribute('role', 'option');
      li.setAttribute('aria-selected', 'false');
      li.setAttribute('aria-label', row.spoken);
      li.appendChild(wordCellsOf(row.cells));
      list.appendChild(li);
    });
    markSelected(-1);
  }
  function markSelected(row) {
    if (selected >= 0 && list.children[selected]) list.children[selected].setAttribute('aria-selected', 'false');
    selected = row;
    if (row >= 0 && list.children[row]) {
      const li = list.children[row];
      li.setAttribute('aria-selected', 'true');
      list.setAttribute('aria-activedescendant', li.id);
      // Rows have a fixed height: while they all fit, nothing scrolls and nothing needs
      // the layout read back (which would force it while the menu is being built).
      if (list.children.length * ROW_PX <= LIST_INNER_PX) return;
      const top = li.offsetTop, bottom = top + li.offsetHeight;
      if (top < list.scrollTop) list.scrollTop = top;
      else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
    } else {
      list.removeAttribute('aria-activedescendant');
    }
  }
  function userSelects(row) {
    markSelected(row);
    engine._sm_menu_selection(row);
  }

  list.addEventListener('click', (e) => {
    const li = e.target.closest('li');
    if (li) userSelects([...list.children].indexOf(li));
  });
  list.addEventListener('focusout', () => { if (current === screens[MENU]) engine._sm_menu_list_left(); });
  $('menu-select').addEventListener('click', () => engine._sm_menu_choose());
  $('menu-exit').addEventListener('click', () => engine._sm_menu_exit());
  $('menu-option1').addEventListener('change', (e) => { if (e.target.checked) engine._sm_menu_direction(0); });
  $('menu-option2').addEventListener('change', (e) => { if (e.target.checked) engine._sm_menu_direction(1); });
  $('menu-check1').addEventListener('change', (e) => engine._sm_menu_check(e.target.checked ? 1 : 0));
  // A tab brought back to the front shows what other tabs have stored meanwhile.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && engine && current === screens[MENU]) engine._sm_menu_refresh();
  });

  function listKey(e) {
    const n = rows.length;
    const from = selected >= 0 ? selected : 0;
    const moves = { ArrowUp: from - 1, ArrowDown: selected >= 0 ? from + 1 : 0, Home: 0, End: n - 1, PageUp: from - 10, PageDown: from + 10 };
    if (e.key in moves) {
      e.preventDefault();
      userSelects(Math.max(0, Math.min(n - 1, moves[e.key])));
      return;
    }
    if (e.key === 'Enter') { e.preventDefault(); engine._sm_menu_list_key(13); return; }
    if (e.key === 'Escape') { e.preventDefault(); engine._sm_menu_list_key(27); return; }
    if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      engine._sm_menu_list_key(e.key.charCodeAt(0));
    }
  }

  // Tab order as on the desktop (the build writes the form's order into the page), then the
  // teachers' bars.
  const menuStops = screens[MENU].dataset.tabOrder.split(' ').map($);
  const menuOrder = menuStops.concat([...screens[MENU].querySelectorAll('.teacher button')]);
  screens[MENU].addEventListener('keydown', (e) => {
    if (current !== screens[MENU]) return;
    const at = menuOrder.indexOf(document.activeElement);
    if (e.key === 'Tab') {
      e.preventDefault();
      // A control not shown (the book's way back while no book is in use) is no stop.
      const order = menuOrder.filter((el) => !el.hidden);
      const from = order.indexOf(document.activeElement);
      const n = order.length;
      order[((from < 0 ? (e.shiftKey ? 0 : -1) : from) + (e.shiftKey ? n - 1 : 1)) % n].focus();
      return;
    }
    if (document.activeElement === list) { listKey(e); return; }
    if (at >= menuStops.length || (e.target.closest && e.target.closest('.teacher'))) return;  // the teachers' bar keeps its keys
    // Space and arrows act on the focused control; any other key goes to the list.
    if (e.key === ' ' || (e.target.type === 'radio' && e.key.startsWith('Arrow'))) return;
    if (e.key === 'Shift' || e.key === 'Control' || e.key === 'Alt' || e.key === 'Meta') return;
    list.focus();
    listKey(e);
  });

  // ---- question ---------------------------------------------------------------
  const questionPrompt = screens[QUESTION].querySelector('[data-field="prompt"]');
  const hints = $('choice-hints');
  const choiceButtons = [];
  for (let k = 1; k <= 10; k++) {
    const hint = document.createElement('span');
    hint.id = 'choice-hint' + k;
    hints.appendChild(hint);
    const b = $('choice' + k);
    b.setAttribute('aria-describedby', hint.id);
    b.addEventListener('click', () => engine._sm_choose(k));
    choiceButtons[k] = b;
  }
  // Keyboard order as the form gives it (the build writes it into the page): the question's
  // and the answer's controls stand in their window in that order. (The menu moves its focus
  // itself; the results' order is the page's own, its check box sitting in its label.)
  for (const win of [screens[QUESTION], screens[ANSWER]]) {
    const client = win.querySelector('.client');
    for (const id of win.dataset.tabOrder.split(' ')) client.appendChild($(id));
  }
  $('question-abort').addEventListener('click', () => engine._sm_abort());
  // Heard on the whole page, as the desktop's window hears every key: a click on the
  // question's text leaves the focus on the page, not on the screen.
  document.addEventListener('keydown', (e) => {
    if (current !== screens[QUESTION] || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
    const k = /^[0-9]$/.test(e.key) ? (e.key === '0' ? 10 : Number(e.key)) : 0;
    if (k) { e.preventDefault(); engine._sm_choose(k); }
  });

  // ---- answer -----------------------------------------------------------------
  $('answer-next').addEventListener('click', () => engine._sm_next());
  $('answer-speak').addEventListener('click', () => { engine._sm_speak(); });
  // A click leaves the focus on "次へ", so Enter always moves on.
  $('answer-speak').addEventListener('mousedown', (e) => e.preventDefault());
  screens[ANSWER].addEventListener('keydown', (e) => {
    if ((e.key === 's' || e.key === 'S') && !e.ctrlKey && !e.altKey && !e.metaKey) { e.preventDefault(); engine._sm_speak(); }
    // Enter on the speak button still means "次へ".
    if (e.key === 'Enter' && document.activeElement !== $('answer-next')) { e.preventDefault(); engine._sm_next(); }
  });
  function showSpeech(state) {
    const b = $('answer-speak');
    b.disabled = !state.enabled;
    b.title = state.hint;
    $('answer-speak-hint').textContent = state.hint;
    clearTimeout(speechPoll);
    // While the voices load, the button looks again now and then.
    if (state.loading) speechPoll = setTimeout(() => {
      if (current === screens[ANSWER]) showSpeech(JSON.parse(engine.UTF8ToString(engine._sm_speak_state())));
    }, 250);
  }

  // ---- results ----------------------------------------------------------------
  const resultsTicked = () => ($('results-check1').checked ? 1 : 0);
  $('results-menu').addEventListener('click', () => engine._sm_results(1, resultsTicked()));
  $('results-retry').addEventListener('click', () => engine._sm_results(2, resultsTicked()));
  $('results-review').addEventListener('click', () => engine._sm_results(3, resultsTicked()));

  // ---- the screens as the engine opens and closes them -------------------------
  function show(kind, data) {
    const win = screens[kind];
    if (kind === SPLASH) {
      // The page has shown it since its first paint, with the same texts (written in by
      // the build from the engine); a close asked for meanwhile is done now, once.
      fill(win, data);
      showWindow(win);
      shownAt = early.shownAt;
      if (document.activeElement !== win) win.focus();
      early.close = closeSplash;
      if (early.pending) queueMicrotask(closeSplash);
    } else if (kind === MENU) {
      $('menu-caption').textContent = data.caption;
      document.title = data.caption;
      fill(win, data);
      list.setAttribute('aria-label', data.listName);  // a teacher's book: its title is heard
      $('menu-check1').checked = data.check;
      $(data.direction === 0 ? 'menu-option1' : 'menu-option2').checked = true;
      showWindow(win);
      list.focus();
      if (data.storeNotice) say(data.storeNotice);
    } else if (kind === QUESTION) {
      // The focus moves first, while the layout is still clean, so it forces no layout of
      // the new texts; the ten buttons are kept and only what changed is written.
      if (current === win) choiceButtons[5].focus({ preventScroll: true });
      setCaption($('question-caption'), data.caption, data.spokenCaption);
      if (document.title !== data.caption) document.title = data.caption;
      fill(win, data);
      setLang(questionPrompt, data.englishChoices ? 'ja' : 'en');
      for (let k = 1; k <= 10; k++) {
        const b = choiceButtons[k];
        const text = data.choices[k - 1];
        setText(b, text);
        setLang(b, data.englishChoices ? 'en' : 'ja');
        setText($('choice-hint' + k), data.hints[k - 1]);
        if (text === '') b.setAttribute('aria-label', data.blank); else if (b.hasAttribute('aria-label')) b.removeAttribute('aria-label');
      }
      if (current !== win) {
        showWindow(win);
        choiceButtons[5].focus({ preventScroll: true });
      } else {
        showWindow(win);
      }
      say(data.line);
    } else if (kind === ANSWER) {
      document.title = $('answer-caption').textContent;
      fill(win, data);
      win.querySelector('[data-field="prompt"]').lang = data.englishAnswers ? 'ja' : 'en';
      for (const f of ['right', 'chosen']) win.querySelector('[data-field="' + f + '"]').lang = data.englishAnswers ? 'en' : 'ja';
      win.querySelector('[data-field="verdict"]').style.color = data.colour === 'green' ? 'rgb(0,128,0)' : 'rgb(255,0,0)';
      showSpeech(data.speech);
      showWindow(win);
      $('answer-next').focus();
      say(data.summary);
    } else if (kind === RESULTS) {
      setCaption($('results-caption'), data.caption, data.spokenCaption);
      document.title = data.caption;
      fill(win, data);
      win.querySelector('[data-field="verdict"]').style.color = data.colour === 'green' ? 'rgb(0,128,0)' : 'rgb(255,0,0)';
      $('results-check1').checked = data.check;
      const log = $('results-log');
      log.textContent = '';
      for (const line of data.log) {
        const div = document.createElement('div');
        div.className = 'line';
        div.appendChild(cellsOf(line.cells));
        const spoken = document.createElement('span');
        spoken.className = 'sr-only';
        spoken.textContent = spokenText(line.text);
        div.appendChild(spoken);
        log.appendChild(div);
      }
      log.scrollTop = 0;
      setText(win.querySelector('[data-field="saveFailure"]'), '');
      showWindow(win);
      $('results-menu').focus();
      say(data.summary);
    }
  }

  // The run's score could not be kept: told on the results screen, and said again with it.
  function resultsNotSaved(data) {
    setText(screens[RESULTS].querySelector('[data-field="saveFailure"]'), data.text);
    say(data.summary);
  }

  function close(kind) {
    if (kind === SPLASH) early.done = true;
    if (kind === ANSWER) clearTimeout(speechPoll);
    // The window stays drawn until the next one replaces it, so nothing flickers between two.
    if (current === screens[kind]) current.dataset.closed = '1';
  }

  function endProgram() {
    showWindow($('ended'));
    document.title = 'ソラミナ';
    $('ended-again').focus();
  }
  $('ended-again').addEventListener('click', () => location.reload());

  // ---- storage ----------------------------------------------------------------
  const PREFIX = 'soramina/';
  function storeGet(key) {
    try { return localStorage.getItem(PREFIX + key); } catch (e) { return null; }
  }
  // A write that cannot be stored throws (full, or storage turned off) and leaves the old value.
  function storeSave(key, value) {
    try {
      localStorage.setItem(PREFIX + key, value);
      return true;
    } catch (e) {
      return false;
    }
  }

  // Whether anything can be kept at all: a profile that refuses storage throws at
  // the first touch of localStorage, or takes nothing.
  function storeUsable() {
    try {
      const key = PREFIX + 'probe';
      localStorage.setItem(key, '1');
      const kept = localStorage.getItem(key) === '1';
      localStorage.removeItem(key);
      return kept;
    } catch (e) {
      return false;
    }
  }

  // ---- speech -----------------------------------------------------------------
  // The browser's voices are asked for once the menu is up (the first touch of
  // speechSynthesis costs the start-up a round trip); the answer screen comes later.
  let speechStarted = -1;
  let voicesSeen = false;
  function speechWarm() {
    if (speechStarted >= 0) return;
    speechStarted = performance.now();
    if ('speechSynthesis' in window) {
      speechSynthesis.addEventListener && speechSynthesis.addEventListener('voiceschanged', () => { voicesSeen = true; });
      speechSynthesis.getVoices();
    }
  }
  function englishVoice() {
    const voices = speechSynthesis.getVoices();
    return voices.find((v) => v.lang === 'en-US' || v.lang === 'en_US') || voices.find((v) => /^en[-_]/i.test(v.lang)) || null;
  }
  function speechReason() {
    if (!('speechSynthesis' in window) || typeof SpeechSynthesisUtterance === 'undefined') return '音声エンジンがありません。';
    return englishVoice() ? '' : '英語の音声がありません。';
  }
  function speechLoading() {
    speechWarm();
    return 'speechSynthesis' in window && !voicesSeen && speechSynthesis.getVoices().length === 0 &&
      performance.now() - speechStarted < 3000;
  }
  function speak(text) {
    const voice = englishVoice();
    if (!voice) return;
    speechSynthesis.cancel();
    const u = new SpeechSynthesisUtterance(text);
    try { u.voice = voice; } catch (e) { /* a voice the browser did not make */ }
    u.lang = voice.lang;
    speechSynthesis.speak(u);
  }
  function speechStop() { if ('speechSynthesis' in window) speechSynthesis.cancel(); }

  // ---- teachers: the score file -----------------------------------------------
  const status = $('teacher-status');
  $('scores-export').addEventListener('click', () => {
    const text = engine.UTF8ToString(engine._sm_export_scores());
    const blob = new Blob([text], { type: 'text/plain' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = 'kavora_vexotazu.ini';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    status.textContent = '得点記録を書き出しました。';
  });
  $('scores-import').addEventListener('click', () => $('scores-file').click());
  $('scores-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    const text = await file.text();
    // The bytes go with their length, so a NUL in the file cuts nothing short.
    const length = engine.lengthBytesUTF8(text);
    const p = engine._malloc(length + 1);
    engine.stringToUTF8(text, p, length + 1);
    const message = engine.UTF8ToString(engine._sm_import_scores(p, length));
    engine._free(p);
    status.textContent = message;
  });

  // ---- start ------------------------------------------------------------------
  // Asked once the menu is up, so that neither competes with the first screens: the
  // storage kept for good, and the service worker with its offline copy of every file.
  let backgroundStarted = false;
  function startBackgroundWork() {
    if (backgroundStarted) return;
    backgroundStarted = true;
    speechWarm();
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }
  performance.mark('engine-asked');
  const page = { show, close, resultsNotSaved, setRows, selectRow: markSelected, endProgram, storeGet, storeSave, storeUsable, speechReason, speechLoading, speak, speechStop };
  const settings = { page };
  if (self.soraminaWasm) {
    // Takes the module compiled since the page's head; should that have failed (a server
    // sending the wrong type, say), the loader's own way is tried.
    settings.instantiateWasm = (imports, receive) => {
      self.soraminaWasm
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch(() => fetch('soramina.wasm', { credentials: 'same-origin' })
          .then((r) => r.arrayBuffer())
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => receive(result.instance, result.module)));
      return {};
    };
  }
  createSoramina(settings).then((m) => {
    engine = m;
    performance.mark('engine-ready');
    repeatable = new Set(JSON.parse(m.UTF8ToString(m._sm_repeating_keys())));
    window.soramina = m;  // for the tests: the engine is never driven from here but through the screens
    // A teacher's word book, when one is asked for or kept, goes in before the first screen;
    // should that fail, the program starts with the built-in volume all the same.
    self.soraminaBooks.start(m).catch((e) => console.error(e)).then(() => m._sm_start());
  });
})();
