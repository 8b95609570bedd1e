#!/usr/bin/env python3
"""Writes the program's line icons (our own drawings) as small SVG files, one per shape and
colour, into assets/icons/<shape>_<colour>.svg. Qt's image loader cannot recolour an SVG, so
each colour a screen uses is a file of its own."""
import pathlib

out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "icons"
out.mkdir(parents=True, exist_ok=True)

COLOURS = {"white": "#FFFFFF", "green": "#09C05C", "grey": "#999999", "dark": "#333333", "black": "#000000"}

# 24 x 24 drawings, stroked with the colour (round caps and joins, width 2 unless given).
SHAPES = {
    # a speech bubble with a tail
    "chat": '<path d="M4 5h16a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H10l-5 4v-4H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z"/>'
            '<path d="M8 10h8M8 13h5"/>',
    # an address book: a book with a person and index tabs
    "contacts": '<rect x="5" y="3" width="14" height="18" rx="2"/><circle cx="12" cy="10" r="2.5"/>'
                '<path d="M8 17c.8-2 2.2-3 4-3s3.2 1 4 3M3 7h3M3 12h3M3 17h3"/>',
    # a camera
    "camera": '<path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z"/>'
              '<circle cx="12" cy="13.5" r="3.5"/>',
    # a gear: a ring with eight teeth
    "gear": '<circle cx="12" cy="12" r="3"/>'
            '<path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1'
            'M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/><circle cx="12" cy="12" r="6.5"/>',
    # a person
    "user": '<circle cx="12" cy="8" r="4"/><path d="M4 21c1.2-4 4.2-6 8-6s6.8 2 8 6"/>',
    # an identity card
    "idcard": '<rect x="2.5" y="5" width="19" height="14" rx="2"/><circle cx="8.5" cy="11" r="2"/>'
              '<path d="M5.5 16c.6-1.4 1.6-2 3-2s2.4.6 3 2M14 10h5M14 13h4"/>',
    "minimize": '<path d="M5 12h14"/>',
    "maximize": '<rect x="5" y="5" width="14" height="14" rx="1"/>',
    # two overlapping squares
    "restore": '<rect x="4" y="8" width="12" height="12" rx="1"/><path d="M8 8V5a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1h-3"/>',
    "close": '<path d="M6 6l12 12M18 6L6 18"/>',
    "refresh": '<path d="M19 12a7 7 0 1 1-2.05-4.95"/><path d="M19 4v4h-4"/>',
    # an inbox tray
    "inbox": '<path d="M3 13l2.5-8h13L21 13v6a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1v-6z"/>'
             '<path d="M3 13h5l1.5 2.5h5L16 13h5"/>',
    # a magnifier
    "search": '<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/>',
    "plus": '<path d="M12 5v14M5 12h14"/>',
    # a person with a plus beside
    "useradd": '<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c.9-3.6 3.3-5.5 6.5-5.5s5.6 1.9 6.5 5.5M19 8v6M16 11h6"/>',
    # two people
    "group": '<circle cx="9" cy="8" r="3.2"/><path d="M3 20c.8-3.4 3-5.2 6-5.2s5.2 1.8 6 5.2"/>'
             '<path d="M15.5 4.9a3.2 3.2 0 0 1 0 6.2M17.5 14.9c1.8.6 3 2.3 3.5 5.1"/>',
    # a square code with its three corner marks
    "qrcode": '<rect x="3" y="3" width="7" height="7"/><rect x="14" y="3" width="7" height="7"/>'
              '<rect x="3" y="14" width="7" height="7"/><path d="M14 14h3v3M21 14v7h-4M14 18v3"/>',
    # a forward arrow head
    "forward": '<path d="M9 5l7 7-7 7"/>',
}

WANTED = {
    "chat": ["white", "green"],
    "contacts": ["white", "green"],
    "camera": ["white"],
    "gear": ["white", "green"],
    "user": ["green"],
    "idcard": ["green"],
    "minimize": ["dark"],
    "maximize": ["dark"],
    "restore": ["dark"],
    "close": ["dark"],
    "refresh": ["dark"],
    "search": ["grey", "green"],
    "inbox": ["black"],
    "plus": ["green"],
    "useradd": ["white"],
    "group": ["white", "green"],
    "qrcode": ["green"],
    "forward": ["grey"],
}

for shape, colours in WANTED.items():
    for colour in colours:
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
               f'fill="none" stroke="{COLOURS[colour]}" stroke-width="2" stroke-linecap="round" '
               f'stroke-linejoin="round">{SHAPES[shape]}</svg>\n')
        (out / f"{shape}_{colour}.svg").write_text(svg)
