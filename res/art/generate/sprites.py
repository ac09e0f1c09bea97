"""Writes the animated sprites (qfood1-3, qexit, qkiller), the grass edge
pieces (qup_N, qdown_N), and the tiling textures ground, sky and qgrass into
res/art. Sprites hold their frames side by side; every texture repeats its
content across the edges so it tiles without seams. Deterministic: the
pseudo-random scatter uses fixed seeds.
"""
import math, random
from svgfile import OUTL, svg, write, wrap
F = 64      # sprite frame size
N = 30      # frames: one second at 30 frames a second

def frames(draw):
    return '\n'.join(f'  <g transform="translate({F*i} 0)">\n{draw(i / N)}\n  </g>' for i in range(N))

# --- apples -----------------------------------------------------------
def apple(skin, dark, light, leaf):
    def draw(t):
        sway = 8 * math.sin(2 * math.pi * t)
        glint = 0.55 + 0.45 * math.sin(2 * math.pi * t)
        return f'''    <path d="M32 17 C40 11 54 14 55 30 C56 46 44 58 33 56 C32 55.5 32 55.5 31 56 C20 58 8 46 9 30 C10 14 24 11 32 17 Z" fill="{skin}" stroke="{OUTL}" stroke-width="2.2"/>
    <path d="M48 26 C51 36 48 46 40 52" fill="none" stroke="{dark}" stroke-width="4" stroke-linecap="round"/>
    <ellipse cx="21" cy="27" rx="4.5" ry="7" fill="{light}" fill-opacity="{glint:.3f}" transform="rotate(20 21 27)"/>
    <path d="M32 18 C32 12 34 8 37 5" fill="none" stroke="#5a3a1c" stroke-width="3" stroke-linecap="round"/>
    <g transform="rotate({sway:.2f} 35 9)"><path d="M35 9 C40 2 49 2 53 5 C49 11 41 12 35 9 Z" fill="{leaf}" stroke="{OUTL}" stroke-width="1.6"/>
    <path d="M37 8.5 C42 6 47 5.5 51 5.5" fill="none" stroke="#2a5a1c" stroke-width="1"/></g>'''
    return draw
for name, colours, what in [('qfood1', ('#d8262a', '#9c1418', '#ffd0c8', '#4ea83a'), 'a red apple'),
                            ('qfood2', ('#8ccc3a', '#5a9424', '#f0ffd0', '#3c8a2c'), 'a green apple'),
                            ('qfood3', ('#f0b828', '#b07c10', '#fff4c0', '#4ea83a'), 'a golden apple')]:
    write(name, svg(F * N, F, f'Apple sprite: {what}, {N} square frames side by side (one second): the leaf sways and the shine breathes.',
                    frames(apple(*colours))))

# --- exit flower ------------------------------------------------------
def flower(t):
    rot = 72 * t
    petals = ''.join(f'<ellipse cx="32" cy="15" rx="8.5" ry="12" transform="rotate({rot + 72*k:.2f} 32 29)"/>' for k in range(5))
    inner = ''.join(f'<ellipse cx="32" cy="20" rx="4" ry="6.5" transform="rotate({rot + 36 + 72*k:.2f} 32 29)"/>' for k in range(5))
    pulse = 7.5 + 0.8 * math.sin(2 * math.pi * t)
    return f'''    <path d="M32 36 C31 46 33 54 32 63" fill="none" stroke="#2f7a24" stroke-width="4" stroke-linecap="round"/>
    <path d="M32 52 C38 44 48 44 52 47 C46 54 38 55 32 52 Z" fill="#4ea83a" stroke="{OUTL}" stroke-width="1.5"/>
    <g fill="#ffffff" stroke="{OUTL}" stroke-width="1.8">{petals}</g>
    <g fill="#ffb6d2">{inner}</g>
    <circle cx="32" cy="29" r="{pulse:.2f}" fill="#ffcc22" stroke="{OUTL}" stroke-width="1.8"/>
    <circle cx="29.5" cy="26.5" r="2.4" fill="#fff2a0"/>'''
write('qexit', svg(F * N, F, f'The exit flower: {N} square frames side by side (one second), the petals turning slowly.', frames(flower)))

# --- killer -----------------------------------------------------------
def killer(t):
    rot = 45 * t
    pts = []
    for k in range(16):
        a = math.radians(rot + 22.5 * k)
        r = 29 if k % 2 == 0 else 17
        pts.append(f'{32 + r*math.sin(a):.2f} {32 - r*math.cos(a):.2f}')
    glow = 0.5 + 0.5 * math.sin(2 * math.pi * t)
    eye = 4.2 + 0.8 * glow
    return f'''    <path d="M{' L'.join(pts)} Z" fill="#3a1214" stroke="{OUTL}" stroke-width="2" stroke-linejoin="round"/>
    <circle cx="32" cy="32" r="17" fill="#7a1a1c" stroke="{OUTL}" stroke-width="2"/>
    <circle cx="32" cy="32" r="12" fill="#b8261e"/>
    <path d="M21 27 L29 30 M43 27 L35 30" stroke="{OUTL}" stroke-width="3" stroke-linecap="round"/>
    <circle cx="26" cy="34" r="{eye:.2f}" fill="#ffd23a"/><circle cx="38" cy="34" r="{eye:.2f}" fill="#ffd23a"/>
    <circle cx="26" cy="34" r="1.8" fill="{OUTL}"/><circle cx="38" cy="34" r="1.8" fill="{OUTL}"/>
    <path d="M25 42 L28 39.5 L31 42 L34 39.5 L37 42 L40 39.5" fill="none" stroke="#ffe9d0" stroke-width="1.8"/>'''
write('qkiller', svg(F * N, F, f'A killer: {N} square frames side by side (one second), a spiked ball turning with glowing eyes.', frames(killer)))

# --- grass ------------------------------------------------------------
GW = 24
TURF_HI = '#8fd24a'
SOIL = '#6f4a2c'
def piece(rise):
    h = abs(rise) + 40
    yl = h - 20 if rise >= 0 else 20      # the edge line at the left and right ends
    yr = yl - rise
    # a fringe parallel to the line 17..20 px down, earth below it to the bottom
    tufts = ''.join(f' L{x:.1f} {yl + (yr - yl) * x / GW + 16 + (3 if (x // 3) % 2 else 0):.1f}' for x in range(0, GW + 1, 3))
    return svg(GW, h, f'Grass edge piece: the edge line climbs {rise} px over the width (20 px above the bottom at its low end); '
               'the grass texture fills below the line, this adds its light top and the earthy fringe at the strip\'s foot.', f'''  <path d="M0 {yl + 16} {tufts[1:]} L{GW} {h} L0 {h} Z" fill="{SOIL}"/>
  <path d="M0 {yl + 16} {tufts[1:]}" fill="none" stroke="#3e6a1e" stroke-width="1.5"/>
  <path d="M0 {yl} L{GW} {yr} L{GW} {yr + 3} L0 {yl + 3} Z" fill="{TURF_HI}"/>
  <path d="M0 {yl + 3} L{GW} {yr + 3}" stroke="#4a8a28" stroke-width="1"/>''')
RISES = [0, 4, 8, 12, 16, 24, 32]
for r in RISES:
    write(f'qup_{r}', piece(r))
    if r:
        write(f'qdown_{r}', piece(-r))


rnd = random.Random(7)
blades = []
for i in range(150):
    x, y = rnd.uniform(0, 64), rnd.uniform(0, 64)
    c = rnd.choice(['#4f9a2c', '#5eaa34', '#3f8424', '#6cb83c'])
    lean = rnd.uniform(-2.5, 2.5)
    blades.append(wrap(64, 64, x, y, 8, lambda X, Y: f'<path d="M{X:.1f} {Y:.1f} l{lean:.1f} -6" stroke="{c}"/>'))
write('qgrass', svg(64, 64, 'The grass texture under grass edges: short blades on green; tiles seamlessly (what crosses an edge comes back on the other side).',
                    f'  <rect width="64" height="64" fill="#4a9028"/>\n  <g stroke-width="1.6" stroke-linecap="round">{"".join(blades)}</g>'))

# --- ground -----------------------------------------------------------
rnd = random.Random(11)
def pebble(X, Y, r, c, hi):
    return (f'<ellipse cx="{X:.1f}" cy="{Y:.1f}" rx="{r:.1f}" ry="{r*0.72:.1f}" fill="{c}" stroke="#3e2a18" stroke-width="1"/>'
            f'<ellipse cx="{X - r*0.3:.1f}" cy="{Y - r*0.3:.1f}" rx="{r*0.35:.1f}" ry="{r*0.22:.1f}" fill="{hi}"/>')
parts = []
for i in range(60):
    x, y = rnd.uniform(0, 128), rnd.uniform(0, 128)
    r = rnd.uniform(6, 16)
    c = rnd.choice(['#80573a', '#74502f', '#6a4528'])
    parts.append(wrap(128, 128, x, y, r, lambda X, Y: f'<circle cx="{X:.1f}" cy="{Y:.1f}" r="{r:.1f}" fill="{c}"/>'))
for i in range(26):
    x, y = rnd.uniform(0, 128), rnd.uniform(0, 128)
    r = rnd.uniform(2, 5)
    c, hi = rnd.choice([('#9a8f80', '#c8bfb0'), ('#857a6c', '#aaa090'), ('#a8865c', '#d0b088')])
    parts.append(wrap(128, 128, x, y, r + 1, lambda X, Y: pebble(X, Y, r, c, hi)))
for i in range(40):
    x, y = rnd.uniform(0, 128), rnd.uniform(0, 128)
    parts.append(wrap(128, 128, x, y, 2, lambda X, Y: f'<circle cx="{X:.1f}" cy="{Y:.1f}" r="1.2" fill="#4a311c"/>'))
write('ground', svg(128, 128, 'Default ground: earth with patches and pebbles; tiles seamlessly (what crosses an edge comes back on the other side).',
                    f'  <rect width="128" height="128" fill="#6f4a2c"/>\n  {"".join(parts)}'))

# --- sky --------------------------------------------------------------
rnd = random.Random(5)
clouds = []
for cx, cy, s in [(60, 70, 1.0), (190, 40, 0.7), (150, 170, 0.9), (20, 210, 0.6), (240, 120, 0.5)]:
    blobs = [(0, 0, 30, 12), (-22, 4, 18, 9), (22, 3, 20, 10), (-8, -8, 16, 11), (10, -10, 14, 10)]
    for bx, by, rx, ry in blobs:
        X, Y, RX, RY = cx + bx * s, cy + by * s, rx * s, ry * s
        clouds.append(wrap(256, 256, X, Y, RX, lambda x, y: f'<ellipse cx="{x:.1f}" cy="{y:.1f}" rx="{RX:.1f}" ry="{RY:.1f}"/>'))
bands = ('<defs><linearGradient id="light" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#4f8edb"/>'
         '<stop offset="0.75" stop-color="#a2cdf2"/><stop offset="1" stop-color="#4f8edb"/></linearGradient></defs>'
         '<rect width="256" height="256" fill="url(#light)"/>')
write('sky', svg(256, 256, 'Default sky: blue with soft clouds; tiles seamlessly both ways (the light varies smoothly and returns at the edges).',
                 f'  <rect width="256" height="256" fill="#6aa8ea"/>\n  {bands}\n  <g fill="#ffffff" opacity="0.92">{"".join(clouds)}</g>'))
