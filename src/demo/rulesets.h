// Ant rules and rulesets: what an ant does on each cell colour, the registry of named
// rulesets, the three fixed ones, and rulesets built from turn letters with random colours.
#pragma once
#include <glm/glm.hpp>
#include <map>

struct AntRule {
    int turn;         // added to the ant's direction: +1 right, -1 left, 0 straight
    int forward;      // cells moved along the direction's forward step
    int right;        // cells moved along the direction's right step
    glm::ivec3 color; // painted on the cell the ant leaves; 0-255 nominally, never clamped
    AntRule() : turn(1), forward(1), right(0), color(0, 0, 0) {}
    AntRule(int turn, int forward, int right, glm::ivec3 color)
        : turn(turn), forward(forward), right(right), color(color) {}
};

// Order of colour keys: x ascending, then y descending, then z descending. It fixes the
// iteration order of a ruleset, which the random pick of getRule depends on.
struct vec3_comp {
    bool operator()(const glm::ivec3& a, const glm::ivec3& b) const {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y > b.y;
        return a.z > b.z;
    }
};

class AntRuleset {
public:
    std::map<glm::ivec3, AntRule, vec3_comp> rules; // rule for each known cell colour

    AntRuleset() {}
    explicit AntRuleset(AntRule rule) { rules.emplace(glm::ivec3(255, 255, 255), rule); }

    // Inserts color -> rule; a colour already known keeps its rule.
    void addRule(glm::ivec3 color, AntRule rule);
    // The rule for the colour; an unknown colour first gets the rule of a random entry
    // (announced with a "Using rule " line), or the default rule if there is none.
    // Inline for a known colour: the ants ask once a step.
    AntRule getRule(glm::ivec3 color) {
        auto found = rules.find(color);
        return found != rules.end() ? found->second : ruleForNewColor(color);
    }

private:
    AntRule ruleForNewColor(glm::ivec3 color); // getRule for a colour not in rules
};

// Named rulesets, keyed by the address of the name, not its text. Entries are never
// erased, so pointers to them stay valid.
extern std::map<const char*, AntRuleset> rulesets;

// The one string constant of each fixed ruleset's name. Equal literals in different files
// need not share an address (they don't at -O0 or under AddressSanitizer), so every file
// names these rulesets through these constants.
extern const char* const rulesetRL;   // "RL"
extern const char* const rulesetRLR;  // "RLR"
extern const char* const rulesetLLRR; // "LLRR"

// HSV (hue in degrees, not wrapped) to RGB; values outside 0..1 pass through.
void hsvToRgb(float* r, float* g, float* b, float h, float s, float v);
// Ruleset of a colour cycle from turn letters (R, L, F, B); h = s = v = 0 draws a random
// base colour. An empty string gives a copy of "RL".
AntRuleset makeRuleset(const char* letters, float h, float s, float v);
// Registers "RL", "RLR" and "LLRR"; existing names keep their rulesets.
void initDefaultRulesets();
