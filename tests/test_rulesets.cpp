// Rules and rulesets: the colour order, rule lookup and its random pick, letter-built
// rulesets and their draws from the random sequence, HSV colours, the fixed rulesets.
#include "random.h"
#include "rulesets.h"
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const glm::ivec3 white(255, 255, 255), black(0, 0, 0);

// Lines written to std::cout while alive.
struct Capture {
    std::ostringstream out;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    ~Capture() { std::cout.rdbuf(saved); }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) all.push_back(l);
        return all;
    }
};

unsigned long advance(unsigned long s) { return s * 1103515245 + 12345; }

// Number of draws that took the generator from `before` to `after`.
int drawsBetween(unsigned long before, unsigned long after) {
    int n = 0;
    for (unsigned long s = before; s != after && n <= 1000; s = advance(s)) n++;
    return n;
}

// A state whose next draw yields k: step the generator backwards from a state with k in
// the bits that are returned.
unsigned long stateYielding(int k) {
    unsigned long a = 1103515245, inverse = a;
    for (int i = 0; i < 5; i++) inverse *= 2 - a * inverse; // Newton: a * inverse == 1 mod 2^64
    return (((unsigned long)k << 16) - 12345) * inverse;
}

void expectRule(const AntRule& r, int turn, int forward, int right, glm::ivec3 color) {
    EXPECT_EQ(r.turn, turn);
    EXPECT_EQ(r.forward, forward);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.color, color);
}

std::vector<glm::ivec3> keysOf(const AntRuleset& rs) {
    std::vector<glm::ivec3> keys;
    for (auto& entry : rs.rules) keys.push_back(entry.first);
    return keys;
}

} // namespace

TEST(Random, FollowsTheCStandardSampleSequenceFromOne) {
    EXPECT_EQ(randomState, 1ul);
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627};
    for (int e : expected) EXPECT_EQ(randomInt(), e);
    for (int k : {0, 1, 16383, 16384, 32767}) {
        randomState = stateYielding(k);
        EXPECT_EQ(randomInt(), k);
    }
}

TEST(VecComp, XAscendsWhileYAndZDescend) {
    struct Case { glm::ivec3 a, b; bool before; } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, true},
        {{255, 255, 255}, {255, 127, 0}, true},
        {{255, 127, 0}, {255, 255, 255}, false},
        {{1, 5, 0}, {1, 3, 0}, true},
        {{1, 3, 2}, {1, 3, 1}, true},
        {{1, 3, 1}, {1, 3, 2}, false},
        {{-1, 0, 0}, {0, 9, 9}, true},
        {{7, 7, 7}, {7, 7, 7}, false}, // strict: nothing before itself
    };
    vec3_comp before;
    for (const Case& c : cases)
        EXPECT_EQ(before(c.a, c.b), c.before) << c.a.x << "," << c.a.y << "," << c.a.z << " vs " << c.b.x << "," << c.b.y << "," << c.b.z;
}

TEST(DefaultRulesets, AreExactlyTheThreeFixedOnes) {
    initDefaultRulesets();
    ASSERT_EQ(rulesets.size(), 3u);
    const glm::ivec3 orange(255, 127, 0), magenta(255, 0, 255), blue(0, 0, 255);
    struct Rule { glm::ivec3 key; int turn; glm::ivec3 paint; };
    struct Case { const char* name; std::vector<Rule> rules; } cases[] = {
        // listed in iteration order (x ascending, y and z descending)
        {rulesetRL, {{black, -1, white}, {white, 1, black}}},
        {rulesetRLR, {{black, 1, white}, {white, 1, orange}, {orange, -1, black}}},
        {rulesetLLRR, {{blue, 1, black}, {black, 1, white}, {white, -1, magenta}, {magenta, -1, blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rulesets.count(c.name), 1u);
        const AntRuleset& rs = rulesets[c.name];
        ASSERT_EQ(rs.rules.size(), c.rules.size());
        auto it = rs.rules.begin();
        for (const Rule& r : c.rules) {
            EXPECT_EQ(it->first, r.key);
            expectRule(it->second, r.turn, 1, 0, r.paint);
            ++it;
        }
    }
    EXPECT_EQ(randomState, 1ul) << "the fixed rulesets draw nothing";
}

TEST(Registry, IsKeyedByTheNamesAddressAndKeepsExistingEntries) {
    initDefaultRulesets();
    rulesets[rulesetRL].addRule({1, 2, 3}, AntRule(0, 1, 0, white));
    initDefaultRulesets(); // insert keeps what is there
    EXPECT_EQ(rulesets[rulesetRL].rules.size(), 3u);

    char sameText[] = "RL";
    EXPECT_EQ(rulesets.count(sameText), 0u);
    EXPECT_TRUE(rulesets[sameText].rules.empty()); // the subscript inserts an empty ruleset
    EXPECT_EQ(rulesets.size(), 4u);
}

TEST(GetRule, KnownColourDrawsNothingAndPrintsNothing) {
    initDefaultRulesets();
    AntRuleset rs = rulesets[rulesetRLR];
    Capture out;
    expectRule(rs.getRule({255, 127, 0}), -1, 1, 0, black);
    expectRule(rs.getRule(white), 1, 1, 0, {255, 127, 0});
    EXPECT_EQ(randomState, 1ul);
    EXPECT_TRUE(out.lines().empty());
    EXPECT_EQ(rs.rules.size(), 3u);
}

TEST(GetRule, UnknownColourTakesTheEntryAtTheDrawnIndexOnce) {
    initDefaultRulesets();
    const glm::ivec3 orange(255, 127, 0);
    // index = k / 32767 * entries, truncated, at most entries - 1; entries in key order
    struct Case { const char* ruleset; int k; int index; int turn; glm::ivec3 paint; } cases[] = {
        {rulesetRL, 0, 0, -1, white},  // black's rule
        {rulesetRL, 16383, 0, -1, white},
        {rulesetRL, 16384, 1, 1, black}, // white's rule
        {rulesetRL, 32767, 1, 1, black},
        {rulesetRLR, 10922, 0, 1, white},
        {rulesetRLR, 10923, 1, 1, orange},
        {rulesetRLR, 21844, 1, 1, orange},
        {rulesetRLR, 21845, 2, -1, black},
        {rulesetRLR, 32767, 2, -1, black}, // would be 3 without the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ruleset) + " k=" + std::to_string(c.k));
        AntRuleset rs = rulesets[c.ruleset];
        size_t entries = rs.rules.size();
        Capture out;
        unsigned long start = stateYielding(c.k);
        randomState = start;
        expectRule(rs.getRule({10, 20, 30}), c.turn, 1, 0, c.paint);
        EXPECT_EQ(drawsBetween(start, randomState), 1);
        EXPECT_EQ(out.lines(), std::vector<std::string>{"Using rule " + std::to_string(c.index)});
        EXPECT_EQ(rs.rules.size(), entries + 1);

        unsigned long after = randomState;
        expectRule(rs.getRule({10, 20, 30}), c.turn, 1, 0, c.paint); // kept from now on
        EXPECT_EQ(randomState, after);
        EXPECT_EQ(out.lines().size(), 1u);
    }
}

TEST(GetRule, EmptyRulesetStoresTheDefaultRuleWithoutADraw) {
    AntRuleset rs;
    Capture out;
    expectRule(rs.getRule({10, 20, 30}), 1, 1, 0, black);
    EXPECT_EQ(randomState, 1ul);
    EXPECT_TRUE(out.lines().empty());
    ASSERT_EQ(rs.rules.size(), 1u);
    expectRule(rs.rules.at({10, 20, 30}), 1, 1, 0, black);

    // With one entry there is something to pick: the usual draw and line.
    expectRule(rs.getRule(white), 1, 1, 0, black);
    EXPECT_EQ(drawsBetween(1, randomState), 1);
    EXPECT_EQ(out.lines(), std::vector<std::string>{"Using rule 0"});
}

TEST(AddRule, KeepsTheFirstRuleForAColour) {
    AntRuleset rs(AntRule(1, 1, 0, black));
    rs.addRule(white, AntRule(-1, -1, 2, {1, 2, 3}));
    ASSERT_EQ(rs.rules.size(), 1u);
    expectRule(rs.rules.at(white), 1, 1, 0, black);
}

TEST(HsvToRgb, CasesByHueSector) {
    struct Case { float h, s, v; glm::vec3 rgb; } cases[] = {
        {123, 0, 0.3f, {0.3f, 0.3f, 0.3f}}, // grey whatever the hue
        {500, 0, 2, {2, 2, 2}},             // nothing limited
        {0, 1, 1, {1, 0, 0}},
        {60, 1, 1, {1, 1, 0}},
        {120, 1, 1, {0, 1, 0}},
        {180, 1, 1, {0, 1, 1}},
        {240, 1, 1, {0, 0, 1}},
        {300, 1, 1, {1, 0, 1}},
        {330, 1, 1, {1, 0, 0.5f}},
        {360, 1, 1, {1, 0, 1}},   // not wrapped to 0: the last sector, f = 0
        {-30, 1, 1, {1, 0, 0.5f}}, // negative: the last sector, f = 0.5
        {30, 0.5f, 0.8f, {0.8f, 0.6f, 0.4f}},
        {0, 1.5f, 1, {1, -0.5f, -0.5f}}, // s above 1 passes through
        {1e12f, 1, 1, {1, 0, 1}},         // far beyond any sector: the last case, no overflow
    };
    for (const Case& c : cases) {
        float r = -9, g = -9, b = -9;
        hsvToRgb(&r, &g, &b, c.h, c.s, c.v);
        SCOPED_TRACE("h=" + std::to_string(c.h) + " s=" + std::to_string(c.s) + " v=" + std::to_string(c.v));
        EXPECT_NEAR(r, c.rgb.r, 1e-6);
        EXPECT_NEAR(g, c.rgb.g, 1e-6);
        EXPECT_NEAR(b, c.rgb.b, 1e-6);
    }
}

TEST(MakeRuleset, EmptyLettersCopyRLWithoutADraw) {
    AntRuleset missing = makeRuleset("", 0, 0, 0);
    EXPECT_TRUE(missing.rules.empty()); // "RL" not registered yet: inserted empty
    EXPECT_EQ(rulesets.count(rulesetRL), 1u);
    rulesets.clear();

    initDefaultRulesets();
    AntRuleset copy = makeRuleset("", 0, 0, 0);
    EXPECT_EQ(keysOf(copy), keysOf(rulesets[rulesetRL]));
    expectRule(copy.rules.at(white), 1, 1, 0, black);
    EXPECT_EQ(randomState, 1ul);
}

TEST(MakeRuleset, DrawCountsAndColourCycle) {
    // 3 draws for a random base colour, then 3 per letter except the second.
    struct Case { const char* letters; float h, s, v; int draws; } cases[] = {
        {"R", 0, 0, 0, 6},
        {"FB", 10, 0.5f, 0.5f, 3},
        {"RL", 0, 0, 0, 6},
        {"LRB", 0, 0, 0, 9},
        {"LRRRRRLLR", 0, 0, 0, 27},
        {"LLRRRLRLRLLR", 0, 0, 0, 36},
        {"FFFFFFFRL", 0, 0, 0, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        unsigned long before = randomState;
        AntRuleset rs = makeRuleset(c.letters, c.h, c.s, c.v);
        EXPECT_EQ(drawsBetween(before, randomState), c.draws);

        // Following the painted colours from white visits one rule per letter, in letter
        // order, the second colour being black, and comes back to white.
        std::string n = c.letters;
        ASSERT_EQ(rs.rules.size(), n.size());
        glm::ivec3 colour = white;
        for (size_t i = 0; i < n.size(); i++) {
            ASSERT_EQ(rs.rules.count(colour), 1u) << "letter " << i;
            const AntRule& r = rs.rules.at(colour);
            char l = n[i];
            EXPECT_EQ(r.turn, l == 'R' ? 1 : l == 'L' ? -1 : 0) << "letter " << i;
            EXPECT_EQ(r.forward, l == 'B' ? -1 : 1) << "letter " << i;
            EXPECT_EQ(r.right, 0);
            if (i == 0 && n.size() > 1) { EXPECT_NE(r.color, white); }
            if (i == 1 && n.size() > 2) { EXPECT_EQ(r.color, black); }
            colour = r.color;
        }
        EXPECT_EQ(colour, white);
    }
}

// A given base colour: each coloured letter draws its hue, saturation and value offsets in
// that order. From state 1 the draws are 16838, 5758, 10113, so the offsets are 38, 0.08 and
// 0.13 and HSV (48, 0.58, 0.63) is sector 0 with f = 0.8: p = 0.2646, t = 0.5569, v = 0.63,
// times 255 truncated (160, 142, 67). Drawn in another order the colour would differ.
TEST(MakeRuleset, LetterColourComesFromHueThenSaturationThenValueDraws) {
    randomState = 1;
    AntRuleset rs = makeRuleset("FB", 10, 0.5f, 0.5f);
    const glm::ivec3 c0(160, 142, 67);
    ASSERT_EQ(rs.rules.size(), 2u);
    expectRule(rs.rules.at(white), 0, 1, 0, c0);
    ASSERT_EQ(rs.rules.count(c0), 1u);
    expectRule(rs.rules.at(c0), 0, -1, 0, white);
}

// The random base colour: h from the first draw (k / 32767 * 360), then s and v from the next
// two (k / 32767 * 0.75 + 0.125). The colours below were worked out apart from this code:
// by hand for the first case, and all of them by a small script of the generator and the HSV
// sector formulas (tests/ruleset_colours.py). By hand, from state 1 the draws are 16838, 5758,
// 10113 (base h 184.99, s 0.2568, v 0.3565), then 17515, 31051, 5627 for the first letter's
// offsets 15, 0.01, 0.27: HSV (199.99, 0.2668, 0.6265) is sector 3 with f = 0.333, giving
// p = 0.4594, q = 0.5708, v = 0.6265, times 255 truncated (117, 145, 159).
TEST(MakeRuleset, RandomBaseColourComesFromHueThenSaturationThenValueDraws) {
    struct Case { const char* start; unsigned long state; glm::ivec3 c0; };
    const Case cases[] = {
        {"state 1", 1, {117, 145, 159}},
        {"first draw 0: hue 0, then s 0.125", stateYielding(0), {279, 249, 197}},  // above 255: not clamped
        {"first draw 32767: hue 360", stateYielding(32767), {176, 92, 155}},
        {"first draw 16383: hue 180", stateYielding(16383), {-3, 149, 312}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        randomState = c.state;
        AntRuleset rs = makeRuleset("RL", 0, 0, 0);
        EXPECT_EQ(drawsBetween(c.state, randomState), 6);
        ASSERT_EQ(rs.rules.size(), 2u);
        expectRule(rs.rules.at(white), 1, 1, 0, c.c0);
        ASSERT_EQ(rs.rules.count(c.c0), 1u);
        expectRule(rs.rules.at(c.c0), -1, 1, 0, white);
    }
}

TEST(MakeRuleset, SingleLetterIsAWhiteToWhiteRule) {
    AntRuleset rs = makeRuleset("R", 0, 0, 0);
    ASSERT_EQ(rs.rules.size(), 1u);
    expectRule(rs.rules.at(white), 1, 1, 0, white);
}
