#shader vertex
#version 330 core
// A pie chart on the quad: slice i covers the turn from values[i - 1] to values[i]
// (cumulative fractions), starting at the top and running clockwise as seen on screen.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 normal;

uniform mat4 view;
uniform mat4 ortho;
uniform mat4 model;
uniform bool ui;
uniform float layer;

out vec2 local; // the mesh's own x and y, -1 to 1 across the quad

void main() {
    local = position.xy;
    if (ui) {
        gl_Position = ortho * model * position;
        gl_Position.z -= layer * 0.001 * gl_Position.w;
    } else {
        gl_Position = ortho * view * model * position;
    }
}

#shader fragment
#version 330 core
// A chart shows at most MAX_SLICES slices.
#define MAX_SLICES 64
in vec2 local;

uniform bool ui;
uniform vec4 colMult;
uniform vec4 colAdd;
uniform float slices;             // this chart's slice count; later entries are another's
uniform float values[MAX_SLICES]; // cumulative fractions, the last near 1
uniform vec3 colors[MAX_SLICES];

out vec4 fragColor;

const float TAU = 6.28318530718;

void main() {
    // Screen-space y points down; keep "up" the screen's up in both modes.
    vec2 p = ui ? vec2(local.x, -local.y) : local;
    float r = length(p);
    float edge = max(fwidth(r), 1e-4);
    float coverage = clamp((1.0 - r) / edge + 0.5, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    float t = atan(p.x, p.y) / TAU;
    if (t < 0.0) t += 1.0;
    // The first of this chart's slices whose end lies past t.
    int count = int(clamp(slices, 0.0, float(MAX_SLICES)));
    int slice = -1;
    for (int i = 0; i < count; i++) {
        if (t < values[i]) {
            slice = i;
            break;
        }
    }
    if (slice < 0) discard;
    vec4 c = vec4(colors[slice], 1.0) * colMult + colAdd;
    c.a *= coverage;
    fragColor = c;
}
