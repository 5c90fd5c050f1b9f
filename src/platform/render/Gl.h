#pragma once
// The OpenGL 3.3 core entry points (OpenGL ES 3.0 with RG_GLES; prototypes, no loader) and small
// helpers shared by the 3D and UI drawing. Shaders are written once for GLSL 3.30 core and GLSL ES 3.00: the body is
// compiled after a version line chosen here.
#ifdef RG_GLES
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

#include <string>

namespace rg::gl {

// Compiles and links a program from vertex and fragment bodies; 0 (and a logged error) on failure.
GLuint BuildProgram(const char* name, const char* vertexBody, const char* fragmentBody);

// Every glDraw* of the renderers goes through these, counted in the renderer's `drawCalls`.
void DrawElements(int& drawCalls, GLenum mode, GLsizei count, GLenum type, const void* indices);
void DrawElementsInstanced(int& drawCalls, GLenum mode, GLsizei count, GLenum type, const void* indices,
                           GLsizei instances);

}  // namespace rg::gl
