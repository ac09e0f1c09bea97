"""Writes the level pictures, textures and masks into res/art: trees, bushes,
rocks, a cloud, a sign, a fence, flowers; the stone, brick and wood textures;
the masks. Level pictures are drawn at 48 pixels a world unit, so their pixel
size is their size in a level, and each stands on its bottom edge.
"""
import math, random
from svgfile import OUTL, svg, write, wrap
LEAF, LEAFD, LEAFL = '#3f9a34', '#2a6e24', '#6cc24a'
BARK, BARKD = '#7a4e2a', '#553418'

def blobs(spec, fill, stroke=True):
    s = f' stroke="{OUTL}" stroke-width="2.5"' if stroke else ''
    return ''.join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{fill}"{s}/>' for x, y, r in spec)

crown = [(60, 44, 32), (34, 66, 26), (86, 66, 26), (48, 92, 24), (76, 94, 24), (60, 70, 30)]
oak = (f'''  <path d="M52 170 C54 150 54 130 50 112 L58 104 L62 104 L70 112 C66 130 66 150 68 170 Z" fill="{BARK}" stroke="{OUTL}" stroke-width="2.5"/>
  <path d="M60 150 C61 136 60 124 58 114 M52 118 L42 104 M68 118 L80 102" fill="none" stroke="{BARKD}" stroke-width="3" stroke-linecap="round"/>
  {blobs(crown, LEAFD)}
  {blobs([(x, y, r - 3) for x, y, r in crown], LEAF, False)}
  {blobs([(52, 36, 12), (28, 58, 9), (78, 56, 10), (44, 82, 8)], LEAFL, False)}
  <g fill="{LEAFD}"><circle cx="70" cy="50" r="3"/><circle cx="40" cy="72" r="2.5"/><circle cx="86" cy="80" r="3"/><circle cx="60" cy="96" r="2.5"/></g>''')
write('oak', svg(120, 170, 'Level picture: a big leafy tree, 2.5 units wide and 3.5 high at 48 pixels a unit; its foot is the bottom edge.', oak))
write('tree', svg(72, 104, 'Level picture: a leafy tree, 1.5 units wide and 2.17 high; its foot is the bottom edge.',
                  f'  <g transform="translate(0 2) scale(0.6)">\n{oak}\n  </g>'))

pine_layers = ''.join(f'<path d="M45 {y} L{45 - w} {y + h} Q45 {y + h - 6} {45 + w} {y + h} Z" fill="{c}" stroke="{OUTL}" stroke-width="2.5" stroke-linejoin="round"/>'
                      for y, w, h, c in [(86, 42, 64, '#1f6a3a'), (52, 34, 58, '#247a42'), (22, 26, 50, '#2a8a4a'), (2, 17, 40, '#31985a')])
write('pine', svg(90, 180, 'Level picture: a fir tree, about 1.9 units wide and 3.75 high; its foot is the bottom edge.', f'''  <rect x="39" y="140" width="12" height="40" fill="{BARK}" stroke="{OUTL}" stroke-width="2.5"/>
  {pine_layers}
  <path d="M45 10 L36 34 M45 40 L30 70 M45 74 L24 108 M45 108 L18 144" fill="none" stroke="#56b070" stroke-width="2.5" stroke-linecap="round"/>'''))

bush = [(16, 30, 14), (34, 22, 17), (54, 20, 15), (68, 30, 11)]
bush_art = (f'''  {blobs(bush, LEAFD)}
  <rect x="4" y="30" width="72" height="14" rx="4" fill="{LEAFD}" stroke="{OUTL}" stroke-width="2.5"/>
  {blobs([(x, y, r - 3) for x, y, r in bush], LEAF, False)}
  <rect x="7" y="30" width="66" height="11" rx="3" fill="{LEAF}"/>
  {blobs([(28, 16, 6), (50, 14, 5), (14, 26, 4)], LEAFL, False)}
  <g fill="#e8403a" stroke="{OUTL}" stroke-width="1"><circle cx="22" cy="34" r="2.6"/><circle cx="45" cy="28" r="2.6"/><circle cx="60" cy="36" r="2.6"/></g>''')
write('bush', svg(64, 36, 'Level picture: a bush, 1.33 units wide and 0.75 high, sitting on its bottom edge.',
                  f'  <g transform="translate(0 0.8) scale(0.8)">\n{bush_art}\n  </g>'))

write('rock', svg(72, 46, 'Level picture: a boulder, 1.5 units wide, sitting on its bottom edge.', f'''  <path d="M3 45 C2 34 8 20 20 12 C30 4 46 3 56 10 C66 17 70 30 70 45 Z" fill="#8b8d92" stroke="{OUTL}" stroke-width="2.5" stroke-linejoin="round"/>
  <path d="M14 22 C22 12 36 8 48 10" fill="none" stroke="#bfc2c8" stroke-width="4" stroke-linecap="round"/>
  <path d="M40 45 C42 36 50 30 60 28 M22 45 C24 40 28 37 34 36" fill="none" stroke="#5e6066" stroke-width="2.5" stroke-linecap="round"/>
  <path d="M6 44 L68 44" stroke="#5e6066" stroke-width="3"/>'''))

def fl(x, y, c):
    return (f'<path d="M{x} {y + 2} L{x} 26" stroke="#2f7a24" stroke-width="2"/>'
            + ''.join(f'<circle cx="{x + 3.2*math.cos(a):.1f}" cy="{y + 3.2*math.sin(a):.1f}" r="2.6" fill="{c}" stroke="{OUTL}" stroke-width="0.8"/>'
                      for a in [k * 2 * math.pi / 5 for k in range(5)])
            + f'<circle cx="{x}" cy="{y}" r="1.8" fill="#ffcc22"/>')
write('flowers', svg(64, 26, 'Level picture: a patch of small flowers, 1.3 units wide, standing on its bottom edge.', f'''  <path d="M2 26 C6 16 12 18 16 26 M20 26 C26 14 32 16 36 26 M40 26 C46 15 52 17 58 26" fill="{LEAF}" stroke="{OUTL}" stroke-width="1.5"/>
  {fl(10, 9, "#ff7ab0")}{fl(27, 6, "#ffffff")}{fl(41, 11, "#ffd23a")}{fl(54, 7, "#b48cff")}'''))

cloud = [(40, 46, 20), (66, 34, 26), (96, 30, 23), (120, 44, 20), (80, 48, 22), (138, 54, 12), (24, 56, 12)]
cloud_shapes = (''.join(f'<circle cx="{x}" cy="{y}" r="{r}"/>' for x, y, r in cloud)
                + '<rect x="20" y="48" width="128" height="22" rx="11"/>')
write('cloud', svg(160, 72, 'Level picture: a cloud, 3.3 units wide; meant for the sky (clipping S).', f'''  <g fill="{OUTL}" stroke="{OUTL}" stroke-width="5">{cloud_shapes}</g>
  <g fill="#d4e2f0">{cloud_shapes}</g>
  <g fill="#ffffff" transform="translate(0 -4)">{''.join(f'<circle cx="{x}" cy="{y}" r="{r - 3}"/>' for x, y, r in cloud)}<rect x="26" y="50" width="116" height="14" rx="7"/></g>'''))

sign_art = f'''  <rect x="28" y="30" width="9" height="50" fill="{BARK}" stroke="{OUTL}" stroke-width="2.5"/>
  <path d="M3 6 L46 6 L61 21 L46 36 L3 36 Z" fill="#c8904c" stroke="{OUTL}" stroke-width="2.5" stroke-linejoin="round"/>
  <path d="M6 16 L48 16 M6 26 L50 26" stroke="#a06c34" stroke-width="1.5"/>
  <path d="M12 21 L38 21 M30 13 L39 21 L30 29" fill="none" stroke="#fff4dc" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="8" cy="11" r="1.6" fill="{BARKD}"/><circle cx="8" cy="31" r="1.6" fill="{BARKD}"/>'''
# The bike sets off facing left, so the plain sign points that way.
write('sign', svg(64, 80, 'Level picture: a wooden sign with an arrow pointing left, 1.33 units wide; its post stands on the bottom edge.',
                  f'  <g transform="translate(65 0) scale(-1 1)">\n{sign_art}\n  </g>'))
write('signr', svg(64, 80, 'Level picture: a wooden sign with an arrow pointing right, 1.33 units wide; its post stands on the bottom edge.', sign_art))

write('fence', svg(96, 40, 'Level picture: a piece of wooden fence, 2 units wide; pieces side by side join up.', f'''  <g fill="#c8904c" stroke="{OUTL}" stroke-width="2">
    <rect x="0" y="10" width="96" height="7"/><rect x="0" y="26" width="96" height="7"/>
    <path d="M8 40 L8 6 L13 1 L18 6 L18 40 Z"/><path d="M40 40 L40 6 L45 1 L50 6 L50 40 Z"/><path d="M72 40 L72 6 L77 1 L82 6 L82 40 Z"/>
  </g>'''))

# --- textures for masks -----------------------------------------------
# stone: offset blocks, joints on the grid so the tile repeats
blocks = []
for row, (y, hgt, xs) in enumerate([(0, 22, [0, 26, 46]), (22, 20, [12, 36, 54]), (42, 22, [4, 24, 44])]):
    for i, x in enumerate(xs):
        w = (xs[i + 1] if i + 1 < len(xs) else xs[0] + 64) - x
        shade = ['#8e8c86', '#9a9890', '#84827c'][(row + i) % 3]
        for dx in (-64, 0):
            blocks.append(f'<rect x="{x + dx + 1.5}" y="{y + 1.5}" width="{w - 3}" height="{hgt - 3}" rx="3" fill="{shade}"/>'
                          f'<path d="M{x + dx + 3} {y + hgt - 3} L{x + dx + w - 3} {y + hgt - 3}" stroke="#6a6862" stroke-width="2"/>'
                          f'<path d="M{x + dx + 3} {y + 3} L{x + dx + w - 4} {y + 3}" stroke="#b4b2aa" stroke-width="1.5"/>')
write('stone', svg(64, 64, 'Level texture: stone blocks with mortar joints, for masks; tiles seamlessly.',
                   f'  <rect width="64" height="64" fill="#55534e"/>\n  {"".join(blocks)}'))
bricks = []
for r in range(4):
    off = 0 if r % 2 == 0 else 16
    for c in range(-1, 2):
        x = c * 32 + off
        shade = ['#b0482e', '#a23f28', '#bb5234', '#9c3a24'][(r + c) % 4]
        bricks.append(f'<rect x="{x + 1}" y="{r*16 + 1}" width="30" height="14" fill="{shade}"/>'
                      f'<path d="M{x + 2} {r*16 + 2.5} L{x + 30} {r*16 + 2.5}" stroke="#d27458" stroke-width="1.5"/>'
                      f'<path d="M{x + 2} {r*16 + 14} L{x + 30} {r*16 + 14}" stroke="#7c2c1a" stroke-width="1.5"/>')
write('brick', svg(64, 64, 'Level texture: red bricks in stretcher bond, for masks; tiles seamlessly.',
                   f'  <rect width="64" height="64" fill="#d8cbb4"/>\n  {"".join(bricks)}'))
rnd = random.Random(3)
planks = []
for i in range(4):
    planks.append(f'<rect x="0" y="{i*16}" width="64" height="16" fill="{["#a8743e", "#9c6a36", "#b07c44", "#966432"][i]}"/>'
                  f'<path d="M0 {i*16 + 0.75} H64" stroke="#5a3a1c" stroke-width="1.5"/>')
    for k in range(3):
        x, y, l = rnd.uniform(0, 64), i * 16 + rnd.uniform(4, 12), rnd.uniform(10, 26)
        planks.append(wrap(64, 64, x, y, l, lambda X, Y: f'<path d="M{X:.1f} {Y:.1f} h{l:.1f}" stroke="#7c5028" stroke-width="1"/>'))
write('wood', svg(64, 64, 'Level texture: horizontal wooden planks, for masks; tiles seamlessly.', '  ' + ''.join(planks)))

# --- masks: only their shape matters ------------------------------------
write('maskbig', svg(96, 96, 'Level mask: a rounded block, 2 units square; only its shape matters.',
                     '  <rect x="0" y="0" width="96" height="96" rx="14" fill="#ffffff"/>'))
write('masksmall', svg(48, 48, 'Level mask: a rounded block, 1 unit square; only its shape matters.',
                       '  <rect x="0" y="0" width="48" height="48" rx="8" fill="#ffffff"/>'))
write('maskhor', svg(192, 48, 'Level mask: a beam, 4 units by 1; only its shape matters.',
                     '  <rect x="0" y="0" width="192" height="48" rx="6" fill="#ffffff"/>'))
write('maskcirc', svg(96, 96, 'Level mask: a disc, 2 units across; only its shape matters.',
                      '  <circle cx="48" cy="48" r="48" fill="#ffffff"/>'))
