#!/usr/bin/python3
"""Makes the front panel's font folder from Debian's font packages.

    make-panel-fonts.py <output dir>

The panel's style sheets name each Roboto weight as a family of its own
(RobotoBold, RobotoMedium, RobotoRegular, RobotoLight), so each file gets its
family renamed; FontAwesome is copied as it is. The output does not depend on
the time of the build.
"""
import shutil
import sys
from pathlib import Path

from fontTools.ttLib import TTFont

ROBOTO = Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF")
AWESOME = Path("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf")
WEIGHTS = ("Bold", "Medium", "Regular", "Light")

# Name records that carry the family: family, unique id, full name,
# PostScript name, typographic family and subfamily.
FAMILY_IDS = (1, 3, 4, 6, 16)
TYPOGRAPHIC_SUBFAMILY_ID = 17


def renamed_roboto(weight, output):
    font = TTFont(ROBOTO / f"Roboto-{weight}.ttf", recalcTimestamp=False)
    family = f"Roboto{weight}"
    names = font["name"]
    names.names = [n for n in names.names if n.nameID != TYPOGRAPHIC_SUBFAMILY_ID]
    for record in names.names:
        if record.nameID in FAMILY_IDS:
            record.string = family
    font.save(output / f"Roboto-{weight}-Kavri.ttf")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    output = Path(sys.argv[1])
    output.mkdir(parents=True, exist_ok=True)
    for weight in WEIGHTS:
        renamed_roboto(weight, output)
    shutil.copyfile(AWESOME, output / AWESOME.name)


if __name__ == "__main__":
    main()
