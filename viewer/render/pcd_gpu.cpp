// Point-cloud dots on the GPU.
#define GL_GLEXT_PROTOTYPES 1
#include "render/pcd_gpu.h"

#include "common/log.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace qor {

namespace {

// Orthographic projection: the MVP's last row is (0, 0, 0, 1), so a point's
// clip coordinates are its normalized device coordinates. The depth is
// squeezed into (-1, 1), keeping its order, so that no point is clipped for
// its depth: the view shows points behind the eye and beyond the range
// like all others. The dot's centre goes to the fragment shader in pixels.
constexpr const char* kVertexShader = R"(#version 130
uniform mat4 mvp;
uniform vec2 viewSize;
uniform float pointSize;
in vec3 position;
in vec4 color;
flat out vec4 dotColor;
flat out vec2 dotCentre;
void main() {
    vec4 p = mvp * vec4(position, 1.0);
    gl_Position = vec4(p.xy, p.z / (1.0 + abs(p.z)), 1.0);
    gl_PointSize = pointSize;
    dotColor = vec4(color.rgb, 1.0);
    dotCentre = (p.xy * 0.5 + 0.5) * viewSize;
}
)";

// A dot covers the pixels whose centres lie within the radius of its centre.
constexpr const char* kFragmentShader = R"(#version 130
uniform float radius;
flat in vec4 dotColor;
flat in vec2 dotCentre;
out vec4 fragColor;
void main() {
    vec2 d = gl_FragCoord.xy - dotCentre;
    if (dot(d, d) > radius * radius) {
        discard;
    }
    fragColor = dotColor;
}
)";

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColorAttribute = 1;

// The square sprite (an odd number of pixels, centred on the pixel that
// holds the dot's centre) that holds every pixel centre within `radius`.
float spriteSize(float radius) { return 2.0f * std::ceil(radius) + 1.0f; }

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    return text.c_str();
}

GLuint compile(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = infoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The GL state the drawing changes, put back afterwards: the view draws in
// the middle of Dear ImGui's frame.
class SavedState {
public:
    SavedState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        pointSize = glIsEnabled(GL_PROGRAM_POINT_SIZE);
    }
    ~SavedState() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glDepthMask(depthMask);
        enable(GL_DEPTH_TEST, depthTest);
        enable(GL_BLEND, blend);
        enable(GL_SCISSOR_TEST, scissor);
        enable(GL_PROGRAM_POINT_SIZE, pointSize);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    static void enable(GLenum cap, GLboolean on) {
        if (on == GL_TRUE) {
            glEnable(cap);
        } else {
            glDisable(cap);
        }
    }

    GLint framebuffer = 0;
    GLint viewport[4] = {};
    GLint program = 0;
    GLint vertexArray = 0;
    GLfloat clearColor[4] = {};
    GLboolean depthMask = GL_TRUE;
    GLboolean depthTest = GL_FALSE;
    GLboolean blend = GL_FALSE;
    GLboolean scissor = GL_FALSE;
    GLboolean pointSize = GL_FALSE;
};

}  // namespace

bool PcdGpu::usable(int width, int height, float radius) {
    if (failed) {
        return false;
    }
    if (!created && !create()) {
        return false;
    }
    if (spriteSize(radius) > maxPointSize) {
        return fail("points of this size are not supported");
    }
    if ((width != pictureWidth || height != pictureHeight) && !resize(width, height)) {
        return false;
    }
    return true;
}

bool PcdGpu::create() {
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) {
        return fail("OpenGL 3.0 is not available");
    }
    std::string error;
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (vertex == 0) {
        return fail("vertex shader: ", error.c_str());
    }
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return fail("fragment shader: ", error.c_str());
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, kPositionAttribute, "position");
    glBindAttribLocation(program, kColorAttribute, "color");
    glBindFragDataLocation(program, 0, "fragColor");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const std::string log = infoLog(program, true);
        glDeleteProgram(program);
        program = 0;
        return fail("shader program: ", log.c_str());
    }
    mvpLocation = glGetUniformLocation(program, "mvp");
    viewSizeLocation = glGetUniformLocation(program, "viewSize");
    pointSizeLocation = glGetUniformLocation(program, "pointSize");
    radiusLocation = glGetUniformLocation(program, "radius");

    GLfloat sizes[2] = {0.0f, 0.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, sizes);
    maxPointSize = sizes[1];

    // Each point is a Point3d as it lies in memory: the colour word (bytes
    // R, G, B, A) and then x, y, z as floats.
    GLint lastArray = 0;
    GLint lastBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableVertexAttribArray(kPositionAttribute);
    glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(Point3d),
                          reinterpret_cast<const void*>(offsetof(Point3d, x)));
    glEnableVertexAttribArray(kColorAttribute);
    glVertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Point3d),
                          reinterpret_cast<const void*>(offsetof(Point3d, attr)));
    glBindVertexArray(static_cast<GLuint>(lastArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastBuffer));

    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &colorTexture);
    glGenRenderbuffers(1, &depthBuffer);
    created = true;
    stale = true;
    return true;
}

bool PcdGpu::resize(int width, int height) {
    GLint lastTexture = 0;
    GLint lastRenderbuffer = 0;
    GLint lastFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &lastRenderbuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &lastFramebuffer);
    // Nearest texels: the picture is shown pixel for pixel.
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(lastFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(lastRenderbuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        return fail("the framebuffer of the view is incomplete");
    }
    pictureWidth = width;
    pictureHeight = height;
    stale = true;
    return true;
}

void PcdGpu::upload(const std::vector<Point3d>& points) {
    if (!created) {
        return;
    }
    GLint lastBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // A new store each time: the GL need not wait for a drawing that still
    // reads the previous cloud.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Point3d)), points.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastBuffer));
    pointCount = static_cast<std::int32_t>(points.size());
    stale = true;
    ++uploadCount;
}

void PcdGpu::render(const Mat4& mvp, float radius) {
    if (!created || failed) {
        return;
    }
    if (!stale && mvp == drawnMvp && radius == drawnRadius) {
        return;
    }
    const SavedState saved;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, pictureWidth, pictureHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (pointCount > 0) {
        glEnable(GL_PROGRAM_POINT_SIZE);
        glUseProgram(program);
        glUniformMatrix4fv(mvpLocation, 1, GL_TRUE, &mvp[0][0]);
        glUniform2f(viewSizeLocation, static_cast<float>(pictureWidth), static_cast<float>(pictureHeight));
        glUniform1f(pointSizeLocation, spriteSize(radius));
        glUniform1f(radiusLocation, radius);
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_POINTS, 0, pointCount);
    }
    drawnMvp = mvp;
    drawnRadius = radius;
    stale = false;
    ++drawCount;
}

void PcdGpu::release() {
    if (created) {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &colorTexture);
        glDeleteRenderbuffers(1, &depthBuffer);
    }
    *this = PcdGpu();
}

bool PcdGpu::fail(const char* why, const char* detail) {
    if (!failed) {
        VIEWER_LOG("Point cloud drawn without the GPU: %s%s\n", why, detail);
    }
    failed = true;
    return false;
}

}  // namespace qor
