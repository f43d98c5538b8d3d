#shader vertex
#version 330 core
// A textured quad: the "planet" texture, tinted by the draw colour.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;

uniform mat4 ortho;
uniform mat4 view;
uniform mat4 model;
uniform mat4 uvTransform;
uniform bool ui;

out vec2 uv;

void main() {
    uv = (uvTransform * vec4(texCoord, 0.0, 1.0)).xy;
    gl_Position = ui ? ortho * model * position : ortho * view * model * position;
}

#shader fragment
#version 330 core
in vec2 uv;

uniform sampler2D planet;
uniform vec4 inCol;
uniform vec4 colMult;
uniform vec4 colAdd;

out vec4 fragColor;

void main() {
    vec4 c = texture(planet, uv) * inCol * colMult + colAdd;
    if (c.a <= 0.0) discard;
    fragColor = c;
}
