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

desktop-file-validate "$share/applications/org.brennic.Brennic.desktop" ||
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "$share/metainfo/org.brennic.Brennic.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "the AppStream file does not validate"; }
for size in 16x16 32x32 48x48 128x128 256x256 scalable; do
    compgen -G "$share/icons/hicolor/$size/apps/org.brennic.Brennic.*" >/dev/null || fail "no $size icon"
done

for page in "$share"/man/man1/brennic-cli.1.gz "$share"/man/man1/brennic.1.gz; do
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") formats with warnings: $warnings"
done

# File types, as a desktop that follows the shared MIME database sees them.
update-mime-database "$share/mime" >/dev/null 2>&1
update-desktop-database "$share/applications"
filetype() {
    XDG_DATA_HOME=$share XDG_DATA_DIRS=$share:/usr/share XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query filetype "$1"
}
expect_type() {
    local type
    type=$(filetype "$1")
    [ "$type" = "$2" ] || fail "$1 is taken for ${type:-nothing}, not $2"
}
for example in "$examples"/*.xml; do
    case $(head -c 256 "$example") in
        *"<Experiment"*) expect_type "$example" application/x-brennic-experiment ;;
        *) expect_type "$example" application/x-brennic-model ;;
    esac
done
expect_type "$work/saved.xml" application/x-brennic-model
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<Experiment Model="m.xml">\n</Experiment>\n' >"$work/experiment.xml"
expect_type "$work/experiment.xml" application/x-brennic-experiment
printf '<?xml version="1.0"?>\n<catalog><Settings/></catalog>\n' >"$work/plain.xml"
expect_type "$work/plain.xml" application/xml
printf '<SettingsList>\n</SettingsList>\n' >"$work/other.xml"
expect_type "$work/other.xml" application/xml
printf '<catalog>\n<Settings/>\n</catalog>\n' >"$work/nested.xml"
expect_type "$work/nested.xml" application/xml
printf '\xef\xbb\xbf<Settings Profit="1">\n</Settings>\n' >"$work/marked.xml"
expect_type "$work/marked.xml" application/x-brennic-model
opener=$(XDG_DATA_HOME=$share XDG_DATA_DIRS=$share:/usr/share XDG_CURRENT_DESKTOP=GNOME \
    xdg-mime query default application/x-brennic-model)
[ "$opener" = org.brennic.Brennic.desktop ] || fail "models open with ${opener:-nothing}, not Brennic"

# The shell completion, loaded as bash-completion loads it.
completions=$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_WORDS=(brennic-cli model.xml --png-d)
    COMP_CWORD=2
    COMP_LINE="brennic-cli model.xml --png-d"
    COMP_POINT=${#COMP_LINE}
    _brennic_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/brennic-cli")
[ "$completions" = --png-diagram ] || fail "completing --png-d gave: $completions"

echo "The package installs and works."
