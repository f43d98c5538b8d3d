// The Quark mesh operations: OBJ import, OBJ to ".qrk" conversion and ".qrk" loading. The
// formats are read without OpenGL (meshformat.h); here the result is uploaded or written.
#include "fileutil.h"
#include "meshformat.h"
#include "quark.h"
#include "resources.h"
#include <iostream>
#include <new>

// A new vertex array with its vertex and index buffers holding the mesh, one float
// attribute per table entry at a running offset. The vertex array is left bound.
static GLuint uploadMesh(const MeshData& mesh) {
    GLuint vao = createVertexArray();
    GLuint vbo = createVertexBuffer();
    GLuint ibo = createIndexBuffer();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(mesh.values.size() * sizeof(float)), mesh.values.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = (GLsizei)meshStride(mesh);
    GLsizei offset = 0;
    for (size_t i = 0; i < mesh.counts.size(); i++) {
        setFloatAttribute(mesh.locations[i], mesh.counts[i], stride, offset);
        offset += mesh.counts[i];
    }
    return vao;
}

// A file that cannot be opened or read gives the empty mesh, and its line says why.
void Quark::loadObj(std::string path) {
    MeshData mesh;
    importObjFile(path, mesh);
    GLuint vao = uploadMesh(mesh);
    std::cout << mesh.indices.size() << std::endl;
    setVAO(vao, (int)mesh.indices.size());
}

// Nothing is written when the OBJ cannot be read: a ".qrk" beside it stays as it was.
void Quark::convertObjToQrk(std::string path) {
    if (path.size() < 4) {
        std::cout << "ERROR! Couldn't name a .qrk file after \"" << path << "\"!" << std::endl;
        return;
    }
    MeshData mesh;
    if (!importObjFile(path, mesh)) return;
    std::vector<unsigned char> image;
    try {
        image = encodeQrk(mesh);
    } catch (const std::bad_alloc&) { // the mesh, at least, fitted
        std::cout << "ERROR! Couldn't make a .qrk file after \"" << path << "\": " << outOfMemory(qrkSize(mesh)) << "!"
                  << std::endl;
        return;
    }
    // A line per index, unflushed: a flush a line would cost a system call each. The "FILE: "
    // line of the write, which follows in every case, flushes them all.
    for (size_t i = 0; i < mesh.indices.size(); i++) std::cout << i << (i + 1 < mesh.indices.size() ? ", \n" : "\n");
    std::string output = path.substr(0, path.size() - 4) + ".qrk";
    writeFileBytes(output.c_str(), reinterpret_cast<const char*>(image.data()), (long long)image.size());
}

void Quark::loadQrk(std::string path) {
    MeshData mesh;
    std::string problem;
    if (!decodeQrk(readFileBytes(path.c_str(), false), mesh, problem)) {
        std::cout << "ERROR! Couldn't load mesh \"" << path << "\": " << problem << "!" << std::endl;
        return;
    }
    GLuint vao = uploadMesh(mesh);
    glBindVertexArray(0);
    setVAO(vao, (int)mesh.indices.size());
}
