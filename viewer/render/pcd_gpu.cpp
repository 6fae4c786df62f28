// Point-cloud dots on the GPU.
#define GL_GLEXT_PROTOTYPES 1
#include "render/pcd_gpu.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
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

// Dots drawn and flushed together (see draw()): under Mesa's llvmpipe a
// VGA cloud in one batch binds about 25 MB more at its peak than in batches
// of this size, which cost no more time.
constexpr std::int32_t kBatch = 8192;

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColorAttribute = 1;

// The square sprite around the dot's centre that holds every pixel centre
// within `radius` of it; the fragment shader leaves out its corners.
float spriteSize(float radius) { return 2.0f * std::ceil(radius); }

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

}  // namespace

bool PcdGpu::create(std::string& why) {
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) {
        why = "OpenGL 3.0 is not available";
        return false;
    }
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, why);
    if (vertex == 0) {
        why = "vertex shader: " + why;
        return false;
    }
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader, why);
    if (fragment == 0) {
        glDeleteShader(vertex);
        why = "fragment shader: " + why;
        return false;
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
        why = "shader program: " + infoLog(program, true);
        glDeleteProgram(program);
        program = 0;
        return false;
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
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &depthBuffer);
    created = true;
    return true;
}

void PcdGpu::upload(const std::vector<Point3d>& points) {
    if (!created) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The store grows to the largest cloud and is kept: a new store for
    // every cloud would be a new allocation of megabytes every frame.
    const auto bytes = static_cast<GLsizeiptr>(points.size() * sizeof(Point3d));
    if (bytes > bufferBytes) {
        glBufferData(GL_ARRAY_BUFFER, bytes, points.data(), GL_DYNAMIC_DRAW);
        bufferBytes = bytes;
    } else if (bytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, points.data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    pointCount = static_cast<std::int32_t>(points.size());
}

bool PcdGpu::draw(unsigned int target, int width, int height, const Mat4& mvp, float radius, std::string& why) {
    if (!created) {
        why = "not created";
        return false;
    }
    if (spriteSize(radius) > maxPointSize) {
        why = "points of this size are not supported";
        return false;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (width != depthWidth || height != depthHeight) {
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        depthWidth = width;
        depthHeight = height;
    }
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        why = "the picture of the view cannot be drawn into";
        return false;
    }
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (pointCount > 0) {
        glEnable(GL_PROGRAM_POINT_SIZE);
        glUseProgram(program);
        glUniformMatrix4fv(mvpLocation, 1, GL_TRUE, &mvp[0][0]);
        glUniform2f(viewSizeLocation, static_cast<float>(width), static_cast<float>(height));
        glUniform1f(pointSizeLocation, spriteSize(radius));
        glUniform1f(radiusLocation, radius);
        glBindVertexArray(vertexArray);
        // In batches, each handed to the rasteriser on its own: a software
        // rasteriser keeps every primitive of a batch binned in memory
        // (hundreds of bytes a dot), and rasterises one batch while the
        // next is set up.
        for (std::int32_t first = 0; first < pointCount; first += kBatch) {
            glDrawArrays(GL_POINTS, first, std::min(kBatch, pointCount - first));
            glFlush();
        }
        glBindVertexArray(0);
        glUseProgram(0);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return true;
}

void PcdGpu::release() {
    if (created) {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &depthBuffer);
    }
    created = false;
    program = vertexArray = vertexBuffer = framebuffer = depthBuffer = 0;
    depthWidth = depthHeight = 0;
    pointCount = 0;
    bufferBytes = 0;
}

}  // namespace qor
