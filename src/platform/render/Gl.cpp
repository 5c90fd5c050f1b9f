/*
 * Builds shader programs from bodies that carry no version line, and counts draw calls.
 * BuildProgram compiles both stages, links them and releases its shader objects whether or not
 * that worked; a failure is logged under the caller's name for the program and comes back as 0.
 * The draw wrappers add one to the caller's counter and pass the rest on to GL.
 */
#include "platform/render/Gl.h"

#include <algorithm>
#include <vector>

#include "platform/Facades.h"

namespace rg::gl {
namespace {

// GLSL ES 3.00 needs `#version 300 es` and a default float precision; highp avoids depth errors.
#ifdef RG_GLES
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
constexpr const char* kHeader = "#version 330 core\n";
#endif

GLuint Compile(const char* name, GLenum kind, const char* body) {
    const GLuint shader = glCreateShader(kind);
    // GL joins the strings in order, which puts the version line first, where GLSL requires it.
    const char* sources[] = {kHeader, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so the log reads as an empty string when the reported length
        // is 0.
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        Log::Error(std::string("shader ") + name + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " +
                   log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vertexBody, const char* fragmentBody) {
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexBody);
    const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentBody);
    // Checked only after both stages have compiled, so errors in both are logged in one run; a
    // stage that did build must be freed here.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion and goes when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        Log::Error(std::string("shader ") + name + " (link): " + log.data());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void DrawElements(int& drawCalls, GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++drawCalls;
    glDrawElements(mode, count, type, indices);
}

void DrawElementsInstanced(int& drawCalls, GLenum mode, GLsizei count, GLenum type, const void* indices,
                           GLsizei instances) {
    // An instanced draw counts once, however many instances it has.
    ++drawCalls;
    glDrawElementsInstanced(mode, count, type, indices, instances);
}

}  // namespace rg::gl
