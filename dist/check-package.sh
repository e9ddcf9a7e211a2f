#!/usr/bin/env bash
# Builds the Debian package from a finished build folder (default: build), unpacks it into
# a temporary root, and checks what a user gets from it: the installed programs run without
# the build tree, the desktop entry and the AppStream file validate, the manuals format
# without warnings, the file types recognise models and experiments and leave plain XML
# alone, the desktop entry opens them, and the shell completion completes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$(cd "${1:-$top/build}" && pwd)

fail() {
    echo "check-package: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && rm -f brennic_*.deb && cpack -G DEB >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$build"/brennic_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one brennic_*.deb in $build"
deb=${debs[0]}
echo "Package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libtinyxml2 libpng16 libegl-mesa0; do
    [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
# Every dependency resolves on this Debian release (already installed ones included).
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get cannot install $deb"; }

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
share=$usr/share

# The installed programs, with nothing from the build tree on their paths.
cli=$usr/bin/brennic-cli
version=$(env -u LD_LIBRARY_PATH "$cli" --version)
[[ $version =~ ^brennic-cli\ [^\ ]+\ \(revision\ [^\ ]+\)$ ]] || fail "unexpected --version: $version"
echo "Installed: $version"
app_version=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/brennic" --version)
[[ $app_version == Brennic\ * ]] || fail "unexpected brennic --version: $app_version"

examples=$share/brennic/examples
[ -f "$examples/archipelago.xml" ] || fail "the examples are not installed"
env -u LD_LIBRARY_PATH "$cli" "$examples/worked.xml" --summary --csv "$work/installed.csv" \
    --save-model "$work/saved.xml" --png-diagram "$work/diagram.png" >"$work/summary.txt" ||
    fail "the installed brennic-cli could not run $examples/worked.xml"
"$build/cli/brennic-cli" "$top/examples/worked.xml" --csv "$work/built.csv" >/dev/null
cmp -s "$work/installed.csv" "$work/built.csv" || fail "the installed and the built brennic-cli export different CSV"
[ -s "$work/diagram.png" ] || fail "the installed brennic-cli drew no picture"
# The installed window opens the example and draws it, on a virtual screen.
XDG_CONFIG_HOME=$work/config xvfb-run -a -s "-screen 0 1280x1024x24" \
    env -u LD_LIBRARY_PATH "$usr/bin/brennic" --screenshot "$work/window.png" "$examples/worked.xml" \
    >"$work/window.log" 2>&1 || { cat "$work/window.log" >&2; fail "the installed brennic could not show $examples/worked.xml"; }
[ -s "$work/window.png" ] || fail "the installed brennic drew no window"

desktop-file-validate "$share/applications/org.brennic.Brennic.desktop" ||
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "$share/metainfo/org.brennic.Brennic.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "the AppStream file does not validate"; }
# The metadata together with the desktop entry it launches.
appstreamcli validate-tree --no-net "$root" >"$work/appstream-tree.log" 2>&1 ||
    { cat "$work/appstream-tree.log" >&2; fail "the installed tree's AppStream data do not validate"; }
for size in 16x16 32x32 48x48 128x128 256x256 scalable; do
    compgen -G "$share/icons/hicolor/$size/apps/org.brennic.Brennic.*" >/dev/null || fail "no $size icon"
done

for page in "$share"/man/man1/brennic-cli.1.gz "$share"/man/man1/brennic.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") formats with warnings: $warnings"
done

# File types, as a desktop that follows the shared MIME database sees them: the system's
# types and the package's in one database, as the package's trigger makes it in /usr/share.
cp -n /usr/share/mime/packages/*.xml "$share/mime/packages/"
update-mime-database "$share/mime" >/dev/null 2>&1
update-desktop-database "$share/applications"
desktop_env() {
    XDG_DATA_HOME=$share XDG_DATA_DIRS=$share XDG_CURRENT_DESKTOP=GNOME "$@"
}
expect_type() {
    local type
    type=$(desktop_env xdg-mime query filetype "$1")
    [ "$type" = "$2" ] || fail "$1 is taken for ${type:-nothing}, not $2"
}
for example in "$examples"/*.xml; do
    case $(head -c 1024 "$example") in
        *"<Experiment"*) expect_type "$example" application/x-brennic-experiment ;;
        *) expect_type "$example" application/x-brennic-model ;;
    esac
done
expect_type "$work/saved.xml" application/x-brennic-model
sample() {
    printf "$2" >"$work/$1"
    echo "$work/$1"
}
expect_type "$(sample declared.xml '<?xml version="1.0"?>\n<!-- a note -->\n<Settings DataYears="1">\n</Settings>\n')" \
    application/x-brennic-model
expect_type "$(sample marked.xml '\xef\xbb\xbf<Settings Profit="1">\n</Settings>\n')" application/x-brennic-model
expect_type "$(sample experiment.xml '<?xml version="1.0" encoding="UTF-8"?>\r\n<Experiment Model="m.xml">\n</Experiment>\n')" \
    application/x-brennic-experiment
# Plain XML stays plain: another root, a Settings element that is not the root, and files
# whose first lines other types' rules claim (a comment, an element named like HTML's).
expect_type "$(sample other.xml '<SettingsList>\n</SettingsList>\n')" application/xml
expect_type "$(sample nested.xml '<?xml version="1.0"?>\n<catalog><Settings/></catalog>\n')" application/xml
expect_type "$(sample commented.xml '<!-- a note -->\n<catalog>\n<Settings/>\n</catalog>\n')" application/xml
expect_type "$(sample header.xml '<?xml version="1.0"?>\n<doc>\n<header/>\n</doc>\n')" application/xml
opener=$(desktop_env xdg-mime query default application/x-brennic-model)
[ "$opener" = org.brennic.Brennic.desktop ] || fail "models open with ${opener:-nothing}, not Brennic"

# The shell completion, loaded as bash-completion loads it: what it offers for the last word.
complete_line() {
    # In the empty folder, so that no file of the checkout is offered too.
    mkdir -p "$work/empty" && cd "$work/empty" && bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        _brennic_cli
        printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/brennic-cli" "$@"
    cd "$top"
}
[ "$(complete_line brennic-cli model.xml --png-d)" = --png-diagram ] ||
    fail "completing --png-d gave: $(complete_line brennic-cli model.xml --png-d)"
[ "$(complete_line brennic-cli experiment e.xml --sh)" = --shard ] ||
    fail "completing experiment's --sh gave: $(complete_line brennic-cli experiment e.xml --sh)"
[ "$(complete_line brennic-cli mer)" = merge ] || fail "completing mer gave: $(complete_line brennic-cli mer)"

echo "The package installs and works."
