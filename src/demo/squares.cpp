// Owns the demo world's batched squares: their program, their vertex array (the built-in
// quad's buffers with a per-instance centre and layer) and the instanced draw.
#include "squares.h"

GLuint squaresProgram = 0;
GLuint squaresVAO = 0;
GLuint squaresBuffer = 0;

// The built-in quad's own vertex and index buffers, so that every square is rasterised from
// the very vertices a draw of the quad uses.
static void makeSquaresVAO() {
    GLint quadVertices = 0, quadIndices = 0;
    glBindVertexArray(quadVAO);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &quadVertices);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &quadIndices);
    squaresVAO = createVertexArray();
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)quadVertices);
    setFloatAttribute(0, 4, 9, 0);
    setFloatAttribute(1, 2, 9, 7);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)quadIndices);
    squaresBuffer = createVertexBuffer();
    setFloatAttribute(3, 3, 3, 0);
    glVertexAttribDivisor(3, 1);
}

void drawWorldSquares(const std::vector<WorldSquare>& squares, float halfSide, GLuint atlasPage, glm::vec4 colour) {
    if (squares.empty()) return;
    GLint program = 0, vao = 0, buffer = 0, unit = 0, array = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &array);
    if (squaresProgram == 0) squaresProgram = loadShader("res/shaders/squares.shader", true);
    if (squaresVAO == 0) makeSquaresVAO();

    // The camera, projection and uv transform come from the draw state, as for any draw.
    GLuint savedShader = currentShader;
    currentShader = squaresProgram;
    int units = prepareDraw(0, colour, 0, 0);
    currentShader = savedShader;
    setUniformBool(squaresProgram, "useCol", atlasPage == 0);
    setUniformFloat(squaresProgram, "halfSide", halfSide);
    setUniformInt(squaresProgram, "atlas", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, atlasPage);

    glBindVertexArray(squaresVAO);
    glBindBuffer(GL_ARRAY_BUFFER, squaresBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(squares.size() * sizeof(WorldSquare)), squares.data(), GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr, (GLsizei)squares.size());

    unbindTextures((unsigned)units);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, (GLuint)array);
    glActiveTexture((GLenum)unit);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)buffer);
    glBindVertexArray((GLuint)vao);
    glUseProgram((GLuint)program);
}
