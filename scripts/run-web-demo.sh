#!/usr/bin/env bash
# Builds the app for the browser and serves it with the demo catalogue over HTTPS on this
# machine: the native build (for vr360-server and the page's icons), the browser build
# (scripts/build-web.sh into build-web/), the folder made ready (scripts/stage-web-app.sh), the
# demo catalogue (vr360-server demo-content), a certificate, and vr360-server serve on
# 127.0.0.1. Stop it with Ctrl-C.
#   VR360_WEB_BIND=ADDR   the address to listen on (default 127.0.0.1; 0.0.0.0 for a phone)
#   VR360_WEB_PORT=N      the port (default 8443)
#   VR360_WEB_BUILD=OFF   serves the builds that are there, without building again
# Phones give motion sensors, fullscreen and the service worker only to secure pages, so the
# page is served over HTTPS with a certificate of the demo's own authority (made once in
# build-web/demo-tls/; install its ca.pem on the phone to trust it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$here/build}"
web_build="${BUILD_WEB_DIR:-$here/build-web}"
bind="${VR360_WEB_BIND:-127.0.0.1}"
port="${VR360_WEB_PORT:-8443}"

if [ "${VR360_WEB_BUILD:-ON}" = "ON" ]; then
  VR360_TESTS="${VR360_TESTS:-OFF}" bash "$here/scripts/build.sh"
  BUILD_WEB_DIR="$web_build" bash "$here/scripts/build-web.sh"
fi
bash "$here/scripts/stage-web-app.sh" "$web_build/web"
server="$BUILD_DIR/server/vr360-server"
catalogue="$web_build/demo-catalogue"
"$server" demo-content "$catalogue"

# The demo's authority and a certificate it signs for this machine's names and addresses; made
# again when the addresses changed.
tls="$web_build/demo-tls"
mkdir -p "$tls"
chmod 700 "$tls"
addresses="$(hostname -I 2> /dev/null || true)"
names="IP:127.0.0.1,DNS:localhost,DNS:$(hostname)"
for address in $addresses; do
  case "$address" in *:*) continue ;; esac
  names="$names,IP:$address"
done
if [ ! -f "$tls/ca.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tls/ca.key" -out "$tls/ca.pem" -days 825 \
    -subj "/CN=vr360 demo authority ($(hostname))" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2> /dev/null
fi
if [ ! -f "$tls/server.pem" ] || [ "$(cat "$tls/names" 2> /dev/null)" != "$names" ]; then
  openssl req -newkey rsa:2048 -nodes -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=$(hostname)" 2> /dev/null
  printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$names" > "$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -out "$tls/server.pem" -days 825 -extfile "$tls/server.ext" 2> /dev/null
  echo "$names" > "$tls/names"
fi
# The app's key: made once; the page gets it from the server (it is no secret, see the README).
key_file="$web_build/demo-app-key"
if [ ! -s "$key_file" ]; then
  openssl rand -hex 16 > "$key_file"
  chmod 600 "$key_file"
fi

echo
echo "run-web-demo: open https://127.0.0.1:$port/ in a browser on this machine."
echo "  Its certificate comes from the demo's own authority: trust $tls/ca.pem in the browser"
echo "  (or accept the warning once; the service worker then stays off)."
if [ "$bind" = "127.0.0.1" ]; then
  echo "  From a phone on the same network: start again with VR360_WEB_BIND=0.0.0.0, then"
else
  echo "  From a phone on the same network:"
fi
for address in $addresses; do
  case "$address" in *:*) continue ;; esac
  echo "    open https://$address:$port/"
done
echo "  after installing $tls/ca.pem on the phone as a trusted certificate (Android: Settings,"
echo "  Security, Encryption and credentials, Install a certificate, CA certificate; iOS: open the"
echo "  file, install the profile, then trust it under General, About, Certificate Trust Settings)."
echo
exec "$server" serve "$catalogue" --bind "$bind" --port "$port" --app-key-file "$key_file" \
  --web-app "$web_build/web" --tls-cert "$tls/server.pem" --tls-key "$tls/server.key"
