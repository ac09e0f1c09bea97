"""Writes the two bike and rider part sets, q1*.svg and q2*.svg, into res/art.

The SVG files are the sources the build renders; this script is how they were
made and the easy way to change them together: both sets share the drawings
and differ only in the colour table below. Run it from anywhere with python3;
ART=folder writes elsewhere. See res/art/README.md for what each part must
look like and where it is stretched.
"""
import math
from svgfile import OUT, OUTL, svg
M_BIKE = 'matrix(78.02827 55.69739 55.65798 -78.08352 56.1372 69.2770)'
SETS = {
 'q1': dict(name='red', PRI='#d83a2c', PRID='#9a2219', PRIL='#f47a5a', SEC='#f4f2ea', SECD='#c9c5b8',
            PANTS='#2c3a5c', PANTSD='#1d2740', PANTSL='#45578a', BOOT='#eceae4', BOOTD='#a9a69c'),
 'q2': dict(name='blue', PRI='#2f7fde', PRID='#1c4e96', PRIL='#79b6ff', SEC='#ffd23c', SECD='#c99a18',
            PANTS='#39403f', PANTSD='#232827', PANTSL='#5a6462', BOOT='#e6ecf4', BOOTD='#8fa2b8'),
}

def bike(c):
    # Everything inside the group is in bike units, y up, the front to the
    # left: the matrix lays them on the frame picture's tilted quad.
    return svg(164, 130, 'Bike frame, drawn in bike units (y up, front to the left): the group transform maps '
               'them onto the picture the game tilts over the frame; wheels at (-0.85,-0.6) and (0.85,-0.6).', f'''  <g transform="{M_BIKE}" stroke="{OUTL}" stroke-width="0.026" stroke-linejoin="round" stroke-linecap="round">
    <!-- rear shock -->
    <path d="M0.30 0.14 L0.44 -0.40" stroke-width="0.09"/>
    <path d="M0.30 0.14 L0.44 -0.40" stroke="#e8c030" stroke-width="0.05" stroke-dasharray="0.025 0.018"/>
    <!-- frame tubes -->
    <path d="M-0.40 0.40 L-0.12 -0.40 L0.19 -0.42 L0.36 0.22 Z M-0.40 0.40 L0.36 0.22" fill="none" stroke-width="0.075"/>
    <path d="M-0.40 0.40 L-0.12 -0.40 L0.19 -0.42 L0.36 0.22 Z M-0.40 0.40 L0.36 0.22" fill="none" stroke="#6b7480" stroke-width="0.035"/>
    <!-- engine -->
    <path d="M-0.20 -0.10 L0.14 -0.06 L0.22 -0.30 L0.16 -0.50 L-0.14 -0.52 L-0.26 -0.34 Z" fill="#3a3f48"/>
    <path d="M-0.16 -0.14 L0.10 -0.11 M-0.17 -0.20 L0.12 -0.17 M-0.19 -0.26 L0.14 -0.23" stroke="#6b7480" stroke-width="0.02"/>
    <circle cx="0.00" cy="-0.38" r="0.085" fill="#8f99a5"/>
    <circle cx="0.00" cy="-0.38" r="0.03" fill="#3a3f48" stroke="none"/>
    <!-- exhaust and silencer -->
    <path d="M-0.22 -0.18 C-0.34 -0.30 -0.20 -0.46 0.05 -0.20 L0.50 0.02" fill="none" stroke-width="0.075"/>
    <path d="M-0.22 -0.18 C-0.34 -0.30 -0.20 -0.46 0.05 -0.20 L0.50 0.02" fill="none" stroke="#a8b0ba" stroke-width="0.035"/>
    <path d="M0.42 0.04 L0.98 0.20 L1.02 0.10 L0.48 -0.08 Z" fill="#7a838e"/>
    <path d="M0.50 0.01 L0.96 0.14" stroke="#c4cbd3" stroke-width="0.022"/>
    <!-- side panel and rear fender -->
    <path d="M0.20 0.30 L1.14 0.36 L1.10 0.28 L0.72 0.10 L0.34 0.02 Z" fill="{c['PRI']}"/>
    <path d="M0.40 0.26 L0.64 0.27 L0.60 0.08 L0.40 0.05 Z" fill="{c['SEC']}" stroke-width="0.018"/>
    <!-- seat -->
    <path d="M-0.06 0.36 C0.10 0.40 0.60 0.40 0.92 0.38 L0.90 0.31 L0.00 0.28 Z" fill="#24262c"/>
    <!-- tank and radiator shroud -->
    <path d="M-0.42 0.46 C-0.26 0.50 -0.06 0.42 0.04 0.34 L0.00 0.22 L-0.10 -0.06 L-0.30 0.02 Z" fill="{c['PRI']}"/>
    <path d="M-0.34 0.40 C-0.22 0.42 -0.08 0.37 -0.02 0.31" fill="none" stroke="{c['PRIL']}" stroke-width="0.03"/>
    <path d="M-0.25 0.16 L-0.10 0.10 L-0.13 0.02 L-0.26 0.07 Z" fill="{c['SEC']}" stroke-width="0.015"/>
    <!-- number plate -->
    <path d="M-0.44 0.44 C-0.56 0.40 -0.66 0.24 -0.66 0.08 L-0.52 0.10 C-0.50 0.22 -0.44 0.32 -0.38 0.36 Z" fill="{c['SEC']}"/>
    <!-- handlebar, clamp and footpeg -->
    <path d="M-0.39 0.42 L-0.36 0.50" stroke-width="0.05"/>
    <path d="M-0.30 0.50 L-0.45 0.41" stroke-width="0.05"/>
    <path d="M-0.30 0.50 L-0.45 0.41" stroke="#8f99a5" stroke-width="0.02"/>
    <path d="M0.04 -0.47 L0.17 -0.47" stroke-width="0.05"/>
  </g>''')

def wheel(c):
    spokes = ' '.join(f'M{38 + 8*math.cos(a):.2f} {38 + 8*math.sin(a):.2f} L{38 + 27*math.cos(a + 0.35):.2f} {38 + 27*math.sin(a + 0.35):.2f}'
                      for a in [i * math.pi / 6 for i in range(12)])
    knobs = ' '.join(f'M{38 + 33.5*math.cos(a):.2f} {38 + 33.5*math.sin(a):.2f} L{38 + 37.2*math.cos(a):.2f} {38 + 37.2*math.sin(a):.2f}'
                     for a in [i * math.pi / 12 for i in range(24)])
    return svg(76, 76, 'Wheel: knobbly tyre, rim, spokes and a coloured hub; the marks make its turning visible.', f'''  <circle cx="38" cy="38" r="33.5" fill="none" stroke="{OUTL}" stroke-width="7"/>
  <path d="{knobs}" stroke="{OUTL}" stroke-width="4.2"/>
  <circle cx="38" cy="38" r="33" fill="none" stroke="#3a3d45" stroke-width="3.4"/>
  <circle cx="38" cy="38" r="28" fill="none" stroke="#b9c0c8" stroke-width="3.2"/>
  <circle cx="38" cy="38" r="28" fill="none" stroke="{OUTL}" stroke-width="0.8"/>
  <path d="{spokes}" stroke="#9aa2ab" stroke-width="1.3"/>
  <circle cx="38" cy="38" r="15" fill="none" stroke="#5d6570" stroke-width="3" stroke-dasharray="5 3.2"/>
  <circle cx="38" cy="38" r="8.5" fill="{c['PRI']}" stroke="{OUTL}" stroke-width="1.6"/>
  <circle cx="38" cy="38" r="3" fill="#d6dbe0" stroke="{OUTL}" stroke-width="1"/>''')

def susp1(c):
    # Right end at the top of the fork, left end just past the axle.
    return svg(112, 14, 'Front fork: the right end is the handlebar clamp, the left end reaches just past the front axle.', f'''  <rect x="1" y="3" width="68" height="8" rx="3" fill="#c9cfd6" stroke="{OUTL}" stroke-width="1.6"/>
  <rect x="60" y="1" width="51" height="12" rx="3" fill="#3a3f48" stroke="{OUTL}" stroke-width="1.6"/>
  <path d="M64 4 H106" stroke="#6b7480" stroke-width="1.6"/>
  <circle cx="6" cy="7" r="4" fill="#8f99a5" stroke="{OUTL}" stroke-width="1.4"/>''')

def susp2(c):
    # Left end on the pivot, right end just past the rear axle.
    return svg(76, 14, 'Rear swingarm: the left end is the pivot, the right end reaches just past the rear axle.', f'''  <path d="M3 4 L66 3 Q74 3 74 7 Q74 11 66 11 L3 10 Q1 7 3 4 Z" fill="#8a939e" stroke="{OUTL}" stroke-width="1.6"/>
  <path d="M8 5.6 L62 5" stroke="#c4cbd3" stroke-width="1.4"/>
  <circle cx="6" cy="7" r="3.6" fill="#3a3f48" stroke="{OUTL}" stroke-width="1.3"/>
  <circle cx="66" cy="7" r="3.2" fill="#d6dbe0" stroke="{OUTL}" stroke-width="1.3"/>''')

def head(c):
    return svg(48, 48, 'Helmet facing left: peak, goggles and chin guard in front; the neck meets it at the bottom right.', f'''  <path d="M9 20 C9 9 18 3 28 3 C39 3 46 11 46 23 C46 34 40 43 30 44 L20 44 C14 44 10 41 8 37 Z" fill="{c['PRI']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M26 4.5 C36 5 44 12 45 24 L39 24 C38 15 33 9 25 8 Z" fill="{c['SEC']}"/>
  <path d="M30 40 C38 38 43 32 44.5 26" fill="none" stroke="{c['PRID']}" stroke-width="3" stroke-linecap="round"/>
  <path d="M2 12 C8 6 20 6 29 10 L27 15 C19 13 10 13 3 15.5 Z" fill="{c['PRID']}" stroke="{OUTL}" stroke-width="1.8" stroke-linejoin="round"/>
  <path d="M24 20 L45 21.5" stroke="{OUTL}" stroke-width="4"/>
  <path d="M6 17.5 C12 16 20 16 26 18 L25.5 27 C19 26 12 26 6.5 27.5 Z" fill="#222834" stroke="{OUTL}" stroke-width="1.8" stroke-linejoin="round"/>
  <path d="M9 20 L15 19.5" stroke="#8fc4ff" stroke-width="2" stroke-linecap="round"/>
  <path d="M8 30 C12 29 18 30 21 33 L20 42 C14 42 7 39 3 35 L4 31 Z" fill="{c['PRI']}" stroke="{OUTL}" stroke-width="1.8" stroke-linejoin="round"/>
  <path d="M6 34 L16 36" stroke="{c['SEC']}" stroke-width="2.4" stroke-linecap="round"/>''')

def body(c):
    # Lying on its side: hips on the left, shoulders on the right, chest up.
    return svg(68, 40, 'Torso in its jersey, lying on its side: hips at the left, shoulders and neck at the right, chest up, back down.', f'''  <path d="M5 12 C12 8 26 9 40 7 C52 5 61 8 65 14 C67 19 66 26 62 30 C56 35 46 35 36 34 C24 33 12 33 6 30 C2 26 2 16 5 12 Z" fill="{c['PRI']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M9 11.5 C22 10.5 36 10 50 8" fill="none" stroke="{c['PRIL']}" stroke-width="2.6" stroke-linecap="round"/>
  <path d="M8 28 C22 30.5 40 32 60 29" fill="none" stroke="{c['PRID']}" stroke-width="3.2" stroke-linecap="round"/>
  <path d="M28 9.6 L36 8.8 C37 16 37 26 36 33.8 L28 33.2 C29 26 29 16 28 9.6 Z" fill="{c['SEC']}"/>
  <path d="M5 12 C3 18 3 25 6 30" fill="none" stroke="#26262e" stroke-width="5" stroke-linecap="round"/>
  <path d="M61 12 C64 17 64 25 61 30" fill="none" stroke="{c['PRID']}" stroke-width="2.4" stroke-linecap="round"/>''')

def thigh(c):
    return svg(64, 28, 'Thigh: the knee at the left, the hip and seat at the right, the top of the leg up.', f'''  <path d="M4 8 C10 5 30 4 48 4 C58 4 62 9 62 14 C62 20 57 24 48 24 C32 24 12 22 5 20 C1 18 1 10 4 8 Z" fill="{c['PANTS']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M8 8 C22 6.5 38 6.5 52 7" fill="none" stroke="{c['PANTSL']}" stroke-width="2.4" stroke-linecap="round"/>
  <path d="M8 19.5 C24 21 40 21 54 20" fill="none" stroke="{c['PANTSD']}" stroke-width="2.4" stroke-linecap="round"/>
  <path d="M24 5 L24 23" stroke="{c['PRI']}" stroke-width="3"/>
  <circle cx="6" cy="14" r="5" fill="{c['PANTSD']}" stroke="{OUTL}" stroke-width="1.6"/>''')

def leg(c):
    # Knee at the right, foot at the left edge with the toes pointing up.
    return svg(56, 40, 'Shin and boot: the knee at the right; the sole on the left edge, toes pointing up (forwards on the bike).', f'''  <path d="M20 14 C30 13 44 13 50 14 C55 15 55 26 50 27 C44 28 30 27 20 26 Z" fill="{c['PANTS']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M24 15.5 L48 15.5" stroke="{c['PANTSL']}" stroke-width="2" stroke-linecap="round"/>
  <path d="M1.5 4 C1.5 2 6 1.5 9 3 C13 6 16 9 22 11 L24 28 C14 30 6 32 2 32 Z" fill="{c['BOOT']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M1.5 4 L1.5 33" stroke="{OUTL}" stroke-width="3.5"/>
  <path d="M10 10 L11 30 M16 12 L17 29" stroke="{c['BOOTD']}" stroke-width="1.8"/>
  <path d="M22 11 L24 28" stroke="{c['PRI']}" stroke-width="3"/>''')

def up_arm(c):
    return svg(50, 22, 'Upper arm: the elbow at the left, the shoulder at the right.', f'''  <path d="M4 6 C14 4 34 3 42 3 C48 3 49 8 49 11 C49 15 47 19 42 19 C34 19 14 18 4 16 C1 15 1 7 4 6 Z" fill="{c['PRI']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M7 7 C18 6 32 5.5 42 6" fill="none" stroke="{c['PRIL']}" stroke-width="2" stroke-linecap="round"/>
  <path d="M7 15 C18 16 32 16.5 42 16" fill="none" stroke="{c['PRID']}" stroke-width="2" stroke-linecap="round"/>''')

def forarm(c):
    return svg(50, 16, 'Forearm and glove: the hand at the left, the elbow at the right.', f'''  <path d="M14 4 C24 3 38 3 44 3.5 C48 4 49 6 49 8 C49 10.5 47 12.5 44 12.5 C38 13 24 13 14 12 Z" fill="{c['PRI']}" stroke="{OUTL}" stroke-width="2"/>
  <path d="M18 5.5 L44 5.5" stroke="{c['PRIL']}" stroke-width="1.6" stroke-linecap="round"/>
  <path d="M3 4 C6 1.5 12 2 16 3 L16 13 C12 14 6 14 3 12 C1 10 1 6 3 4 Z" fill="#26262e" stroke="{OUTL}" stroke-width="1.8"/>
  <path d="M13 3.5 L13 12.5" stroke="{c['SEC']}" stroke-width="2"/>''')

for prefix, c in SETS.items():
    for part, fn in [('bike', bike), ('wheel', wheel), ('susp1', susp1), ('susp2', susp2), ('head', head), ('body', body),
                     ('thigh', thigh), ('leg', leg), ('up_arm', up_arm), ('forarm', forarm)]:
        open(f'{OUT}/{prefix}{part}.svg', 'w').write(fn(c))
