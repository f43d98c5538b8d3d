#shader vertex
#version 330 core
// One colour-correction pass: up to 32 affine colour transforms (4 columns by 3 rows,
// the last column an offset) applied in order, in HSV or in RGB space.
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

uniform bool hsv;                // work in HSV (hue in turns) instead of RGB
uniform sampler2D image;         // unit 0
uniform int length;              // matrices set; only the first 32 are read
uniform mat4x3 corrections[32];

out vec4 fragColor;

vec3 rgbToHsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsvToRgb(vec3 c) {
    vec4 k = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + k.xyz) * 6.0 - k.www);
    return c.z * mix(k.xxx, clamp(p - k.xxx, 0.0, 1.0), c.y);
}

void main() {
    vec3 c = texture(image, uv).rgb;
    if (hsv) c = rgbToHsv(c);
    int n = min(length, 32);
    for (int i = 0; i < n; ++i) c = corrections[i] * vec4(c, 1.0);
    if (hsv) {
        c.x = fract(c.x);
        c = hsvToRgb(clamp(c, 0.0, 1.0));
    }
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
