#!/usr/bin/env python3
"""Holds every #include of src/ to the folders' rules in src/include_rules.txt.

usage: check_includes.py SRC_DIR

Prints each include that breaks a rule (file, line, what it includes and what the rule allows),
each folder without a rule, and each cycle the rules make that is not listed as a debt; exits 1
when there is any, 0 when the tree keeps its rules.
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_rules(path):
    """The folders' rules, the libraries' and the listed cycles of the rules file."""
    folders, libraries, cycles = {}, [], set()
    section, last = None, None
    with open(path, encoding='utf-8') as text:
        for number, raw in enumerate(text, 1):
            line = raw.split('#', 1)[0].rstrip()
            if not line:
                continue
            if line.startswith('['):
                section, last = line.strip('[]'), None
                continue
            if section == 'folders':
                if line[0].isspace() and last:
                    folders[last].extend(line.split())
                    continue
                name, _, allowed = line.partition(':')
                last = name.strip()
                folders[last] = allowed.split()
            elif section == 'libraries':
                patterns, _, allowed = line.rpartition(':')
                libraries.append((patterns.split(), set(allowed.split())))
            elif section == 'cycles':
                cycles.add(frozenset(line.split()))
            else:
                sys.exit(f'{path}:{number}: outside a section: {line}')
    return folders, libraries, cycles


def source_folders(src):
    """Every folder below src that holds C++ sources, as 'core/base'."""
    found = set()
    for folder, _, files in os.walk(src):
        if any(f.endswith(('.h', '.cpp')) for f in files):
            found.add(os.path.relpath(folder, src))
    return found


def expand(allowed, folders):
    """The rule's folder names with 'x/*' standing for every folder below x."""
    out = set()
    for name in allowed:
        if name.endswith('/*'):
            out |= {f for f in folders if f.startswith(name[:-1])}
        else:
            out.add(name)
    return out


def reaches(graph, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def main(src):
    folders, libraries, cycles = read_rules(os.path.join(src, 'include_rules.txt'))
    existing = source_folders(src)
    faults = []
    for folder in sorted(existing - folders.keys()):
        faults.append(f'{folder}: a folder without a rule in include_rules.txt')
    for folder in sorted(folders.keys() - existing):
        faults.append(f'{folder}: a rule for a folder that holds no sources')
    graph = {f: expand(allowed, existing) - {f} for f, allowed in folders.items()}
    for folder, allowed in sorted(graph.items()):
        for name in sorted(allowed - existing):
            faults.append(f'{folder}: its rule names {name}, which holds no sources')

    for folder in sorted(existing & folders.keys()):
        for name in sorted(os.listdir(os.path.join(src, folder))):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(src, folder, name)
            with open(path, encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    quote, target = match.groups()
                    where = f'src/{folder}/{name}:{number}'
                    if quote == '"':
                        included = os.path.dirname(target)
                        if included != folder and included not in graph[folder]:
                            faults.append(f'{where}: includes "{target}", but {folder} may include '
                                          f'only {" ".join(sorted(graph[folder])) or "itself"}')
                        continue
                    for patterns, allowed in libraries:
                        if any(target == p or (p.endswith('/') and target.startswith(p))
                               for p in patterns) and folder not in allowed:
                            faults.append(f'{where}: includes <{target}>, which only '
                                          f'{" ".join(sorted(allowed))} may include')

    found_cycles = set()
    for folder in graph:
        for other in reaches(graph, folder):
            if other != folder and folder in reaches(graph, other):
                found_cycles.add(frozenset((folder, other)))
    for pair in sorted(found_cycles - cycles, key=sorted):
        faults.append(f'the rules let {" and ".join(sorted(pair))} include each other')
    for pair in sorted(cycles - found_cycles, key=sorted):
        faults.append(f'the listed cycle {" ".join(sorted(pair))} is gone: take it off the list')

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
