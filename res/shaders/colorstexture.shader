#shader vertex
#version 330 core
// One quad per call on a W x H grid. With ortho = orthographic(0, W, 0, H, -1, 1),
// scale (0.5, 0.5) and offset (i - W/2 + 1, j - H/2 + 1) it covers exactly texel (i, j);
// scale (s, s) keeps that centre with a side of 2s texels.
layout(location = 0) in vec4 vertex; // x, y in {-1, 1}; u, v in {0, 1}

uniform mat4 ortho;
uniform vec4 scale;
uniform vec4 offset;

out vec2 texCoord;

void main() {
    // Mirrored in x together with u: the same square with the same texture orientation,
    // but wound counter-clockwise, so back-face culling never drops it.
    vec2 corner = vec2(-vertex.x, vertex.y);
    texCoord = vec2(1.0 - vertex.z, vertex.w);
    // Only the linear part of ortho: offset - 0.5 is the texel centre measured from the
    // grid's middle, which the translation of ortho(0, W, 0, H) would otherwise move.
    vec2 p = offset.xy + scale.xy * corner - vec2(0.5);
    gl_Position = vec4((ortho * vec4(p, 0.0, 0.0)).xy, 0.0, 1.0);
}

#shader fragment
#version 330 core
in vec2 texCoord;

uniform vec4 inCol;
uniform bool useTex;
uniform sampler2D tex; // never set: unit 0

out vec4 fragColor;

void main() {
    if (useTex) {
        // Shaped relative to the texture's centre (the splat kernel's peak, whatever
        // blending it was painted under): full cover there, fading to none at the edge.
        float peak = texture(tex, vec2(0.5)).a;
        float shape = peak > 0.0 ? clamp(texture(tex, texCoord).a / peak, 0.0, 1.0) : 0.0;
        fragColor = vec4(inCol.rgb, inCol.a * shape);
    } else {
        fragColor = inCol;
    }
}
