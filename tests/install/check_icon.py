"""Checks the program's icon: a well-formed, square SVG document whose every
reference to a gradient or other element by id is to one that is defined.

check_icon.py ICON.svg
"""

import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
XLINK_HREF = "{http://www.w3.org/1999/xlink}href"


def problems(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        return [f"not well-formed XML: {error}"]
    found = []
    if root.tag != SVG + "svg":
        found.append(f"root element is {root.tag}, not an SVG <svg>")
    box = root.get("viewBox", "").replace(",", " ").split()
    if len(box) != 4:
        found.append("no viewBox of four numbers")
    else:
        width, height = float(box[2]), float(box[3])
        if width <= 0 or width != height:
            found.append(f"viewBox is not a square: {root.get('viewBox')}")
    ids = {element.get("id") for element in root.iter() if element.get("id")}
    drawn = 0
    for element in root.iter():
        if element.tag in {SVG + name for name in
                           ("path", "rect", "circle", "ellipse", "polygon", "line", "polyline")}:
            drawn += 1
        for name, value in element.attrib.items():
            for ref in re.findall(r"url\(#([^)]+)\)", value):
                if ref not in ids:
                    found.append(f"{name}='{value}' names no defined element")
            if name in ("href", XLINK_HREF) and value.startswith("#") and value[1:] not in ids:
                found.append(f"{name}='{value}' names no defined element")
    if drawn == 0:
        found.append("draws nothing")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(sys.argv[1])
    for problem in found:
        print(f"{sys.argv[1]}: {problem}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
