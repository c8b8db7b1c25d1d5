#!/usr/bin/env bash
# web/serve.mjs, as ./web.sh runs it: every request gets an answer and the
# server goes on, whatever the file asked for is (missing, outside the
# folder, unreadable). The unreadable cases need a user other than root,
# whom no permission stops: as root the server runs as nobody.
set -u
: "${VESK_SOURCE_DIR:=$(cd "$(dirname "$0")/.." && pwd)}"
. "$(dirname "$0")/lib.sh"
needs node
server=""
stop_server() { [ -n "$server" ] && kill "$server" 2>/dev/null; }
scratch stop_server

site=$work/site
mkdir -p "$site/locked"
echo '<title>show</title>' >"$site/index.html"
echo 'body {}' >"$site/page.css"
echo secret >"$site/unreadable.js"
echo inside >"$site/locked/file.js"
echo outside >"$work/outside.txt"
chmod 755 "$work" "$site"
chmod 000 "$site/unreadable.js" "$site/locked"

run_as=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  else
    echo "SKIP: unreadable files: no way to run the server as another user than root"
  fi
fi
cp "$VESK_SOURCE_DIR/web/serve.mjs" "$work/serve.mjs"
chmod 644 "$work/serve.mjs"
"${run_as[@]}" node "$work/serve.mjs" "$site" 0 >"$work/out" 2>"$work/err" & server=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out")
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the server did not start: $(cat "$work/err")"; exit 1; }

# What each request gets, in this order; the server must still answer after each.
answer() { node -e '
  const http = require("node:http");
  const request = http.request({ host: "127.0.0.1", port: process.argv[1], path: process.argv[2],
                                 method: process.argv[3] }, (response) => {
    response.resume();
    response.on("end", () => console.log(response.statusCode));
  });
  request.on("error", (error) => console.log("no answer: " + error.code));
  request.end();' "$port" "$1" "$2"; }
readable_status=200
[ ${#run_as[@]} -eq 0 ] && [ "$(id -u)" -eq 0 ] && readable_status=skip
while IFS='|' read -r name request method expected; do
  [ "$expected" = unreadable ] && expected=$([ "$readable_status" = skip ] && echo skip || echo 403)
  [ "$expected" = skip ] && continue
  got=$(answer "$request" "$method")
  [ "$got" = "$expected" ] || fail "$name: $got, not $expected"
  got=$(answer /page.css GET)
  [ "$got" = 200 ] || fail "after $name the server answered $got"
done <<EOF
the page|/|GET|200
a missing file|/nothing.js|GET|404
outside the folder|/../outside.txt|GET|404
an unreadable file|/unreadable.js|GET|unreadable
an unreadable file, twice|/unreadable.js|GET|unreadable
its head only|/unreadable.js|HEAD|unreadable
inside an unreadable folder|/locked/file.js|GET|404
a bad escape|/%E0%A4%A|GET|404
a method that changes things|/index.html|POST|404
EOF
kill -0 "$server" 2>/dev/null || fail "the server ended: $(head -c 300 "$work/err")"
finish "the server answers every request and goes on"
