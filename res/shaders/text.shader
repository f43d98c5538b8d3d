#shader vertex
#version 330 core
// A glyph quad: the text colour with the glyph's coverage as alpha.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;

uniform mat4 view;
uniform mat4 ortho;
uniform mat4 model;
uniform bool ui;

out vec2 uv;

void main() {
    uv = texCoord;
    gl_Position = ui ? ortho * model * position : ortho * view * model * position;
}

#shader fragment
#version 330 core
in vec2 uv;

uniform sampler2D distance; // glyph coverage in red
uniform vec4 inCol;
uniform float glyphClip;
uniform float softEdge;

out vec4 fragColor;

void main() {
    float coverage = texture(distance, uv).r;
    float edge = max(softEdge, 1e-4);
    float alpha = inCol.a * smoothstep(glyphClip - edge, glyphClip + edge, coverage);
    if (alpha <= 0.0) discard;
    fragColor = vec4(inCol.rgb, alpha);
}
