#shader vertex
#version 330 core
// A rounded, bevelled button over the quad: the default program's colouring, cut to a
// rounded rectangle whose rim is lit from the top left.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 normal;

uniform mat4 view;
uniform mat4 ortho;
uniform mat4 model;
uniform mat4 uvTransform;
uniform bool ui;
uniform float layer;

out vec2 uv;
out vec2 local; // quad coordinates, -1 to 1

void main() {
    uv = (uvTransform * vec4(texCoord, 0.0, 1.0)).xy;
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
in vec2 uv;
in vec2 local;

uniform sampler2D diffuse;  // unit 0
uniform sampler2D mask;     // unit 1
uniform sampler2D addTex;   // unit 4
uniform sampler2D multTex;  // unit 5

uniform bool useCol;
uniform vec4 inCol;
uniform vec4 colMult;
uniform vec4 colAdd;
uniform bool useMask;
uniform bool useAddTexture;
uniform bool useMultTexture;
uniform bool alphaTest;

uniform vec4 bounds;    // size of the button (xy); keeps the corners round on any aspect
uniform float rounding; // corner radius, in the units of bounds
uniform float bevel;    // rim strength: 0 flat, 1 a rim a tenth of the shorter half-side wide

out vec4 fragColor;

void main() {
    // Work in units of the shorter half-side, so corners stay circular.
    vec2 size = (bounds.x > 0.0 && bounds.y > 0.0) ? bounds.xy : vec2(1.0);
    vec2 halfSize = size / min(size.x, size.y);
    vec2 p = local * halfSize;
    float r = clamp(rounding / min(size.x, size.y), 0.0, 1.0);
    vec2 q = abs(p) - (halfSize - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r; // signed distance, < 0 inside
    float aa = max(fwidth(d), 1e-4);
    float coverage = 1.0 - smoothstep(-aa, aa, d);

    // Outward direction of the nearest edge, and how deep inside the rim this fragment is.
    vec2 n = max(q.x, q.y) > 0.0 ? normalize(max(q, 0.0)) : (q.x > q.y ? vec2(1.0, 0.0) : vec2(0.0, 1.0));
    n *= sign(p);
    float rimWidth = max(0.1 * bevel, 1e-4);
    float rim = (1.0 - smoothstep(0.0, rimWidth, -d)) * step(1e-4, bevel);
    // Light from the top left of the screen (quad y grows downwards in screen space).
    float light = dot(n, normalize(vec2(-1.0, -1.0)));

    vec4 c = useCol ? inCol : texture(diffuse, uv);
    if (useMultTexture) c *= texture(multTex, uv);
    if (useAddTexture) c += texture(addTex, uv);
    c = c * colMult + colAdd;
    c.rgb *= 1.0 + 0.35 * light * rim;
    c.a *= coverage;
    if (useMask) c.a *= texture(mask, uv).a;
    if (alphaTest && c.a < 0.01) discard;
    if (c.a <= 0.0) discard;
    fragColor = c;
}
