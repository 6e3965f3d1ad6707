#!/usr/bin/env bash
# Builds the browser version into a folder of static files:
#   web/build.sh SOURCE_DIR OUT_DIR
# The engine and the content are compiled with em++ together with the bridge; the page,
# its script and style are copied; the icons are drawn from the SVG; the service
# worker gets the list of files and a version taken from their contents.
set -euo pipefail
src=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
obj="$out/../web-obj"
mkdir -p "$obj"

# Debian's emscripten ships its system libraries already built, in a read-only cache
# (/usr/share/emscripten/cache); the build uses them as they are and builds none.

read -r major minor patch < <(sed -n 's/^project(soramina VERSION \([0-9]*\)\.\([0-9]*\)\.\([0-9]*\).*/\1 \2 \3/p' "$src/CMakeLists.txt")

# Debian installs the JavaScript tools emscripten runs (acorn and others) where only
# its own Node.js looks; another Node.js on the machine is told the place.
# The Node.js of the nodejs package, the one em++ itself runs, even when another one
# comes first on the PATH.
export PATH=/usr/bin:$PATH
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs

flags=(-std=c++20 -O2 -I"$src" -Wall -Wextra -fno-exceptions
       -DSORAMINA_VERSION_MAJOR="$major" -DSORAMINA_VERSION_MINOR="$minor" -DSORAMINA_VERSION_PATCH="$patch")
objects=()
for f in "$src"/content/*.cpp "$src"/engine/*.cpp "$src"/web/*.cpp; do
  o="$obj/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"
  objects+=("$o")
  if [ ! -e "$o" ] || [ "$f" -nt "$o" ] || [ -n "$(find "$src/engine" "$src/content" "$src/web" -name '*.hpp' -newer "$o" -print -quit)" ]; then
    em++ "${flags[@]}" -c "$f" -o "$o"
  fi
done

em++ "${objects[@]}" -O2 -fno-exceptions -o "$out/soramina.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=createSoramina -sENVIRONMENT=web \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=4MB -sTOTAL_STACK=256KB \
  -sEXPORTED_FUNCTIONS=_malloc,_free,_sm_start,_sm_splash_close,_sm_menu_selection,_sm_menu_choose,_sm_menu_list_key,_sm_menu_list_left,_sm_menu_direction,_sm_menu_check,_sm_menu_exit,_sm_menu_refresh,_sm_choose,_sm_abort,_sm_next,_sm_speak,_sm_speak_state,_sm_repeating_keys,_sm_results,_sm_export_scores,_sm_import_scores,_sm_book_open,_sm_book_close,_sm_book_report \
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8 \
  2>&1 | { grep -v "^$" || true; }

# The splash's texts as the engine makes them, and the engine's table of the forms, for
# the page to show before the engine has loaded: small programs of the same sources, run
# under Node.js.
for f in "$src"/web/tools/splash_texts.cpp "$src"/web/tools/forms_json.cpp; do
  o="$obj/tools_$(basename "$f" .cpp).o"
  if [ ! -e "$o" ] || [ "$f" -nt "$o" ] || [ -n "$(find "$src/engine" "$src/content" "$src/web" -name '*.hpp' -newer "$o" -print -quit)" ]; then
    em++ "${flags[@]}" -c "$f" -o "$o"
  fi
done
em++ "$obj/tools_splash_texts.o" "$obj"/content_*.o "$obj/engine_text.o" "$obj/engine_screen_views.o" "$obj/web_splash.o" "$obj/web_utf.o" -O2 \
  -o "$obj/splash_texts.js" -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
node --no-experimental-fetch "$obj/splash_texts.js" > "$obj/splash.json"
em++ "$obj/tools_forms_json.o" "$obj"/content_*.o "$obj"/engine_*.o "$obj/web_utf.o" -O2 \
  -o "$obj/forms_json.js" -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
node --no-experimental-fetch "$obj/forms_json.js" > "$obj/forms.json"

node "$src"/web/bake.mjs "$src"/web/index.html "$src"/web/page.css "$obj/splash.json" "$obj/forms.json" "$src"/app/icons/soramina.svg "$out"/index.html
# One script: the engine's loader, then the page's own (its word books first).
cat "$src"/web/books.js "$src"/web/page.js >> "$out"/soramina.js
cp "$src"/web/manifest.webmanifest "$out"/
# The sample of a teacher's word book, for a first try of a ?book= link.
mkdir -p "$out"/books
cp "$src"/books/sample.csv "$out"/books/
rm -f "$out"/page.js "$out"/books.js "$out"/page.css
cp "$src"/app/icons/soramina.svg "$out"/logo.svg
for n in 192 512; do
  rsvg-convert -w $n -h $n "$src"/app/icons/soramina.svg -o "$out"/icon-$n.png
done

# The service worker keeps every file; its version changes whenever a file does, so a
# new build replaces the old files in the cache at the next visit.
files=(index.html soramina.js soramina.wasm manifest.webmanifest logo.svg icon-192.png icon-512.png)
version=$(cd "$out" && cat "${files[@]}" | sha256sum | cut -c1-16)
list=$(printf '"./%s",' "${files[@]}")
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|[\"./\",${list%,}]|" "$src"/web/sw.js > "$out"/sw.js
echo "web: built $out"
