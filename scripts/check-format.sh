#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says; prints each
# file that differs and fails. Usage: check-format.sh [REPO_ROOT]   (default: this script's repo)
# The formatter is found as clang-format or clang-format-14 (Debian's versioned name); set
# CLANG_FORMAT to use another binary.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

fmt="${CLANG_FORMAT:-}"
if [[ -z "$fmt" ]]; then
  for candidate in clang-format clang-format-14; do
    if command -v "$candidate" >/dev/null 2>&1; then
      fmt="$candidate"
      break
    fi
  done
fi
if [[ -z "$fmt" ]]; then
  echo "check-format: no clang-format found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
if [[ ! -f .clang-format ]]; then
  echo "check-format: no .clang-format in $root" >&2
  exit 2
fi

mapfile -d '' files < <(find src tools tests bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) \
                          -print0 2>/dev/null | sort -z)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check-format: no sources found under $root" >&2
  exit 2
fi

# One formatter run over all files (xargs splits only very long lists); each differing spot is
# reported as "FILE:LINE:COL: error: ...".
out=$(printf '%s\0' "${files[@]}" | xargs -0 "$fmt" --style=file --dry-run -Werror 2>&1)
status=$?
mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$out" | cut -d: -f1 | sort -u)
if [[ $status -ne 0 || ${#bad[@]} -ne 0 ]]; then
  if [[ ${#bad[@]} -eq 0 ]]; then
    echo "check-format: $fmt failed:" >&2
    echo "$out" >&2
    exit 2
  fi
  echo "check-format: ${#bad[@]} of ${#files[@]} files differ from .clang-format (fix with: $fmt -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check-format: all ${#files[@]} files formatted"
