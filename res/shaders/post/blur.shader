#shader vertex
#version 330 core
// One direction of a separable gaussian blur of the bloom image; bloomAmount spreads the
// taps further apart, so a stronger bloom glows wider.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;

out vec2 uv;

void main() {
    uv = texCoord;
    gl_Position = vec4(position.xy, 0.0, 1.0);
}

#shader fragment
#version 330 core
in vec2 uv;

uniform sampler2D image;   // unit 0: the previous bloom image
uniform bool horizontal;   // blur along x, else along y
uniform float bloomAmount; // tap spacing is 1 + 10 * bloomAmount texels

out vec4 fragColor;

const float weight[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

void main() {
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    vec2 offset = (horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y)) * (1.0 + 10.0 * max(bloomAmount, 0.0));
    vec3 sum = texture(image, uv).rgb * weight[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(image, uv + offset * float(i)).rgb * weight[i];
        sum += texture(image, uv - offset * float(i)).rgb * weight[i];
    }
    fragColor = vec4(sum, 1.0);
}
