# Shared shell functions of scripts/test and scripts/run: the Wine prefixes,
# virtual displays, and a running Wine server for each prefix. Source it.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine_bin=/usr/lib/wine
wine_root=${VANTREL_WINE_ROOT:-$root/build/wine}
started_pids=()

# prefix_env <936|1252>: the environment of that prefix, for `env`; with the
# prefix's own display when start_prefix_displays made one.
prefix_env() {
  local cp=$1 loc=zh_CN.UTF-8 display_var=VANTREL_DISPLAY_$1
  [ "$cp" = 1252 ] && loc=C.UTF-8
  local e="WINEPREFIX=$wine_root/cp$cp LC_ALL=$loc WINEDEBUG=-all"
  [ -z "${!display_var:-}" ] || e="$e DISPLAY=${!display_var}"
  echo "$e"
}

# ensure_prefix <936|1252>: creates the prefix once, with the settings the
# windows need under Xvfb (no window manager) and a CJK font for the captions.
ensure_prefix() {
  local cp=$1 dir=$wine_root/cp$1
  if [ -f "$dir/.vantrel-ready" ]; then link_wine_fonts "$dir"; return 0; fi
  rm -rf "$dir"; mkdir -p "$dir"
  local e; e=$(prefix_env "$cp")
  env $e "$wine_bin/wine64" wineboot -i >/dev/null 2>&1
  local reg=(
    'HKCU\Software\Wine\X11 Driver|Managed|N'
    'HKCU\Software\Wine\X11 Driver|Decorated|Y'
    'HKCU\Software\Wine\Fonts\Replacements|SimSun|WenQuanYi Micro Hei'
    'HKCU\Software\Wine\Fonts\Replacements|Microsoft YaHei|WenQuanYi Micro Hei'
    'HKCU\Software\Wine\Fonts\Replacements|微软雅黑|WenQuanYi Micro Hei'
    'HKCU\Software\Wine\Fonts\Replacements|宋体|WenQuanYi Micro Hei'
    'HKCU\Software\Wine\WineDbg|ShowCrashDialog|0'
  )
  local r key name data
  for r in "${reg[@]}"; do
    IFS='|' read -r key name data <<<"$r"
    env $e "$wine_bin/wine64" reg add "$key" /v "$name" /d "$data" /f >/dev/null 2>&1
  done
  env $e "$wine_bin/wineserver" -w
  link_wine_fonts "$dir"
  touch "$dir/.vantrel-ready"
}

# Debian's Wine does not find the fonts it ships (caption buttons would show as
# letters); links to them in the prefix's font folder are enough.
link_wine_fonts() {
  local fonts=$1/drive_c/windows/Fonts f
  mkdir -p "$fonts"
  for f in /usr/share/wine/fonts/*; do
    [ -e "$fonts/$(basename "$f")" ] || ln -s "$f" "$fonts/"
  done
}

# start_private_display <variable>: a private Xvfb on a free display number,
# exported in <variable> (":93"). Other builds on this machine start theirs at
# the same time, so the display is taken only once the server that holds it
# is known to be this one.
start_private_display() {
  local var=$1 n pid i
  for n in $(seq 91 160); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for i in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break  # another server took the number first
      if [ -e /tmp/.X11-unix/X$n ] && [ "$(tr -d ' \n' </tmp/.X$n-lock 2>/dev/null)" = "$pid" ]; then
        started_pids+=("$pid")
        export "$var=:$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
  done
  echo "could not start Xvfb" >&2
  return 1
}

# start_display: the display that is set, or a private Xvfb when there is none
# (or VANTREL_FORCE_XVFB is set).
start_display() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${VANTREL_FORCE_XVFB:-}" ]; then return 0; fi
  start_private_display DISPLAY
}

# start_prefix_displays: a private Xvfb for each prefix, so that the windows
# of one never take activation, focus or input from the other's.
start_prefix_displays() {
  start_private_display VANTREL_DISPLAY_936 && start_private_display VANTREL_DISPLAY_1252
}

# start_wineserver <936|1252> [keepalive.exe]: a persistent server, so test
# programs do not each pay for a cold start, and a hidden Wine process that
# keeps the desktop alive. Its output is not piped, so CTest never waits on
# it. It returns once the prefix's desktop and services are up (a first run of
# the keepalive that ends when its window exists): a test program that came
# first would start them itself, they would hold its output open, and CTest
# would wait for them until its timeout.
start_wineserver() {
  local cp=$1 keepalive=${2:-} e
  e=$(prefix_env "$cp")
  env $e "$wine_bin/wineserver" -p
  if [ -n "$keepalive" ] && [ -f "$keepalive" ]; then
    env $e setsid -w "$wine_bin/wine64" "$keepalive" ready </dev/null >/dev/null 2>&1
    env $e setsid "$wine_bin/wine64" "$keepalive" </dev/null >/dev/null 2>&1 &
    started_pids+=($!)
  fi
}

stop_all() {
  local cp e
  for cp in 936 1252; do
    [ -d "$wine_root/cp$cp" ] || continue
    e=$(prefix_env "$cp")
    env $e "$wine_bin/wineserver" -k >/dev/null 2>&1 || true
  done
  local p
  for p in "${started_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  started_pids=()
}
