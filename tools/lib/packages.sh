# Debian packages the build, the tests and the run command need, and the one
# place that installs them.

ZARN_BUILD_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  libsqlite3-dev rapidjson-dev
  # protoc and the lite runtime for the message schemas.
  protobuf-compiler libprotobuf-dev
  # The front panel: Qt 5 widgets, tcmalloc, and the fonts its build makes.
  qtbase5-dev libgoogle-perftools-dev
  fonts-roboto-unhinted fonts-font-awesome python3-fonttools
  # WebSocket++ on standalone Asio: the AV-over-IP client and its stand-in server.
  libwebsocketpp-dev libasio-dev
  # DNS-SD publication through the avahi client library.
  libavahi-client-dev
  # The firmware package readers.
  libpugixml-dev
)
ZARN_TEST_PACKAGES=(
  "${ZARN_BUILD_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  iproute2 util-linux sqlite3 socat clang-format
  # The lint test's clang-tidy: skipped where it is missing, failed so
  # under CI.
  clang-tidy
  # systemd-analyze, for the units' check in a staged root. Where systemd
  # is the init it is installed already; elsewhere (a container) the
  # package starts nothing on a new install (its scripts start or restart
  # a service only on an upgrade, with systemd running) and does not become
  # the init (systemd-sysv does).
  systemd
  # The serial bootloader flasher the update engine runs, against the chassis model.
  stm32flash
  # The boards' TFTP servers of the simulated chassis, and the client the
  # update steps run against them.
  tftpd-hpa curl
  # The sanitizer and fuzz builds.
  clang libclang-rt-dev
  # A WebSocket client written elsewhere, for the transport's interop test.
  node-ws
  # An EDID decoder written elsewhere, to cross-check the images the EDID
  # views build.
  edid-decode
  # A private bus and mDNS responder per namespace, and a browser to look.
  avahi-daemon avahi-utils dbus
)
ZARN_RUN_PACKAGES=(
  "${ZARN_BUILD_PACKAGES[@]}"
  iproute2 util-linux socat netcat-openbsd
  stm32flash tftpd-hpa curl
  avahi-daemon avahi-utils dbus
)

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -q
  # Packages that bring a service (tftpd-hpa) are installed with it kept
  # from starting: the simulation runs its own servers, only in namespaces.
  local policy=/usr/sbin/policy-rc.d placed=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    placed=1
  fi
  local status=0
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" || status=$?
  if [ "$placed" -eq 1 ]; then "${sudo[@]}" rm -f "$policy"; fi
  return "$status"
}
