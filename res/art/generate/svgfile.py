"""What the picture scripts share: where the SVGs go (ART=folder writes
elsewhere), the outline colour, the SVG frame around a drawing, and the
copies across the edges that let a texture tile without seams.
"""
import os
OUT = os.environ.get('ART', os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
OUTL = '#1a1a22'
def svg(w, h, comment, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  <!-- {comment} -->\n{body}\n</svg>\n')
def write(name, text): open(f'{OUT}/{name}.svg', 'w').write(text)

def wrap(w, h, x, y, r, fn):
    """fn(x, y) for the shape of radius r at (x, y) and for each copy shifted
    by the tile size that still reaches into the w x h tile."""
    out = []
    for dx in (-w, 0, w):
        for dy in (-h, 0, h):
            if x + dx + r > 0 and x + dx - r < w and y + dy + r > 0 and y + dy - r < h:
                out.append(fn(x + dx, y + dy))
    return ''.join(out)
