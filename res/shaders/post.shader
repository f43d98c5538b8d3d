#shader vertex
#version 330 core
// The composite: the resolved (and corrected) frame plus its bloom, adjusted in HSV and
// RGB, gamma-encoded and darkened towards the corners, drawn over the whole window.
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

uniform sampler2D screen;   // unit 0: the frame
uniform sampler2D bloom;    // unit 1: its bloom, added
uniform float vignette;     // 0 none; how far the corners move towards vignetteColor
uniform float gamma;        // 1 none; above 1 lifts the mid-tones
uniform vec4 vignetteColor; // rgb the corners fade to, a its weight
uniform vec4 hsvAdd;        // hsv = hsv * hsvMult + hsvAdd (hue in turns)
uniform vec4 hsvMult;
uniform vec4 rgbAdd;        // rgb = rgb * rgbMult + rgbAdd
uniform vec4 rgbMult;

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
    vec3 c = texture(screen, uv).rgb + texture(bloom, uv).rgb;
    c = clamp(c, 0.0, 1.0);

    vec3 hsv = rgbToHsv(c) * hsvMult.xyz + hsvAdd.xyz;
    hsv.x = fract(hsv.x);
    c = hsvToRgb(clamp(hsv, 0.0, 1.0));
    c = clamp(c * rgbMult.rgb + rgbAdd.rgb, 0.0, 1.0);

    c = pow(c, vec3(1.0 / max(gamma, 1.0e-4)));

    // 0 at the centre, 1 in the corners.
    float d = distance(uv, vec2(0.5)) / distance(vec2(0.0), vec2(0.5));
    float amount = clamp(vignette * d * d, 0.0, 1.0) * vignetteColor.a;
    c = mix(c, vignetteColor.rgb, amount);

    fragColor = vec4(c, 1.0);
}
