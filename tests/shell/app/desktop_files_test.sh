#!/usr/bin/env bash
# The desktop entry is valid and opens both document types; the MIME types
# compile and give each extension its type.
set -euo pipefail
resources=$1
desktop-file-validate "$resources/TavrelDesigner.desktop"
grep -qx 'MimeType=application/x-tavrel-label;application/x-tavrel-template;' "$resources/TavrelDesigner.desktop"
grep -q '^Exec=TavrelDesigner %f$' "$resources/TavrelDesigner.desktop"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/mime/packages"
cp "$resources/tavrel-designer.xml" "$tmp/mime/packages/"
update-mime-database "$tmp/mime" 2>/dev/null
grep -q '^50:application/x-tavrel-label:\*\.trvlabel$' "$tmp/mime/globs2"
grep -q '^50:application/x-tavrel-template:\*\.trvtemplate$' "$tmp/mime/globs2"
echo "desktop files: ok"
