"""Draws the assembled bike and rider from the part pictures, without the
game: each part is laid on its quad exactly as the game lays it, for a few
poses side by side, so a part set can be judged before it is built.

    python3 preview.py OUT.png [q1|q2] [pixels-per-unit] [POSE-JSON ...]

A pose is a JSON object with any of: R (rider point from the body centre,
default [0, 0.44]), w1, w2 (wheel centres, default [-0.85, -0.6] and
[0.85, -0.6]), angle, turned, turn_t, arm_t, arm_side, wa1, wa2 (wheel
angles), sk (true marks the joints). Needs vurix-svgtga (SVGTGA=path, else
build/*/run/vurix-svgtga) and ImageMagick's convert.
"""
import atexit, glob, json, math, os, shutil, subprocess, sys, tempfile
PI = math.pi
def mul(A, B):
    return [[sum(A[i][k]*B[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
def T(x, y): return [[1,0,x],[0,1,y],[0,0,1]]
def S(x, y): return [[x,0,0],[0,y,0],[0,0,1]]
def CCW(a):
    c, s = math.cos(a), math.sin(a)
    return [[c,-s,0],[s,c,0],[0,0,1]]
def chain(*ms):
    r = [[1,0,0],[0,1,0],[0,0,1]]
    for m in ms: r = mul(r, m)
    return r
def inv(M):
    a,b,e = M[0]; c,d,f = M[1]
    det = a*d-b*c
    ia, ib, ic, id_ = d/det, -b/det, -c/det, a/det
    return [[ia, ib, -(ia*e+ib*f)], [ic, id_, -(ic*e+id_*f)], [0,0,1]]

def layout(R=(0.0,0.44), w1=(-0.85,-0.6), w2=(0.85,-0.6), angle=0.0, turned=False,
           turn_t=1.0, arm_t=1.0, arm_side=False, wa1=0.0, wa2=0.0):
    s = -1.0 if turned else 1.0
    def tob(p):
        c, n = math.cos(angle), math.sin(angle)
        return (s*(c*p[0]+n*p[1]), -n*p[0]+c*p[1])
    k = math.sin(PI*turn_t - PI/2)
    on1 = on2 = False
    if turn_t < 1:
        on1 = turned != (turn_t >= 0.5); on2 = turned != (turn_t < 0.5)
    base = chain(CCW(angle), S(s*k, 1))
    r = tob(R); b1 = tob(w1); b2 = tob(w2)
    sl = {}
    sl['bike'] = chain(base, CCW(0.6196), S(1.7111, 1.3554), T(-0.3423, -0.4671))
    sl['wheel1'] = chain(T(*w1), CCW(wa1), S(0.79,0.79), T(-0.5,-0.5))
    sl['wheel2'] = chain(T(*w2), CCW(wa2), S(0.79,0.79), T(-0.5,-0.5))
    front = b1 if s > 0 else b2; rear = b2 if s > 0 else b1
    A = (-0.41, 0.4345); v = (front[0]-A[0], front[1]-A[1]); d = math.hypot(*v); th = math.atan2(v[1], v[0])
    sl['susp1'] = chain(base, T(*A), CCW(th-PI), S(d+0.0516 if d>0 else 0, 0.1254), T(-1,-0.5))
    A = (0.1875, -0.416); v = (rear[0]-A[0], rear[1]-A[1]); d = math.hypot(*v); th = math.atan2(v[1], v[0])
    sl['susp2'] = chain(base, T(*A), CCW(th), S(d+0.1032 if d>0 else 0, 0.1244), T(0,-0.5))
    sl['head'] = chain(base, T(r[0]-0.09, r[1]+0.63), S(0.476,0.476), T(-0.5,-0.5))
    sl['body'] = chain(base, T(*r), CCW(2.4712), S(0.6956, 0.4092), T(-0.5711, -1.152))
    H = (r[0]+0.3896, r[1]+0.0133); F = (0.0942, -0.4737)
    V = (F[0]-H[0], F[1]-H[1]); d = math.hypot(*V); th = math.atan2(V[1], V[0])
    if d >= 1.0169:
        lt, ll, M, L = 0.4851018*d, 0.5148982*d, 0, PI
        K = (H[0]+0.4851018*V[0], H[1]+0.4851018*V[1])
    else:
        lt, ll = 0.4933, 0.5236
        M = math.acos(max(-1,min(1,(d*d-0.03081204)/(0.9866*d))))
        L = math.acos(max(-1,min(1,1.0017773-1.9357946*d*d)))
        K = (H[0]+0.4933*math.cos(th-M), H[1]+0.4933*math.sin(th-M))
    sl['thigh'] = chain(base, T(*H), CCW(th-M), S(-(lt+0.0773988/lt), -0.28), T(0.0910138/lt-1, -0.5))
    sl['leg'] = chain(base, T(*K), CCW(th-M-PI-L), S(-1.0855615*ll, -0.4244), T(-0.9499, -0.4886))
    S0 = (r[0]+0.0052, r[1]+0.3728); G = (-0.4232, 0.4005); w = (G[0]-S0[0], G[1]-S0[1])
    U = G
    if arm_t < 1:
        u = arm_side if turned else (not arm_side)
        rr = 5*arm_t if arm_t < 0.2 else 1.25-1.25*arm_t
        rp = (1 if u else -1)*rr
        ang = (-2.6 if u else -1.6)*rp; fac = 1 + (-0.3 if u else -0.2)*rp
        c, n = math.cos(ang), math.sin(ang)
        U = (S0[0]+fac*(c*w[0]-n*w[1]), S0[1]+fac*(n*w[0]+c*w[1]))
    D = (U[0]-S0[0], U[1]-S0[1]); d = math.hypot(*D); th = math.atan2(D[1], D[0])
    if d >= 0.6792:
        la, lf, Z, Y = 0.5300353*d, 0.46996468*d, 0, PI
        E = (S0[0]+0.5300353*D[0], S0[1]+0.5300353*D[1])
    else:
        la, lf = 0.36, 0.3192
        Z = math.acos(max(-1,min(1,(d*d+0.027711354)/(0.72*d))))
        Y = math.acos(max(-1,min(1,1.007243-4.3511553*d*d)))
        E = (S0[0]+0.36*math.cos(th+Z), S0[1]+0.36*math.sin(th+Z))
    sl['up_arm'] = chain(base, T(*S0), CCW(th+Z), S(-(la+0.056484/la), 0.2268), T(0.06408/la-1, -0.486))
    sl['forarm'] = chain(base, T(*E), CCW(th+Z+Y-PI), S(-1.5914787*lf, -0.1532), T(-0.7925, -0.466))
    joints = dict(H=H, K=K, F=F, S0=S0, E=E, U=U, R=r)
    joints = {n: (base[0][0]*p[0]+base[0][1]*p[1], base[1][0]*p[0]+base[1][1]*p[1]) for n, p in joints.items()}
    order = []
    if not on1: order.append(('wheel1','wheel'))
    if not on2: order.append(('wheel2','wheel'))
    order += [('susp1','susp1'),('susp2','susp2'),('bike','bike'),('head','head'),('thigh','thigh'),('leg','leg'),
              ('body','body'),('up_arm','up_arm'),('forarm','forarm')]
    if on1: order.append(('wheel1','wheel'))
    if on2: order.append(('wheel2','wheel'))
    return sl, order, joints

def apply(M, p): return (M[0][0]*p[0]+M[0][1]*p[1]+M[0][2], M[1][0]*p[0]+M[1][1]*p[1]+M[1][2])

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.join(HERE, '..')
def find_tool():
    if os.environ.get('SVGTGA'): return os.environ['SVGTGA']
    found = sorted(glob.glob(os.path.join(HERE, '../../../build/*/run/vurix-svgtga')))
    if not found: sys.exit('preview: set SVGTGA to the vurix-svgtga program')
    return found[0]
TOOL = find_tool()
WORK = tempfile.mkdtemp(prefix='vurix-preview-')
atexit.register(shutil.rmtree, WORK, True)

def render(svg_path, png_path):
    tga = png_path[:-4] + '.tga'
    subprocess.check_call([TOOL, svg_path, tga])
    subprocess.check_call(['convert', tga, '-flip', png_path])  # TGA rows are stored bottom first

def part_png(name):
    out = os.path.join(WORK, name + '.png')
    if not os.path.exists(out): render(os.path.join(ART, name + '.svg'), out)
    w, h = subprocess.check_output(['identify', '-format', '%w %h', out]).split()
    return out, int(w), int(h)

def kuski_svg(prefix, sc, ox, oy, skeleton=False, **pose):
    sl, order, j = layout(**pose)
    parts = []
    for slot, part in order:
        f, W, H = part_png(prefix + part)
        # picture pixels -> quad (u, v) -> world -> canvas pixels
        P = chain([[1, 0, ox], [0, -1, oy], [0, 0, 1]], S(sc, sc), sl[slot], [[1 / W, 0, 0], [0, -1 / H, 1], [0, 0, 1]])
        parts.append(f'<image href="file://{f}" width="{W}" height="{H}" '
                     f'transform="matrix({P[0][0]} {P[1][0]} {P[0][1]} {P[1][1]} {P[0][2]} {P[1][2]})"/>')
    if skeleton:
        for p in j.values():
            parts.append(f'<circle cx="{ox + sc * p[0]}" cy="{oy - sc * p[1]}" r="2" fill="#f0f"/>')
    return '\n'.join(parts)

if __name__ == '__main__':
    if len(sys.argv) < 2: sys.exit(__doc__)
    out = sys.argv[1]
    prefix = sys.argv[2] if len(sys.argv) > 2 else 'q1'
    sc = float(sys.argv[3]) if len(sys.argv) > 3 else 96
    poses = [json.loads(a) for a in sys.argv[4:]] or [{}]
    cw, ch = int(sc * 3.2), int(sc * 3.0)
    body = []
    for i, p in enumerate(poses):
        sk = p.pop('sk', False)
        for key in ('R', 'w1', 'w2'):
            if key in p: p[key] = tuple(p[key])
        ox, oy = cw * i + cw / 2, ch * 0.62
        body.append(kuski_svg(prefix, sc, ox, oy, sk, **p))
        body.append(f'<line x1="{cw * i}" x2="{cw * (i + 1)}" y1="{oy + sc}" y2="{oy + sc}" stroke="#555"/>')
    W = cw * len(poses)
    path = os.path.join(WORK, 'preview.svg')
    with open(path, 'w') as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{ch}"><rect width="{W}" height="{ch}" fill="#9cc8ee"/>'
                + '\n'.join(body) + '</svg>')
    render(path, out if out.endswith('.png') else out + '.png')
