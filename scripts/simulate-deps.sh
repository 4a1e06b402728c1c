#!/usr/bin/env bash
# Shows what `make GROUP`'s install step would do on a machine that has none
# of the packages any make target installs: this machine's dpkg status less
# those packages and everything installed that depends on them, handed to
# install-deps.sh, which computes its list from it and passes the list to
# `apt-get -s install` (a simulation: nothing is installed).
# Usage: scripts/simulate-deps.sh GROUP...   (e.g. play)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- play
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
: > "$fake/status"
# Every package of every group, as an empty status sees them all missing.
absent=$(TG_DPKG_ADMINDIR="$fake" "$root/scripts/install-deps.sh" --list test)

python3 - "$fake/status" $absent <<'EOF'
import re
import sys

out, removed = sys.argv[1], set(sys.argv[2:])
stanzas = [s for s in open('/var/lib/dpkg/status').read().split('\n\n') if s.strip()]

def fields(stanza):
    found, key = {}, None
    for line in stanza.split('\n'):
        if line[:1] in (' ', '\t') and key:
            found[key] += ' ' + line.strip()
        elif ':' in line:
            key, _, value = line.partition(':')
            found[key] = value.strip()
    return found

packages = []
for s in stanzas:
    f = fields(s)
    if 'install ok installed' in f.get('Status', ''):
        packages.append((f['Package'], f, s))
providers = {}
for name, f, _ in packages:
    providers.setdefault(name, set()).add(name)
    for p in f.get('Provides', '').split(','):
        p = re.sub(r'\(.*?\)|:\w+', '', p).strip()
        if p:
            providers.setdefault(p, set()).add(name)

def gone(dep):
    return not (providers.get(dep, set()) - removed)

# What depends on a removed package goes too, until nothing more does.
changed = True
while changed:
    changed = False
    for name, f, _ in packages:
        if name in removed:
            continue
        for field in ('Depends', 'Pre-Depends'):
            for group in f.get(field, '').split(','):
                alternatives = [re.sub(r'\(.*?\)|\[.*?\]|:\w+', '', a).strip()
                                for a in group.split('|')]
                alternatives = [a for a in alternatives if a]
                if alternatives and all(gone(a) for a in alternatives):
                    removed.add(name)
                    changed = True
                    break
            if name in removed:
                break
kept = [s for name, _, s in packages if name not in removed]
open(out, 'w').write('\n\n'.join(kept) + '\n')
print(f'simulated machine: {len(kept)} of {len(packages)} installed packages kept, '
      f'{len(packages) - len(kept)} taken away', file=sys.stderr)
EOF
TG_DPKG_ADMINDIR="$fake" "$root/scripts/install-deps.sh" --simulate "$@"
