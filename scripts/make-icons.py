#!/usr/bin/env python3
"""Writes the program's line icons (our own drawings) as small SVG files, one per shape and
colour, into assets/icons/<shape>_<colour>.svg. Qt's image loader cannot recolour an SVG, so
each colour a screen uses is a file of its own."""
import pathlib

out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "icons"
out.mkdir(parents=True, exist_ok=True)

COLOURS = {"white": "#FFFFFF", "green": "#09C05C", "grey": "#999999", "dark": "#333333", "black": "#000000",
           "blue": "#2D7FF9", "orange": "#FF9800", "red": "#E53935"}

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
    # a right-angle arrow pointing right (a row that opens something)
    "arrow": '<path d="M9 5l7 7-7 7"/>',
    # a bell (notification)
    "bell": '<path d="M6 17V11a6 6 0 0 1 12 0v6l2 2H4z"/><path d="M10 21h4"/>',
    # a loudspeaker (bulletin)
    "speaker": '<path d="M3 10v4h4l6 5V5L7 10z"/><path d="M16.5 8.5a5 5 0 0 1 0 7M19 6a8.5 8.5 0 0 1 0 12"/>',
    # an open eye (the password is hidden; click to show it)
    "eye": '<path d="M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7S4.5 16.5 2 12z"/><circle cx="12" cy="12" r="3"/>',
    # a crossed-out eye (the password is shown)
    "eyeoff": '<path d="M2 12c2.5-4.5 6-7 10-7s7.5 2.5 10 7c-2.5 4.5-6 7-10 7S4.5 16.5 2 12z"/><circle cx="12" cy="12" r="3"/>'
              '<path d="M4 4l16 16"/>',
    # a heart; filled in its own colour ({fill})
    "heart": '<path fill="{fill}" d="M12 20s-7.5-4.6-7.5-10A4.3 4.3 0 0 1 12 7.4 4.3 4.3 0 0 1 19.5 10c0 5.4-7.5 10-7.5 10z"/>',
    # a round speech bubble with three dots
    "comment": '<path d="M12 4c4.7 0 8.5 3.1 8.5 7s-3.8 7-8.5 7c-1 0-2-.1-2.9-.4L5 19.5l1.2-3.6C4.6 14.6 3.5 12.9 3.5 11c0-3.9 3.8-7 8.5-7z"/>'
               '<path d="M8.5 11h.01M12 11h.01M15.5 11h.01"/>',
    # a waste bin
    "delete": '<path d="M4 7h16M9 7V4.5h6V7M6.5 7l1 13h9l1-13M10 11v5M14 11v5"/>',
    "plus": '<path d="M12 5v14M5 12h14"/>',
    # a minus sign
    "minus": '<path d="M5 12h14"/>',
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
    # a telephone handset (voice call)
    "phone": '<path d="M5 3.5h3l2 5-2.5 1.5a11 11 0 0 0 6 6l1.5-2.5 5 2v3a2 2 0 0 1-2 2A16.5 16.5 0 0 1 3 5.5a2 2 0 0 1 2-2z"/>',
    # a handset laid down (hang up)
    "hangup": '<path d="M2.5 14c5.2-5 13.8-5 19 0l-2.6 2.8-3.7-1.6V12.6a10.5 10.5 0 0 0-6.4 0v2.6l-3.7 1.6z"/>',
    # a film camera (video call)
    "video": '<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="M15.5 10.5l6-3.5v10l-6-3.5z"/>',
    # the same, crossed out (camera off)
    "videooff": '<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="M15.5 10.5l6-3.5v10l-6-3.5zM3 3l18 18"/>',
    # a microphone
    "mic": '<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M9 21h6"/>',
    # a microphone crossed out (muted)
    "micoff": '<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21M9 21h6M4 4l16 16"/>',
    # four corners pointing out (full screen)
    "fullscreen": '<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/>',
    # four corners pointing in (into the small bar)
    "shrink": '<path d="M9 4v5H4M20 9h-5V4M15 20v-5h5M4 15h5v5"/>',
    # a mobile phone with its speaker slot and button (the mobile number field)
    "mobile": '<rect x="6.5" y="2.5" width="11" height="19" rx="2"/><path d="M10.5 5.5h3M12 18h.01"/>',
    # a padlock (the password field)
    "lock": '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3M12 14.5v2.5"/>',
    # an envelope (the verification code field)
    "mail": '<rect x="3" y="5.5" width="18" height="13" rx="2"/><path d="M3.5 6.5l8.5 6.5 8.5-6.5"/>',
    # the picture viewer's arrows, drawn bolder in a round backdrop of their own
    "prev": '<path stroke-width="2.6" d="M14.5 5.5L8 12l6.5 6.5"/>',
    "next": '<path stroke-width="2.6" d="M9.5 5.5L16 12l-6.5 6.5"/>',
}

WANTED = {
    "chat": ["white", "green"],
    "contacts": ["white", "green"],
    "camera": ["white", "green"],
    "gear": ["white", "green"],
    "user": ["green", "white"],
    "idcard": ["green"],
    "minimize": ["dark"],
    "maximize": ["dark"],
    "restore": ["dark"],
    "close": ["dark", "green"],
    "refresh": ["dark"],
    "search": ["grey", "green"],
    "inbox": ["black"],
    "arrow": ["green", "black"],
    "bell": ["blue"],
    "eye": ["dark"],
    "eyeoff": ["dark"],
    "heart": ["black", "red"],
    "comment": ["black"],
    "delete": ["black"],
    "plus": ["green"],
    "minus": ["green"],
    "useradd": ["white"],
    "group": ["white", "green"],
    "qrcode": ["green"],
    "forward": ["grey"],
    "phone": ["grey", "white", "dark", "green"],
    "hangup": ["white"],
    "video": ["grey", "white", "dark"],
    "videooff": ["white", "dark"],
    "mic": ["white"],
    "micoff": ["white", "dark"],
    "fullscreen": ["white"],
    "shrink": ["white"],
    "speaker": ["orange", "white"],
    "mobile": ["green"],
    "lock": ["green"],
    "mail": ["green"],
    "prev": ["white"],
    "next": ["white"],
}

for shape, colours in WANTED.items():
    for colour in colours:
        # Only the red heart is filled; the black one is an outline.
        drawing = SHAPES[shape].replace("{fill}", COLOURS[colour] if colour == "red" else "none")
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
               f'fill="none" stroke="{COLOURS[colour]}" stroke-width="2" stroke-linecap="round" '
               f'stroke-linejoin="round">{drawing}</svg>\n')
        (out / f"{shape}_{colour}.svg").write_text(svg)
