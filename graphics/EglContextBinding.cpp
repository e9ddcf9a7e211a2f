/*
 * Gives the program an off-screen desktop OpenGL context through EGL's Mesa surfaceless platform,
 * with no window system. choosePixelFormat opens the display and picks a config, preferring one
 * that can back a pbuffer. create then makes a context with either a pbuffer surface or a
 * framebuffer object holding colour and depth-stencil renderbuffers. All handles and the last
 * error live in State, and swap and readPixels act on whichever target create set up.
 * choosePixelFormat must succeed before create.
 */
#include "EglContextBinding.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

namespace {

// Larger surfaces are refused rather than allocated: 16384² RGBA is already 1 GiB.
constexpr int MaxSide = 16384;

// eglGetError reports the thread's latest EGL error, so this must run straight after the failing
// call, before another EGL call replaces it.
std::string eglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Matches name only as a whole space-separated entry. Searching "EGL_KHR_a" in "EGL_KHR_ab
// EGL_KHR_a" rejects the first hit because 'b' follows it, then resumes n characters on and
// accepts the second. A null list gives false.
bool hasExtension(const char* list, const char* name)
{
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    template <typename F>
    static bool load(F& f, const char* name)
    {
        f = reinterpret_cast<F>(eglGetProcAddress(name));
        return f != nullptr;
    }
    // Stops at the first name that cannot be found, so on false that pointer and every later one
    // may be null.
    bool loadAll()
    {
        return load(genFramebuffers, "glGenFramebuffers") && load(bindFramebuffer, "glBindFramebuffer")
            && load(deleteFramebuffers, "glDeleteFramebuffers")
            && load(genRenderbuffers, "glGenRenderbuffers") && load(bindRenderbuffer, "glBindRenderbuffer")
            && load(deleteRenderbuffers, "glDeleteRenderbuffers")
            && load(renderbufferStorage, "glRenderbufferStorage")
            && load(framebufferRenderbuffer, "glFramebufferRenderbuffer")
            && load(checkFramebufferStatus, "glCheckFramebufferStatus");
    }
};

}  // namespace

struct EglContextBinding::State {
    bool forceFramebufferObject = false;
    PixelFormat format;
    // Cleared at the start of every choosePixelFormat and set only on success; create refuses to
    // run while it is false.
    bool formatChosen = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // When false, create leaves surface empty and renders into the framebuffer object instead.
    bool pbufferConfig = false;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    FramebufferCalls fbo;
    // Non-zero only while a framebuffer-object context exists; usesFramebufferObject reports it.
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0};
    int width = 0;
    int height = 0;
    std::string error;

    bool fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    bool openDisplay();
    bool chooseConfig(EGLint surfaceType);
    bool makeFramebuffer();
    void destroyContext();
};

bool EglContextBinding::State::openDisplay()
{
    if (display != EGL_NO_DISPLAY) return true;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return fail("EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)");
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return fail("EGL lacks eglGetPlatformDisplayEXT");
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return fail(eglErrorText("eglGetPlatformDisplayEXT"));
    if (!eglInitialize(d, nullptr, nullptr)) return fail(eglErrorText("eglInitialize"));
    display = d;
    // Selects desktop OpenGL rather than EGL's default of OpenGL ES for contexts this thread
    // creates.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(eglErrorText("eglBindAPI(EGL_OPENGL_API)"));
    return true;
}

// Among the configs that meet the format, one without alpha is taken when there is one,
// so read-back pixels come out opaque.
bool EglContextBinding::State::chooseConfig(EGLint surfaceType)
{
    // The colour total is split evenly over red, green and blue, so 24 bits asks for 8 each; EGL
    // treats these sizes as minimums.
    const EGLint bits = format.colourBits / 3;
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, surfaceType,
        EGL_RED_SIZE, bits, EGL_GREEN_SIZE, bits, EGL_BLUE_SIZE, bits,
        EGL_DEPTH_SIZE, format.depthBits,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_NONE,
    };
    EGLint count = 0;
    // The first call only counts the matches, and the second fills a vector of that size. No error
    // is recorded here, which leaves the message to the caller.
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0) return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count) || count <= 0) return false;
    config = configs[0];
    for (EGLint i = 0; i < count; ++i) {
        EGLint alpha = 0;
        eglGetConfigAttrib(display, configs[static_cast<size_t>(i)], EGL_ALPHA_SIZE, &alpha);
        if (alpha == 0) {
            config = configs[static_cast<size_t>(i)];
            break;
        }
    }
    return true;
}

bool EglContextBinding::State::makeFramebuffer()
{
    // Needs the new context current, as create ensures. Names generated before a failure stay in
    // framebuffer and renderbuffers, and destroyContext deletes them.
    if (!fbo.loadAll()) return fail("the context has no framebuffer objects");
    fbo.genFramebuffers(1, &framebuffer);
    fbo.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    fbo.genRenderbuffers(2, renderbuffers);
    fbo.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    fbo.renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    fbo.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    fbo.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("the framebuffer object is incomplete");
    // With no window buffer, drawing and reading are pointed at the colour attachment explicitly.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

void EglContextBinding::State::destroyContext()
{
    if (display == EGL_NO_DISPLAY) return;
    // The context is made current first so the deletes reach the objects it owns. If that fails,
    // the deletes are skipped, but the names are still zeroed below.
    if (context != EGL_NO_CONTEXT && framebuffer
        && eglMakeCurrent(display, surface, surface, context)) {
        fbo.deleteFramebuffers(1, &framebuffer);
        fbo.deleteRenderbuffers(2, renderbuffers);
    }
    framebuffer = 0;
    renderbuffers[0] = renderbuffers[1] = 0;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    surface = EGL_NO_SURFACE;
    context = EGL_NO_CONTEXT;
}

EglContextBinding::EglContextBinding() : EglContextBinding(false) {}

EglContextBinding::EglContextBinding(bool forceFramebufferObject) : state(std::make_unique<State>())
{
    state->forceFramebufferObject = forceFramebufferObject;
}

EglContextBinding::~EglContextBinding()
{
    state->destroyContext();
    // The display is shared by every binding in the process, so it stays initialised.
}

bool EglContextBinding::choosePixelFormat(const PixelFormat& format)
{
    State& s = *state;
    s.format = format;
    s.formatChosen = false;
    if (!s.openDisplay()) return false;
    // A pbuffer cannot be double buffered in EGL; the frame is read back before the swap,
    // so a single buffer serves the same purpose.
    s.pbufferConfig = !s.forceFramebufferObject && s.chooseConfig(EGL_PBUFFER_BIT);
    // A pbuffer config is tried first unless the framebuffer object is forced. A surface type of 0
    // then accepts a config that supports no surface at all.
    if (!s.pbufferConfig && !s.chooseConfig(0))
        return s.fail("no EGL configuration has " + std::to_string(format.colourBits)
                      + " colour and " + std::to_string(format.depthBits) + " depth bits for desktop OpenGL");
    s.formatChosen = true;
    return true;
}

bool EglContextBinding::create(int w, int h)
{
    State& s = *state;
    if (!s.formatChosen) return s.fail("create called before a pixel format was chosen");
    if (w < 0 || h < 0 || w > MaxSide || h > MaxSide)
        return s.fail("surface size " + std::to_string(w) + " x " + std::to_string(h)
                      + " is outside 0 to " + std::to_string(MaxSide));
    // Any earlier context goes first, so a resize is a full recreate: GL objects made in the old
    // context do not survive it.
    s.destroyContext();
    // A minimised window has no pixels, but the surface still needs one.
    s.width = w > 0 ? w : 1;
    s.height = h > 0 ? h : 1;

    s.context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, nullptr);
    if (s.context == EGL_NO_CONTEXT) return s.fail(eglErrorText("eglCreateContext"));
    if (s.pbufferConfig) {
        const EGLint attributes[] = {EGL_WIDTH, s.width, EGL_HEIGHT, s.height, EGL_NONE};
        s.surface = eglCreatePbufferSurface(s.display, s.config, attributes);
        if (s.surface == EGL_NO_SURFACE) {
            s.destroyContext();
            return s.fail(eglErrorText("eglCreatePbufferSurface"));
        }
    }
    // On the framebuffer-object path surface is EGL_NO_SURFACE, so this binds the context with no
    // default framebuffer.
    if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context)) {
        s.destroyContext();
        return s.fail(eglErrorText("eglMakeCurrent"));
    }
    if (!s.pbufferConfig && !s.makeFramebuffer()) {
        // The message makeFramebuffer left is copied out before teardown and recorded again as the
        // failure.
        const std::string why = s.error;
        s.destroyContext();
        return s.fail(why);
    }
    s.error.clear();
    return true;
}

bool EglContextBinding::makeCurrent()
{
    State& s = *state;
    if (s.context == EGL_NO_CONTEXT) return s.fail("there is no context to make current");
    if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context)) return s.fail(eglErrorText("eglMakeCurrent"));
    return true;
}

void EglContextBinding::swap()
{
    State& s = *state;
    if (s.context == EGL_NO_CONTEXT) return;
    // For a pbuffer, EGL defines the swap as having no visible effect; on the framebuffer-object
    // path, glFlush only submits the queued commands.
    if (s.surface != EGL_NO_SURFACE) eglSwapBuffers(s.display, s.surface);
    else glFlush();
}

int EglContextBinding::width() const { return state->width; }
int EglContextBinding::height() const { return state->height; }
std::string EglContextBinding::error() const { return state->error; }
bool EglContextBinding::usesFramebufferObject() const { return state->framebuffer != 0; }

Image EglContextBinding::readPixels()
{
    Image image;
    // A failed makeCurrent returns an image of size zero with no pixels, and the reason is left in
    // error.
    if (!makeCurrent()) return image;
    State& s = *state;
    image.width = s.width;
    image.height = s.height;
    const size_t rowBytes = static_cast<size_t>(s.width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(s.height));
    // Pack state is pushed and reset so rows arrive tightly packed at width × 4 bytes, then
    // restored for the caller.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    image.rgba.resize(bottomUp.size());
    // GL returns the bottom row first, so rows are reversed to put the top row first: with height
    // 3, image row 0 copies buffer row 2.
    for (int y = 0; y < s.height; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * rowBytes],
                    &bottomUp[static_cast<size_t>(s.height - 1 - y) * rowBytes], rowBytes);
    return image;
}
