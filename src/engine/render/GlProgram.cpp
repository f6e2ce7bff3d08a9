/*
 * Compiles two shader stages and links them into one GL program. A failure at either step is
 * logged with the driver's message, the GL objects made so far are deleted, and 0 is returned, so
 * a caller has nothing to clean up.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include "engine/Log.h"

namespace vr360 {
namespace {
std::uint64_t gLinked = 0;

GLuint CompileStage(GLenum stage, const char* source, const std::string& name) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        Log::Error("shader " + name + " does not compile: " + text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::uint32_t BuildGlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource) {
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, name);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, name);
    // Checked only after both stages were compiled, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    ++gLinked;
    // GL only marks an attached shader for deletion and keeps it until the program goes, so from
    // here the program is the one object left to own.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(program, sizeof text, nullptr, text);
        Log::Error("shader " + name + " does not link: " + text);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::uint64_t GlProgramsLinked() { return gLinked; }

}  // namespace vr360
