// Writes the page as the browser gets it, run by web/build.sh:
//   node web/bake.mjs INDEX_HTML PAGE_CSS SPLASH_JSON LOGO_SVG OUT_HTML
// - every control placed from its twips (data-tw "left top [width height]", data-size of
//   a window's client area), so nothing needs placing by script before the first paint;
// - the style sheet carried in the page (no second request before the first paint);
// - the splash's texts, as the engine makes them (SPLASH_JSON, printed at build time by
//   web/tools/splash_texts.cpp), so that the splash is drawn before the engine has loaded;
// - the splash's logo drawn in the page (LOGO_SVG): an <img> of an SVG file costs the
//   browser a document of its own to build and lay out, on the way to the first paint.
import fs from 'node:fs';

const [indexPath, cssPath, splashPath, logoPath, outPath] = process.argv.slice(2);
let html = fs.readFileSync(indexPath, 'utf8');
const css = fs.readFileSync(cssPath, 'utf8');
const splash = JSON.parse(fs.readFileSync(splashPath, 'utf8'));
const TWIPS_PER_PX = 12;
const px = (tw) => Number(tw) / TWIPS_PER_PX + 'px';
const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const fail = (why) => { console.error('bake: ' + why); process.exit(1); };

// Adds declarations to a start tag's style attribute.
function addStyle(tag, declarations) {
  if (/ style="/.test(tag)) return tag.replace(/ style="([^"]*)"/, (_, old) => ` style="${declarations};${old}"`);
  return tag.replace(/(\/?>)$/, ` style="${declarations}"$1`);
}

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
const logoTag = part.match(/<img class="logo" src="logo\.svg" alt="([^"]*)"([^>]*)>/);
if (!logoTag) fail('no splash logo');
const logo = fs.readFileSync(logoPath, 'utf8').replace(/<!--[\s\S]*?-->/g, '').replace(/\s*\n\s*/g, ' ').trim();
const logoOpen = logo.match(/^<svg\b[^>]*\bviewBox="([^"]*)"[^>]*>/);
if (!logoOpen) fail('the logo is not an SVG with a viewBox');
part = part.replace(logoTag[0], () => logo.replace(logoOpen[0],
  `<svg class="logo" role="img" aria-label="${logoTag[1]}" viewBox="${logoOpen[1]}" preserveAspectRatio="none"${logoTag[2]}>`));
html = html.slice(0, splashStart) + part + html.slice(splashEnd);

fs.writeFileSync(outPath, html);
console.log(`web: page baked (${placed} controls placed, splash texts from the engine)`);
