/*
 * Keeps a framebuffer and its attachments matched to a requested size and sample count. ensure()
 * can be called every frame: it returns at once when nothing changed, and otherwise drops the old
 * objects and builds new ones. The owner must call release() while the GL context is current,
 * since nothing is freed on destruction, and a copy would share the same handles.
 */
#pragma once
// An offscreen image: colour (a texture, or a multisampled renderbuffer) and
// depth, remade only when its size or sample count changes.
#include "platform/render/gl_api.h"

namespace engine {

struct GlTarget {
    GLuint fbo = 0, color_tex = 0, color_rb = 0, depth_rb = 0;
    int width = 0, height = 0, samples = 0;

    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color_tex) glDeleteTextures(1, &color_tex);
        if (color_rb) glDeleteRenderbuffers(1, &color_rb);
        if (depth_rb) glDeleteRenderbuffers(1, &depth_rb);
        *this = {};
    }

    void ensure(int w, int h, int s) {
        // This early return binds nothing, while a rebuild leaves the new framebuffer bound, so
        // callers bind it themselves.
        if (fbo && w == width && h == height && s == samples) return;
        release();
        width = w;
        height = h;
        samples = s;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (s > 0) {
            glGenRenderbuffers(1, &color_rb);
            glBindRenderbuffer(GL_RENDERBUFFER, color_rb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb);
        } else {
            glGenTextures(1, &color_tex);
            glBindTexture(GL_TEXTURE_2D, color_tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // The default minifying filter expects mipmaps, which this texture lacks.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_tex, 0);
        }
        glGenRenderbuffers(1, &depth_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_rb);
        // Depth needs the same sample count as colour, or the framebuffer is incomplete.
        if (s > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb);
    }
};

} // namespace engine
