#shader vertex
#version 330 core
// An outlined rounded square over the quad, in the draw colour.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;

uniform mat4 ortho;
uniform mat4 view;
uniform mat4 model;
uniform bool ui;

out vec2 local; // quad coordinates, -1 to 1

void main() {
    local = position.xy;
    gl_Position = ui ? ortho * model * position : ortho * view * model * position;
}

#shader fragment
#version 330 core
in vec2 local;

uniform vec4 inCol;
uniform vec4 colMult;
uniform vec4 colAdd;
uniform vec2 pixel;     // one window pixel, relative to the quad's full width and height
uniform float rounding; // corner radius, in the units of bounds
uniform float bevel;    // outline width factor
uniform vec4 bounds;    // size of the rectangle (xy); keeps corners round on non-square quads

out vec4 fragColor;

void main() {
    vec2 aspect = bounds.xy / max(min(bounds.x, bounds.y), 1e-6);
    vec2 p = local * aspect;
    float r = clamp(rounding / max(min(bounds.x, bounds.y), 1e-6), 0.0, 1.0);
    vec2 q = abs(p) - (aspect - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r; // < 0 inside
    float aa = max(2.0 * max(pixel.x, pixel.y), 1e-4);            // one pixel in quad units
    float width = max(0.12 * bevel, 2.0 * aa);
    float inner = smoothstep(-width - aa, -width, d);
    float outer = 1.0 - smoothstep(-aa, 0.0, d);
    float alpha = inner * outer;
    if (alpha <= 0.0) discard;
    vec4 c = inCol * colMult + colAdd;
    fragColor = vec4(c.rgb, c.a * alpha);
}
