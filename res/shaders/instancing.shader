#shader vertex
#version 330 core
// Many copies of one mesh in one draw: one model matrix per instance, under "parent"; the
// colouring is that of the default program.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 normal;
layout(location = 3) in mat4 instanceMatrix; // locations 3 to 6

uniform mat4 view;
uniform mat4 ortho;
uniform mat4 parent;
uniform mat4 uvTransform;
uniform bool ui;
uniform float layer;

out vec2 uv;

void main() {
    mat4 m = parent * instanceMatrix;
    uv = (uvTransform * vec4(texCoord, 0.0, 1.0)).xy;
    if (ui) {
        gl_Position = ortho * m * position;
        gl_Position.z -= layer * 0.001 * gl_Position.w;
    } else {
        gl_Position = ortho * view * m * position;
    }
}

#shader fragment
#version 330 core
in vec2 uv;

uniform sampler2D diffuse;  // unit 0
uniform sampler2D mask;     // unit 1
uniform sampler2D distance; // unit 2: coverage or distance in red
uniform sampler2D addTex;   // unit 4
uniform sampler2D multTex;  // unit 5

uniform bool useCol;
uniform vec4 inCol;
uniform vec4 colMult;
uniform vec4 colAdd;
uniform bool useMask;
uniform bool isGlyph;
uniform bool useAddTexture;
uniform bool useMultTexture;
uniform float glyphClip;
uniform float softEdge;
uniform bool alphaTest;

out vec4 fragColor;

void main() {
    vec4 c = useCol ? inCol : texture(diffuse, uv);
    if (isGlyph) {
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
