#shader vertex
#version 330 core
// The start of the bloom: keeps the pixels whose brightest channel reaches clipAt and
// blackens the rest.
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

uniform sampler2D image; // unit 0: the frame
uniform float clipAt;    // brightness a pixel needs to glow

out vec4 fragColor;

void main() {
    vec3 c = texture(image, uv).rgb;
    float brightness = max(c.r, max(c.g, c.b));
    fragColor = vec4(brightness >= clipAt ? c : vec3(0.0), 1.0);
}
