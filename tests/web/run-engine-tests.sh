#!/usr/bin/env bash
# Builds the engine's and the content's unit tests, and the browser host's own, with
# em++ against Debian's GoogleTest sources, and runs them under Node.js: the engine
# proven in the form the browser runs.
#   tests/web/run-engine-tests.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The Node.js of the nodejs package, the one em++ itself runs, even when another one
# comes first on the PATH.
export PATH=/usr/bin:$PATH
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs
gtest=/usr/src/googletest/googletest

flags=(-std=c++20 -O1 -I"$src" -I"$src/tests" -isystem "$gtest/include" -I"$gtest" -DGTEST_HAS_PTHREAD=0)
compile() {  # source object
  if [ ! -e "$2" ] || [ "$1" -nt "$2" ] || [ -n "$(find "$src/engine" "$src/content" "$src/web" "$src/tests/support" -name '*.hpp' -newer "$2" -print -quit)" ]; then
    em++ "${flags[@]}" -c "$1" -o "$2"
  fi
}
compile "$gtest/src/gtest-all.cc" "$work/gtest-all.o"
compile "$gtest/src/gtest_main.cc" "$work/gtest_main.o"
for f in "$src"/content/*.cpp "$src"/engine/*.cpp "$src"/web/score_file.cpp "$src"/web/utf.cpp; do
  compile "$f" "$work/lib_$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"
done

link() {  # name sources...
  local name=$1; shift
  local objects=()
  for f in "$@"; do
    objects+=("$work/$name-$(basename "$f" .cpp).o")
    compile "$f" "${objects[-1]}"
  done
  em++ "${objects[@]}" "$work"/lib_*.o "$work/gtest-all.o" "$work/gtest_main.o" -o "$work/$name.js" \
    -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1
}
link engine_tests "$src"/tests/engine/*.cpp
link content_tests "$src"/tests/content/*.cpp
link web_host_tests "$src"/tests/web/score_file_test.cpp "$src"/tests/web/book_scores_test.cpp

status=0
for t in engine_tests content_tests web_host_tests; do
  echo "== $t (WebAssembly, Node.js $(node --version))"
  # Node.js 20 has a fetch of its own, which this emscripten takes for a browser's.
  node --no-experimental-fetch "$work/$t.js" --gtest_brief=1 || status=1
done
exit $status
