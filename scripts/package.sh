#!/usr/bin/env bash
# Makes the Debian package from the build (CPack) and checks what it holds:
# both programs (and their links in /usr/bin), the libraries beside them, the
# resources, the desktop entry and icon, the man pages, the shell
# completions, and the dependencies.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAFORA_BUILD_DIR:-$root/build}"
rm -f "$build"/zafora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/zafora_*.deb)
contents=$(dpkg-deb -c "$package")
expected=(
  ./usr/lib/zafora/zafora ./usr/lib/zafora/zafora-cli
  ./usr/lib/zafora/libArkstore.so ./usr/lib/zafora/libCrypt.so
  ./usr/lib/zafora/loc/loc.0409.txt ./usr/lib/zafora/loc_zf.0407 ./usr/lib/zafora/data/icon.hgh.pak
  ./usr/lib/zafora/loc/words/wordlist_en_eff.txt ./usr/lib/zafora/loc/words/wordlist_de_8k.txt
  ./usr/lib/zafora/loc/words/COPYRIGHT.txt
  ./usr/share/applications/zafora.desktop ./usr/share/icons/hicolor/scalable/apps/zafora.svg
  ./usr/share/icons/hicolor/48x48/apps/zafora.png
  ./usr/share/man/man1/zafora.1.gz ./usr/share/man/man1/zafora-cli.1.gz
  ./usr/share/bash-completion/completions/zafora-cli ./usr/share/zsh/vendor-completions/_zafora-cli
)
for path in "${expected[@]}"; do
  if ! grep -qE " ${path//./\\.}( |$)" <<<"$contents"; then
    echo "The package $package lacks $path" >&2
    exit 1
  fi
done
for program in zafora zafora-cli; do
  if ! grep -qE " \./usr/bin/$program -> \.\./lib/zafora/$program$" <<<"$contents"; then
    echo "The package $package lacks the link /usr/bin/$program" >&2
    exit 1
  fi
done
if grep -qE '\.(a|h|cpp)$|/(tests?|bench)/' <<<"$contents"; then
  echo "The package $package holds build or test files:" >&2
  grep -E '\.(a|h|cpp)$|/(tests?|bench)/' <<<"$contents" >&2
  exit 1
fi
depends=$(dpkg-deb -f "$package" Depends)
for dependency in libsodium libsdl2 fonts-dejavu-core; do
  if ! grep -q "$dependency" <<<"$depends"; then
    echo "The package $package does not depend on $dependency: $depends" >&2
    exit 1
  fi
done
echo "Package checked: $package"
