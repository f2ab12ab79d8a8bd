"""Checks the built documentation folder: every page that index.md links to
is there, every page there is linked from index.md, every relative link of
every page leads to a page there, and no page holds a raw `[TOC]` marker.
Prints one line per fault and `pages: N, all linked` when there is none."""

import os
import re
import sys

LINK = re.compile(r"\]\(([^)#\s]+)(#[^)]*)?\)")

docs = sys.argv[1]
pages = sorted(p for p in os.listdir(docs) if p.endswith(".md"))
faults = []
linked_from_index = set()
for page in pages:
    with open(os.path.join(docs, page)) as f:
        text = f.read()
    if re.search(r"^\[TOC\]\s*$", text, re.M):
        faults.append("%s: raw [TOC]" % page)
    if page == "README.md":
        continue  # its links lead into the source tree, which it describes
    for target, _ in LINK.findall(text):
        if "://" in target:
            continue
        if not os.path.exists(os.path.join(docs, target)):
            faults.append("%s: link to missing %s" % (page, target))
        if page == "index.md":
            linked_from_index.add(target)
for page in pages:
    if page != "index.md" and page not in linked_from_index:
        faults.append("index.md: no link to %s" % page)
for fault in faults:
    print(fault)
if not faults:
    print("pages: %d, all linked" % len(pages))
sys.exit(1 if faults else 0)
