#!/usr/bin/env bash
# Puts the licence's SPDX identifier at the head of every source that lacks it:
#   // SPDX-License-Identifier: GPL-3.0-or-later    first line of each .cpp and .h
#   # SPDX-License-Identifier: GPL-3.0-or-later     each shell script's second line, after its
#                                                   #! line (its first line when it has none)
# under src/, tools/, tests/ and bench/ (or the folders or files given). A file that already
# carries an SPDX-License-Identifier line in its first lines is left as it is, so running it
# again changes nothing. Lists the files it changed.
# Usage: scripts/spdx-headers.sh [FOLDER|FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
id="SPDX-License-Identifier: GPL-3.0-or-later"
roots=("$@")
[ ${#roots[@]} -gt 0 ] || roots=(src tools tests bench)

has_id() { head -n 3 "$1" | grep -q 'SPDX-License-Identifier:'; }

# Writes the new text through a temporary file beside the old one, keeping its mode.
replace() {   # replace FILE (new text on standard input)
  local tmp
  tmp=$(mktemp "$1.spdx-XXXXXX")
  cat > "$tmp"
  chmod --reference="$1" "$tmp"
  mv "$tmp" "$1"
  echo "$1"
}

while IFS= read -r -d '' f; do
  has_id "$f" && continue
  case "$f" in
    *.cpp | *.h)
      { echo "// $id"; cat "$f"; } | replace "$f" ;;
    *.sh)
      if head -n 1 "$f" | grep -q '^#!'; then
        { head -n 1 "$f"; echo "# $id"; tail -n +2 "$f"; } | replace "$f"
      else
        { echo "# $id"; cat "$f"; } | replace "$f"
      fi ;;
  esac
done < <(find "${roots[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' \) -print0 | sort -z)
