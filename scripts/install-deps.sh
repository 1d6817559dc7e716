#!/usr/bin/env bash
# Installs, as root, whatever the build, the demo and the tests need and is
# not there yet. Safe to run again: it installs nothing that is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libcups2-dev gettext libedit-dev
  libgtest-dev nlohmann-json3-dev
  cups-ipp-utils cups-client cups-daemon
  python3 python3-pytest
  locales
  time valgrind gnuplot-nox
  bash-completion lintian
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The translated runs need these locales, the 8-bit one included; the
# tables are also shown in multi-byte character sets other than UTF-8.
want_locales=(de_DE.UTF-8:de_DE:UTF-8 ru_RU.UTF-8:ru_RU:UTF-8 ru_RU.KOI8-R:ru_RU:KOI8-R
              ja_JP.EUC-JP:ja_JP:EUC-JP zh_CN.GB18030:zh_CN:GB18030 zh_TW.BIG5:zh_TW:BIG5)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
for entry in "${want_locales[@]}"; do
  IFS=: read -r name input charmap <<<"$entry"
  norm=$(echo "$name" | tr 'A-Z' 'a-z' | tr -d '-')
  if ! grep -qx "$norm" <<<"$have"; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "install-deps: locale $name is missing; run this script as root" >&2
      exit 1
    fi
    localedef -i "$input" -f "$charmap" "$name"
  fi
done
