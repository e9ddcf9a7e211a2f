#!/usr/bin/env bash
# mpirun with three ranks writes the very bytes of one process with one thread, and a
# failing experiment under mpirun exits non-zero with one line and no file.
set -euo pipefail
cli=$1
study=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
as_root=()
if [ "$(id -u)" -eq 0 ]; then as_root=(--allow-run-as-root); fi
mpi=(mpirun -np 3 --oversubscribe "${as_root[@]}")

"$cli" experiment "$study" --out "$dir/one.csv" --db "$dir/one.sqlite" --jobs 1 --summary --quiet >"$dir/one.txt"
"${mpi[@]}" "$cli" experiment "$study" --out "$dir/mpi.csv" --summary --quiet >"$dir/mpi.txt"
cmp "$dir/one.csv" "$dir/mpi.csv"
cmp "$dir/one.txt" "$dir/mpi.txt"

# A DataYears beyond what the reader allows is refused before any run, on every rank.
cp "$(dirname "$study")"/*.xml "$dir/"
sed 's|<Sweep |<Sweep Target="Settings" Attribute="DataYears" Values="10,-5"/><Sweep |' "$study" >"$dir/bad.xml"
if "${mpi[@]}" "$cli" experiment "$dir/bad.xml" --out "$dir/bad.csv" --quiet 2>"$dir/bad.err"; then
  echo "a failing experiment under mpirun exited with 0"; exit 1
fi
test ! -e "$dir/bad.csv"
grep -q "brennic-cli: " "$dir/bad.err"
echo "mpirun: same bytes; failure: $(grep 'brennic-cli: ' "$dir/bad.err" | head -1)"
