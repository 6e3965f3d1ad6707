// Writes the page as the browser gets it, run by web/build.sh:
//   node web/bake.mjs INDEX_HTML PAGE_CSS SPLASH_JSON FORMS_JSON LOGO_SVG OUT_HTML
// - every screen's controls as the engine's table of the forms gives them (FORMS_JSON,
//   printed at build time by web/tools/forms_json.cpp): a window (data-screen) gets its
//   client size, fixed caption, font and Tab order (data-tab-order, the ids in order), and
//   each of its controls (data-control) its place, font, alignment, static text and spoken name;
// - every control placed from its twips (data-tw "left top [width height]", data-size of
//   a window's client area), so nothing needs placing by script before the first paint;
// - the style sheet carried in the page (no second request before the first paint);
// - the splash's texts, as the engine makes them (SPLASH_JSON, printed at build time by
//   web/tools/splash_texts.cpp), so that the splash is drawn before the engine has loaded;
// - the splash's logo drawn in the page (LOGO_SVG): an <img> of an SVG file costs the
//   browser a document of its own to build and lay out, on the way to the first paint.
import fs from 'node:fs';

const [indexPath, cssPath, splashPath, formsPath, logoPath, outPath] = process.argv.slice(2);
let html = fs.readFileSync(indexPath, 'utf8');
const css = fs.readFileSync(cssPath, 'utf8');
const splash = JSON.parse(fs.readFileSync(splashPath, 'utf8'));
const forms = JSON.parse(fs.readFileSync(formsPath, 'utf8'));
const TWIPS_PER_PX = 12;
const px = (tw) => Number(tw) / TWIPS_PER_PX + 'px';
const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const attribute = (text) => escape(text).replace(/"/g, '&quot;');
const fail = (why) => { console.error('bake: ' + why); process.exit(1); };

// Adds declarations to a start tag's style attribute.
function addStyle(tag, declarations) {
  if (/ style="/.test(tag)) return tag.replace(/ style="([^"]*)"/, (_, old) => ` style="${declarations};${old}"`);
  return tag.replace(/(\/?>)$/, ` style="${declarations}"$1`);
}

// Adds names to a start tag's class attribute, after its own.
function addClasses(tag, names) {
  if (names.length === 0) return tag;
  if (/ class="/.test(tag)) return tag.replace(/ class="([^"]*)"/, (_, old) => ` class="${old} ${names.join(' ')}"`);
  return tag.replace(/(\/?>)$/, ` class="${names.join(' ')}"$1`);
}
function addAttribute(tag, name, value) {
  return tag.replace(/(\/?>)$/, ` ${name}="${attribute(value)}"$1`);
}
const fontClasses = (font) => [font.face].concat(font.bold ? ['bold'] : []);

// One window of the page from its form: the section, from its start tag to its end.
function bakeScreen(section, form, formName) {
  // The static texts first, in each kind of control's own way; a text the engine fills at
  // opening (data-field) is left to it.
  for (const [name, control] of Object.entries(form.controls)) {
    if (!control.text) continue;
    const element = new RegExp(`(<([a-z0-9]+)\\b[^>]*\\bdata-control="${name}"[^>]*>)([\\s\\S]*?)(</\\2>)`);
    section = section.replace(element, (whole, open, _tag, content, close) => {
      if (/\bdata-field="/.test(open)) return whole;
      if (control.kind === 'label' && control.spoken && control.spoken !== control.text) {
        // Drawn as laid out, said as the engine says it; a spoken text of the page's own stays.
        const said = content.includes('sr-only') ? '' : `<span class="sr-only">${escape(control.spoken)}</span>`;
        return open + `<span aria-hidden="true">${escape(control.text)}</span>` + said + content + close;
      }
      return open + content + escape(control.text) + close;  // after a check box's or option's input
    });
  }
  const ids = new Map();
  section = section.replace(/<[a-z][a-z0-9]*\b[^>]*\bdata-control="([^"]*)"[^>]*>/g, (tag, name, at, whole) => {
    const control = form.controls[name];
    if (!control) fail(`${formName} has no control ${name}`);
    // What takes the focus: the control, or a check box's or option's own input.
    const id = /\bid="([^"]*)"/.exec(tag) || /^<input\b[^>]*\bid="([^"]*)"/.exec(whole.slice(at + tag.length));
    if (id) ids.set(name, id[1]);
    tag = addAttribute(tag, 'data-tw', control.tw.join(' '));
    const classes = [];
    if (['label', 'button', 'check', 'option', 'list', 'text'].includes(control.kind)) classes.push(...fontClasses(control));
    if (control.kind === 'label') {
      if (control.tw.length === 2) classes.push('auto');
      if (control.align !== 'left') classes.push(control.align);
      if (control.wrap) classes.push('wrap');
    }
    tag = addClasses(tag, classes);
    if (control.kind !== 'frame' && control.kind !== 'image') {
      tag = addStyle(tag, `--pt:${control.pt}` + (control.colour ? `;color:rgb(${control.colour.join(',')})` : ''));
    }
    const spoken = control.spoken !== control.text ? control.spoken : '';
    if (spoken && control.kind === 'image') tag = addAttribute(tag, 'alt', spoken);
    if (spoken && (control.kind === 'button' || control.kind === 'text')) tag = addAttribute(tag, 'aria-label', spoken);
    return tag;
  });
  const order = form.tabOrder.map((name) => ids.get(name)).filter(Boolean);
  section = section.replace(/^<section\b[^>]*>/, (tag) => addAttribute(addAttribute(tag, 'data-size', form.size.join(' ')),
    'data-tab-order', order.join(' ')));
  if (form.caption) {
    section = section.replace(/(<h1\b[^>]*\bdata-caption\b[^>]*>)(<\/h1>)/, (_, open, close) => open + escape(form.caption) + close);
  }
  // The window's face and size, not its weight: a control that is not bold has no weight
  // of its own in the page, and would take the window's.
  if (form.font) {
    section = section.replace(/<div class="client">/, (tag) => addStyle(addClasses(tag, [form.font.face]), `--pt:${form.font.pt}`));
  }
  return section;
}

let screens = 0;
html = html.replace(/<section\b[^>]*\bdata-screen="([^"]*)"[^>]*>[\s\S]*?<\/section>/g, (section, formName) => {
  const form = forms[formName];
  if (!form) fail('no form ' + formName);
  screens++;
  return bakeScreen(section, form, formName);
});
if (screens !== Object.keys(forms).length) fail(`${screens} screens in the page, ${Object.keys(forms).length} forms`);

let placed = 0;
html = html.replace(/<[a-z][a-z0-9]*\b[^>]*\bdata-tw="([^"]*)"[^>]*>/g, (tag, tw) => {
  const [l, t, w, h] = tw.split(' ');
  placed++;
  return addStyle(tag, `left:${px(l)};top:${px(t)}` + (w !== undefined ? `;width:${px(w)};height:${px(h)}` : ''));
});
// A window's data-size gives its client area, the first div of class "client" after it.
html = html.replace(/(<section\b[^>]*\bdata-size="(\d+) (\d+)"[^>]*>[\s\S]*?)(<div class="client[^"]*"[^>]*>)/g,
  (_, before, w, h, client) => before + addStyle(client, `width:${px(w)};height:${px(h)}`));

const sheet = '<link rel="stylesheet" href="page.css">';
if (!html.includes(sheet)) fail('no style sheet link');
html = html.replace(sheet, () => '<style>\n' + css + '</style>');

const splashStart = html.indexOf('<section id="screen0"');
const splashEnd = html.indexOf('</section>', splashStart);
if (splashStart < 0 || splashEnd < 0) fail('no splash');
let part = html.slice(splashStart, splashEnd);
for (const [field, text] of Object.entries(splash)) {
  const empty = new RegExp(`(<([a-z0-9]+)\\b[^>]*\\bdata-field="${field}"[^>]*>)(</\\2>)`);
  if (!empty.test(part)) fail('no empty splash field ' + field);
  part = part.replace(empty, (_, open, _tag, close) => open + escape(text) + close);
}
const logoTag = part.match(/<img class="logo" src="logo\.svg"([^>]*) alt="([^"]*)"([^>]*)>/);
if (!logoTag) fail('no splash logo');
const logo = fs.readFileSync(logoPath, 'utf8').replace(/<!--[\s\S]*?-->/g, '').replace(/\s*\n\s*/g, ' ').trim();
const logoOpen = logo.match(/^<svg\b[^>]*\bviewBox="([^"]*)"[^>]*>/);
if (!logoOpen) fail('the logo is not an SVG with a viewBox');
part = part.replace(logoTag[0], () => logo.replace(logoOpen[0],
  `<svg class="logo" role="img" aria-label="${logoTag[2]}" viewBox="${logoOpen[1]}" preserveAspectRatio="none"${logoTag[1]}${logoTag[3]}>`));
html = html.slice(0, splashStart) + part + html.slice(splashEnd);

fs.writeFileSync(outPath, html);
console.log(`web: page baked (${screens} screens from the engine's forms, ${placed} controls placed, splash texts from the engine)`);
