#shader vertex
#version 330 core
// A sky box: the cube drawn around the eye, coloured from a cube map by direction, always at
// the far plane.
layout(location = 0) in vec4 position;

uniform mat4 view;
uniform mat4 ortho;

out vec3 direction;

void main() {
    direction = position.xyz;
    vec4 p = ortho * mat4(mat3(view)) * vec4(position.xyz, 1.0); // rotation only: the sky never moves
    gl_Position = p.xyww;
}

#shader fragment
#version 330 core
in vec3 direction;

uniform samplerCube skybox;

out vec4 fragColor;

void main() {
    fragColor = texture(skybox, direction);
}
