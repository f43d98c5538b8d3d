#!/usr/bin/env python3
# Works out, apart from the C++ code, the colours and rules of letter-built rulesets for the
# literal tables in tests/test_rulesets.cpp and tests/test_demo_view.cpp. It follows the
# generator's recurrence (the C standard's sample rand, state 1 at start) and the HSV sector
# formulas, rounding to single precision wherever the C++ computes in float.
import struct

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

class Rand:
    def __init__(self, state=1):
        self.state = state
    def __call__(self):
        self.state = (self.state * 1103515245 + 12345) % 2**64
        return (self.state >> 16) % 32768

def hsv(h, s, v):
    if s == 0:
        return v, v, v
    h = f32(h / 60)
    i = int(h // 1)
    f = f32(h - i)
    p = f32(f32(1 - s) * v)
    q = f32(f32(1 - f32(s * f)) * v)
    t = f32(f32(1 - f32(f32(1 - f) * s)) * v)
    return {0: (v, t, p), 1: (q, v, p), 2: (p, v, t), 3: (p, q, v), 4: (t, p, v)}.get(i, (v, p, q))

def trunc(x):
    return int(x)  # toward zero, like the C++ cast

def make(letters, rand, h=0.0, s=0.0, v=0.0):
    if h == 0 and s == 0 and v == 0:
        k1, k2, k3 = rand(), rand(), rand()
        h = f32(k1 / 32767.0 * 360)
        s = f32(k2 / 32767.0 * 0.75 + 0.125)
        v = f32(k3 / 32767.0 * 0.75 + 0.125)
    white = (255, 255, 255)
    rules = {}
    key = white
    n = len(letters)
    for i, c in enumerate(letters):
        ci = (0, 0, 0)
        if i != 1:
            dh = f32(float(rand() % 50))
            ds = f32((rand() % 50) / 100.0)
            dv = f32((rand() % 50) / 100.0)
            r, g, b = hsv(f32(h + dh), f32(s + ds), f32(v + dv))
            ci = (trunc(f32(r * 255)), trunc(f32(g * 255)), trunc(f32(b * 255)))
        painted = white if i == n - 1 else ci
        turn = 1 if c == 'R' else 0 if c in 'FB' else -1
        fwd = -1 if c == 'B' else 1
        rules.setdefault(key, (turn, fwd, painted))
        key = ci
    return rules, (h, s, v)

def show(name, rules):
    print(name)
    for key, (turn, fwd, painted) in rules.items():
        print('    {{%d, %d, %d}, %d, %d, {%d, %d, %d}},' % (key + (turn, fwd) + painted))

def state_yielding(k):
    # The state whose next draw is k: one step of the recurrence backwards.
    return (((k << 16) - 12345) * pow(1103515245, -1, 2**64)) % 2**64

if __name__ == '__main__':
    print('random base colours, "RL" from a start state')
    for start in [1, state_yielding(0), state_yielding(32767), state_yielding(16383)]:
        show('start %d' % start, make('RL', Rand(start))[0])
    print('the demo world, in construction order from state 1')
    rand = Rand(1)
    for name, letters in [('square', 'LRRRRRLLR'), ('convolution', 'LLRRRLRLRLLR'),
                          ('triangle', 'RRLLLRLLLRRR'), ('test', 'FFFFFFFRL')]:
        rules, base = make(letters, rand)
        print("base h, s, v", base)
        show(name, rules)
    print('state after', rand.state)
