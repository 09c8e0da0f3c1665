#!/usr/bin/env python3
"""Prints, for every file named on the command line, the tree an independent
parser builds: one line per node (depth, kind, tag or text, attributes in
document order), or REFUSED. Entities are not resolved and nothing is
fetched, as the program's reader does."""
import sys

from lxml import etree


def dump(node, depth, out):
    if isinstance(node, etree._Comment):
        out.append(f"{depth} comment")
        return
    if isinstance(node, etree._ProcessingInstruction):
        out.append(f"{depth} pi")
        return
    attrs = " ".join(f"{k}={v.encode().hex()}" for k, v in node.attrib.items())
    out.append(f"{depth} element {node.tag} {attrs}".rstrip())
    text = node.text
    if text is not None and text.strip():
        out.append(f"{depth + 1} text")
    for child in node:
        dump(child, depth + 1, out)
        tail = child.tail
        if tail is not None and tail.strip():
            out.append(f"{depth + 1} text")


def main():
    parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False,
                             huge_tree=True, remove_blank_text=False)
    for name in sys.argv[1:]:
        with open(name, "rb") as f:
            data = f.read()
        try:
            root = etree.fromstring(data, parser)
        except etree.XMLSyntaxError:
            print(f"== {name}\nREFUSED")
            continue
        out = []
        dump(root, 0, out)
        print(f"== {name}")
        print("\n".join(out))


main()
