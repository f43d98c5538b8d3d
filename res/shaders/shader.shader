#shader vertex
#version 330 core
// The framework's default program: a mesh coloured by a texture or a flat colour, with
// multiply/add textures, a mask, glyph coverage and an alpha test.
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

void main() {
    uv = (uvTransform * vec4(texCoord, 0.0, 1.0)).xy;
    if (ui) {
        gl_Position = ortho * model * position;
        // Screen-space draws sit on one plane; a higher layer lies nearer when depth-testing.
        gl_Position.z -= layer * 0.001 * gl_Position.w;
    } else {
        gl_Position = ortho * view * model * position;
    }
}

#shader fragment
#version 330 core
in vec2 uv;

uniform sampler2D diffuse;  // unit 0
uniform sampler2D mask;     // unit 1
uniform sampler2D distance; // unit 2: glyph coverage in red
uniform sampler2D addTex;   // unit 4
uniform sampler2D multTex;  // unit 5

uniform bool useCol;
uniform vec4 inCol;
uniform vec4 colMult;
uniform vec4 colAdd;
uniform bool useMask;
uniform bool isGlyph;
uniform bool textAnaglyph; // on while drawText draws its glyphs
uniform bool useAddTexture;
uniform bool useMultTexture;
uniform float glyphClip;
uniform float softEdge;
uniform bool alphaTest;

out vec4 fragColor;

void main() {
    vec4 c = useCol ? inCol : texture(diffuse, uv);
    if (isGlyph || textAnaglyph) {
        // Coverage through a soft threshold: glyphClip moves the edge, softEdge widens it.
        float coverage = texture(distance, uv).r;
        float edge = max(softEdge, 1e-4);
        c.a *= smoothstep(glyphClip - edge, glyphClip + edge, coverage);
    }
    if (useMultTexture) c *= texture(multTex, uv);
    if (useAddTexture) c += texture(addTex, uv);
    c = c * colMult + colAdd;
    if (useMask) c.a *= texture(mask, uv).a;
    if (alphaTest && c.a < 0.01) discard;
    fragColor = c;
}
