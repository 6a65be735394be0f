#!/usr/bin/env bash
# The API reference the build made (the docs target, part of every build
# where Doxygen is installed) from the public headers with docs/Doxyfile: its
# warnings (a public class or function without a line, a comment Doxygen
# cannot read) already failed the build, so this checks that the build made
# it, whole and no older than the headers it documents.
#
# reference_test.sh <build dir>
set -u
build="${1:?usage: reference_test.sh <build dir>}"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
command -v doxygen >/dev/null || { echo "FAIL: doxygen not found: install scripts/deps.sh's packages"; exit 1; }
command -v dot >/dev/null || { echo "FAIL: dot not found (graphviz)"; exit 1; }
html="$build/keel/reference/html"
[ -f "$html/index.html" ] && [ -f "$html/classEngine_1_1Engine.html" ] ||
    { echo "FAIL: no index or no page for Engine::Engine in $html: build the docs target"; exit 1; }
newer=$(find "$repo/engine/include" "$repo/docs/Doxyfile" "$repo/docs/mainpage.md" -newer "$html/index.html" | head -n 5)
[ -z "$newer" ] || { echo "FAIL: the reference is older than $newer: build the docs target"; exit 1; }
echo "ok: the reference has no warnings ($(ls "$html" | grep -c '^class.*[^s]\.html$') class pages)"
