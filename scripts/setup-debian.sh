#!/usr/bin/env bash
# Installs what building and testing Brindo needs on Debian 12; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  libsqlite3-dev nlohmann-json3-dev libsodium-dev zlib1g-dev libcurl4-openssl-dev
  libcpp-httplib-dev libssl-dev libqrcodegencpp-dev libicu-dev
  libgtest-dev libgmock-dev
  # The desktop: GTK 3 and WebKitGTK windows, tray, notifications, global shortcut
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev
  libkeybinder-3.0-dev
  # The SVG loader of gdk-pixbuf: the window, launcher and tray icons are drawn from the logo
  librsvg2-common
  # Desktop and page tests: a virtual display, a session bus with mock services, Chromium
  xvfb xauth dbus dbus-x11 xdotool imagemagick x11-utils libglib2.0-bin python3-dbusmock
  chromium
  # GNOME's shortcut settings schemas, for the test of the capture shortcut on GNOME; a real
  # window manager for the desktop tests
  gnome-settings-daemon-common openbox
  # Emoji in the page (list, project and context icons) and in its screenshots
  fonts-noto-color-emoji
  # The brindo-cmd scenario scripts read replies with jq
  jq
  # The test script checks the C++ layout against .clang-format, and runs clang-tidy 16 with the
  # checks of .clang-tidy (Debian's default clang-tidy 14 cannot read the tree's C++23)
  clang-format clang-tidy-16
)
# The page is built with Node and npm; a machine that has them from elsewhere keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
