// Owns the ruleset registry and the rule logic: random picks for unknown colours, the
// HSV colour helper, letter-built rulesets and the three fixed rulesets.
#include "rulesets.h"
#include "random.h"
#include <cmath>
#include <cstring>
#include <iostream>
#include <iterator>

std::map<const char*, AntRuleset> rulesets;
const char* const rulesetRL = "RL";
const char* const rulesetRLR = "RLR";
const char* const rulesetLLRR = "LLRR";

static const glm::ivec3 white(255, 255, 255);

// ============================================================================
// Rules
// ============================================================================

void AntRuleset::addRule(glm::ivec3 color, AntRule rule) { rules.emplace(color, rule); }

AntRule AntRuleset::ruleForNewColor(glm::ivec3 color) {
    // Nothing to pick from: store the default rule, as a plain map subscript would.
    if (rules.empty()) return rules.emplace(color, AntRule()).first->second;

    int k = randomInt();
    int count = (int)rules.size();
    int i = (int)(k / 32767.0 * count);
    if (i > count - 1) i = count - 1; // k = 32767 would land one past the end
    AntRule picked = std::next(rules.begin(), i)->second;
    std::cout << "Using rule " << i << std::endl;
    rules.emplace(color, picked);
    return picked;
}

// ============================================================================
// Colours
// ============================================================================

void hsvToRgb(float* r, float* g, float* b, float h, float s, float v) {
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    h = h / 60;
    // Every sector outside 0..5 (hues of 360 and up, negative ones, NaN) takes the last case;
    // converting such a floor to int could overflow.
    float sector = std::floor(h);
    int i = sector >= 0 && sector < 6 ? (int)sector : 5;
    float f = h - sector;
    float p = (1 - s) * v;
    float q = (1 - s * f) * v;
    float t = (1 - (1 - f) * s) * v;
    switch (i) {
    case 0: *r = v; *g = t; *b = p; break;
    case 1: *r = q; *g = v; *b = p; break;
    case 2: *r = p; *g = v; *b = t; break;
    case 3: *r = p; *g = q; *b = v; break;
    case 4: *r = t; *g = p; *b = v; break;
    default: *r = v; *g = p; *b = q; break; // 5, 6 and up (hue >= 360), negatives
    }
}

// ============================================================================
// Building rulesets
// ============================================================================

AntRuleset makeRuleset(const char* letters, float h, float s, float v) {
    if (letters[0] == 0) return rulesets[rulesetRL];

    if (h == 0 && s == 0 && v == 0) {
        // Three separate statements: the draws must happen in this order.
        int k1 = randomInt();
        int k2 = randomInt();
        int k3 = randomInt();
        h = (float)(k1 / 32767.0 * 360);
        s = (float)(k2 / 32767.0 * 0.75 + 0.125);
        v = (float)(k3 / 32767.0 * 0.75 + 0.125);
    }

    // Letter i is the rule of the i-th colour of the cycle and paints the next one; the
    // second colour is always black and the last letter paints white again.
    AntRuleset ruleset;
    glm::ivec3 key = white;
    size_t n = std::strlen(letters);
    for (size_t i = 0; i < n; i++) {
        char c = letters[i];
        glm::ivec3 ci(0, 0, 0);
        if (i != 1) {
            float dh = (float)(randomInt() % 50);
            float ds = (float)((randomInt() % 50) / 100.0);
            float dv = (float)((randomInt() % 50) / 100.0);
            float r, g, b;
            hsvToRgb(&r, &g, &b, h + dh, s + ds, v + dv);
            ci = glm::ivec3((int)(r * 255.0f), (int)(g * 255.0f), (int)(b * 255.0f));
        }
        glm::ivec3 painted = i == n - 1 ? white : ci;
        int turn = c == 'R' ? 1 : (c == 'F' || c == 'B') ? 0 : -1;
        int forward = c == 'B' ? -1 : 1;
        ruleset.addRule(key, AntRule(turn, forward, 0, painted));
        key = ci;
    }
    return ruleset;
}

void initDefaultRulesets() {
    const glm::ivec3 black(0, 0, 0), orange(255, 127, 0), magenta(255, 0, 255), blue(0, 0, 255);

    AntRuleset rl(AntRule(1, 1, 0, black));
    rl.addRule(black, AntRule(-1, 1, 0, white));
    rulesets.insert({rulesetRL, rl});

    AntRuleset rlr(AntRule(1, 1, 0, orange));
    rlr.addRule(orange, AntRule(-1, 1, 0, black));
    rlr.addRule(black, AntRule(1, 1, 0, white));
    rulesets.insert({rulesetRLR, rlr});

    AntRuleset llrr(AntRule(-1, 1, 0, magenta));
    llrr.addRule(magenta, AntRule(-1, 1, 0, blue));
    llrr.addRule(blue, AntRule(1, 1, 0, black));
    llrr.addRule(black, AntRule(1, 1, 0, white));
    rulesets.insert({rulesetLLRR, llrr});
}
