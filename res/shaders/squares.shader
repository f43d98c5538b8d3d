#shader vertex
#version 330 core
// The demo world's squares, many in one draw: the built-in quad under each instance's model
// matrix, whose scale (the half side) all instances share and whose centre each brings; placed
// and textured as the default program places and textures a quad under that matrix.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 3) in vec3 square; // centre x, y; layer of the atlas page

uniform mat4 view;
uniform mat4 ortho;
uniform mat4 uvTransform;
uniform float halfSide;

out vec2 uv;
flat out float atlasLayer;

void main() {
    mat4 model = mat4(vec4(halfSide, 0.0, 0.0, 0.0), vec4(0.0, halfSide, 0.0, 0.0), vec4(0.0),
                      vec4(square.xy, 0.0, 1.0));
    uv = (uvTransform * vec4(texCoord, 0.0, 1.0)).xy;
    gl_Position = ortho * view * model * position;
    atlasLayer = square.z;
}

#shader fragment
#version 330 core
in vec2 uv;
flat in float atlasLayer;

uniform sampler2DArray atlas;
uniform bool useCol;
uniform vec4 inCol;

out vec4 fragColor;

void main() {
    fragColor = useCol ? inCol : texture(atlas, vec3(uv, atlasLayer));
}
