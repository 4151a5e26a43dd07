/*
 * Turns the UI elements into one list of textured, coloured triangles each frame and draws it
 * blended over the framebuffer. The painting walks the elements back to front; images, focus rings
 * and labels all append quads, and neighbours with the same texture share a run, so one upload
 * serves a few draw calls. Texts are rendered by SDL_ttf into textures kept in a cache, which the
 * 3D texts use too. Old cache entries are dropped only while painting, after the elements have
 * been gathered.
 */
#include "platform/render/internal/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include "platform/render/gl_api.h"
#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"
#include "platform/render/internal/gl_shader.h"
#include "platform/render/internal/gpu_resources.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

// Maps pixels to clip space: on a screen 800 wide, x = 0 becomes -1, 400 becomes 0 and 800 becomes
// 1. y is not flipped, so pixel rows count upwards from the bottom.
const char* ui_vs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is multiplied by the vertex colour, so a white texel gives the plain colour and
// solid quads need no shader of their own.
const char* ui_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 frag;
void main() { frag = texture(u_texture, v_uv) * v_color; }
)";

// Uploaded as it lies in memory. The attribute offsets in the constructor (0, 2 and 4 floats)
// follow this order, so a field moved or added here must be matched there.
struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
};

// Texts kept drawn this many frames after their last use.
constexpr std::int64_t text_keep_frames = 120;

} // namespace

// Holds the GL objects, the fonts and the text cache for the whole life of the pass. Both
// construction and destruction call GL, so the context must be current at both ends.
struct UiPass::Impl {
    Engine& engine;
    GpuResources& gpu;
    GLuint program = 0, vao = 0, vbo = 0, white = 0;
    GLint u_screen = -1, u_texture = -1;
    // Size in bytes of the storage behind the vertex buffer; it grows and never shrinks.
    std::size_t vbo_capacity = 0;

    // One run of quads sharing a texture.
    struct Run {
        // Counted in vertices, not quads: a run of two quads has a count of 12.
        GLuint texture;
        std::size_t first, count;
    };
    std::vector<Vertex> vertices;
    std::vector<Run> runs;

    // Fonts by pixel size; texts rendered once and kept while in use.
    std::string font_path;
    // SDL reads this memory in place without copying it, so it must stay unchanged until the fonts
    // opened from it are closed.
    std::string font_bytes; // the whole font file, which every size opened reads from
    bool font_error_logged = false;
    bool ttf_ready = false;
    // A size that failed to open is kept as null, so it is not tried again on every call.
    std::map<int, TTF_Font*> fonts;
    std::map<int, TTF_Font*> edge_fonts; // the same sizes drawn with an outline
    // The map entry owns its texture, which is deleted when the entry expires or the pass is
    // destroyed; the struct itself frees nothing, so copying it is harmless but erasing it alone
    // would leak.
    struct TextEntry {
        GLuint texture = 0;
        int w = 0, h = 0;
        std::int64_t last_used = 0;
    };
    // Transparent, so a lookup needs no copy of the text.
    // Looked up by a string_view key without building a string; both sides are
    // compared as views, since not every standard library orders a tuple of a
    // string against a tuple of a view.
    struct TextKeyLess {
        using is_transparent = void;
        template <class K> static std::tuple<std::string_view, int, int, int> view(const K& k) {
            return {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)};
        }
        template <class A, class B> bool operator()(const A& a, const B& b) const { return view(a) < view(b); }
    };
    // The key is the text, pixel size, wrap width and alignment, since each of them changes the
    // picture. Map nodes do not move, so a pointer to an entry holds until that entry is erased,
    // even when others are added.
    std::map<std::tuple<std::string, int, int, int>, TextEntry, TextKeyLess> texts;

    Impl(Engine& e, GpuResources& g) : engine(e), gpu(g) {
        program = link_program(ui_vs, ui_fs, e.log());
        u_screen = glGetUniformLocation(program, "u_screen");
        u_texture = glGetUniformLocation(program, "u_texture");
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // The vertex array records these three attributes together with the buffer bound at this
        // moment, so painting only has to bind the vertex array to get the layout back.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(4 * sizeof(float)));
        glBindVertexArray(0);
        const std::uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // The default minifying filter expects mipmaps, and this texture has a single level;
        // without this line it would be incomplete and not sample as white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        std::string error;
        font_path = find_ui_font(error);
        // An empty font_path is the switch that turns texts off: each failure from here on clears
        // it, and the font lookups return null at once. The rest of the UI still draws.
        if (!font_path.empty() && read_regular_file(font_path, FileKind::font, font_bytes, error) != FileRead::ok) {
            if (error.empty()) error = font_path + ": no such file";
            error += "; texts are not drawn";
            font_path.clear();
        }
        if (font_path.empty()) {
            engine.log().error(error);
            // The reason has been logged already, so the later message about a font that does not
            // open is held back.
            font_error_logged = true;
        } else if (TTF_Init() != 0) {
            engine.log().error(fmt::format("texts are not drawn: {}", TTF_GetError()));
            font_path.clear();
        } else {
            ttf_ready = true;
        }
    }

    ~Impl() {
        for (auto& [k, t] : texts) glDeleteTextures(1, &t.texture);
        // Fonts have to be closed before TTF_Quit shuts the library down, and while font_bytes
        // still exists. Members are destroyed after this body, so that order holds.
        for (auto* m : {&fonts, &edge_fonts})
            for (auto& [k, f] : *m)
                if (f) TTF_CloseFont(f);
        if (ttf_ready) TTF_Quit();
        glDeleteTextures(1, &white);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }

    TTF_Font* font(int px) {
        if (font_path.empty()) return nullptr;
        // The clamped size is also the cache key, so requests for 600 and 512 pixels share one
        // font.
        px = std::clamp(px, 4, 512);
        auto it = fonts.find(px);
        if (it != fonts.end()) return it->second;
        // The 1 hands the stream to SDL_ttf, which closes it with the font, or at once if opening
        // fails.
        TTF_Font* f =
            TTF_OpenFontRW(SDL_RWFromConstMem(font_bytes.data(), static_cast<int>(font_bytes.size())), 1, px);
        if (!f && !font_error_logged) {
            engine.log().error(fmt::format("font {} does not open: {}; texts are not drawn", font_path, TTF_GetError()));
            font_error_logged = true;
        }
        if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        fonts.emplace(px, f);
        return f;
    }

    // Every text carries a dark outline, baked into its picture, so light
    // text stays readable over a light scene (a white HUD over white
    // bunnies) at no cost per frame. Its width in pixels for a font size.
    static int outline_of(int px) { return std::max(1, px / 14); }

    // Gives a second font object for each size, because the outline is a setting of the font
    // itself: setting it on the plain font would also fatten the ink. Null means the text is drawn
    // without a rim.
    TTF_Font* edge_font(int px) {
        if (font_path.empty()) return nullptr;
        px = std::clamp(px, 4, 512);
        auto it = edge_fonts.find(px);
        if (it != edge_fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(font_path.c_str(), px);
        if (f) {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            // At 48 pixels the outline is 48 / 14 = 3 pixels wide; below 28 pixels it is 1, the
            // least allowed.
            TTF_SetFontOutline(f, outline_of(px));
        }
        edge_fonts.emplace(px, f);
        return f;
    }

    // The text in white ink over its dark outline (the vertex colour tints
    // the ink; the outline stays dark), or the plain text when the outline
    // cannot be drawn.
    static SDL_Surface* outlined(TTF_Font* f, TTF_Font* edge, const std::string& s, int wrap, int ring) {
        const SDL_Color white_ink{255, 255, 255, 255}, dark{0, 0, 0, 200};
        // A wrap of 0 breaks lines only at newlines, and negative widths are treated the same way.
        // The returned surface belongs to the caller, who must free it.
        SDL_Surface* fill = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), white_ink, static_cast<Uint32>(std::max(wrap, 0)));
        if (!fill || !edge) return fill;
        // Outlined lines are wider by the ring on both sides, so the limit grows with them: 200
        // with a ring of 3 becomes 206. Otherwise the rim could break its lines at other words
        // than the ink.
        SDL_Surface* rim = TTF_RenderUTF8_Blended_Wrapped(edge, s.c_str(), dark,
                                                          static_cast<Uint32>(wrap > 0 ? wrap + 2 * ring : 0));
        SDL_Surface* out = rim ? SDL_ConvertSurfaceFormat(rim, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (rim) SDL_FreeSurface(rim);
        if (!out) return fill;
        SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
        // The rim's picture starts one ring further left and higher than the ink's, so the ink is
        // moved in by that much to sit in the middle of its outline.
        SDL_Rect at{ring, ring, fill->w, fill->h};
        SDL_BlitSurface(fill, nullptr, out, &at);
        SDL_FreeSurface(fill);
        return out;
    }

    // `align`: 0 left, 1 centre, 2 right, for the lines of wrapped text.
    const TextEntry* text(const std::string& s, int px, int wrap, int align) {
        // Null comes back for an empty text, a missing font or a failed rendering. Failures are
        // not cached, so the next call tries again.
        if (s.empty()) return nullptr;
        auto it = texts.find(std::make_tuple(std::string_view(s), px, wrap, align));
        if (it != texts.end()) {
            // Marking the use here is what keeps a text alive; one that is asked for in each frame
            // is rendered once.
            it->second.last_used = engine.time().frame_count();
            return &it->second;
        }
        TTF_Font* f = font(px);
        if (!f) return nullptr;
        TTF_Font* edge = edge_font(px);
        const int wrapped_align = align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_LEFT;
        // Fonts are shared by all texts of a size and remember the last alignment set, so it has
        // to be set before each rendering, on both fonts alike.
        TTF_SetFontWrappedAlign(f, wrapped_align);
        if (edge) TTF_SetFontWrappedAlign(edge, wrapped_align);
        // The size is clamped just as the font lookups clamp it, so the ring equals the outline
        // the edge font was given. For 600 pixels both use 512, which gives 36.
        SDL_Surface* rendered = outlined(f, edge, s, wrap, outline_of(std::clamp(px, 4, 512)));
        if (!rendered) return nullptr;
        // On a little-endian machine this format lies in memory as red, green, blue, alpha, the
        // byte order the upload below names.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(rendered);
        if (!rgba) return nullptr;
        TextEntry e;
        e.w = rgba->w;
        e.h = rgba->h;
        e.last_used = engine.time().frame_count();
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        // SDL may pad its rows, so GL is told the real row length in pixels: a pitch of 416 bytes
        // is 104 pixels, even if the picture is only 101 wide.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.w, e.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        // This setting is global to the context; left in place it would skew later uploads of
        // other widths.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Without clamping, linear filtering at the border would mix in pixels from the opposite
        // edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        SDL_FreeSurface(rgba);
        return &texts.emplace(std::make_tuple(s, px, wrap, align), e).first->second;
    }

    void forget_unused_texts() {
        const std::int64_t now = engine.time().frame_count();
        for (auto it = texts.begin(); it != texts.end();) {
            // A text last used in frame 100 survives frame 220 and goes in frame 221.
            if (now - it->second.last_used > text_keep_frames) {
                glDeleteTextures(1, &it->second.texture);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A quad from (x0, y0) to (x1, y1) in pixels; uv v = 0 at the top of the picture.
    void quad(GLuint tex, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, vec4 c) {
        // Only the last run can be extended. A texture that returns after another one starts a new
        // run, because joining the earlier run would change which quad covers which.
        if (runs.empty() || runs.back().texture != tex) runs.push_back({tex, vertices.size(), 0});
        // y0 is the lower edge on screen and takes v1, while the upper edge takes v0; this turns
        // pictures stored top row first the right way up.
        const Vertex a{x0, y0, u0, v1, c.x, c.y, c.z, c.w}, b{x1, y0, u1, v1, c.x, c.y, c.z, c.w},
            d{x1, y1, u1, v0, c.x, c.y, c.z, c.w}, e{x0, y1, u0, v0, c.x, c.y, c.z, c.w};
        for (const Vertex& v : {a, b, d, a, d, e}) vertices.push_back(v);
        runs.back().count += 6;
    }

    // Appends one quad for the image, tinted, or nothing at all when the resulting alpha is zero.
    // An image without a sprite texture becomes a plain rectangle of its colour.
    void image(const Image& img, const ScreenRect& r, vec4 tint) {
        const vec4 c = img.color * tint;
        if (c.w <= 0.f) return;
        GLuint tex = white;
        float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
        if (img.sprite && img.sprite->texture) {
            const Sprite& s = *img.sprite.get();
            tex = gpu.texture(s.texture);
            // At least 1, so a texture without a size cannot cause a division by zero.
            const float tw = static_cast<float>(std::max(s.texture->width, 1));
            const float th = static_cast<float>(std::max(s.texture->height, 1));
            // The renderer keeps textures bottom row first, as sprite rectangles count.
            v0 = 1.f;
            v1 = 0.f;
            // In a texture 256 high, a sprite at y 64 with height 32 gets v1 = 0.25 and v0 =
            // 0.375. A sprite rectangle with no width or height shows the whole texture.
            if (s.width > 0.f && s.height > 0.f) {
                u0 = s.x / tw;
                u1 = (s.x + s.width) / tw;
                v1 = s.y / th;
                v0 = (s.y + s.height) / th;
            }
        }
        quad(tex, r.min.x, r.min.y, r.max().x, r.max().y, u0, v0, u1, v1, c);
    }

    // Four bars lie outside the rectangle, t pixels thick. The lower and upper ones include the
    // corners and the side ones fit between them, so none overlap.
    void ring(const ScreenRect& r, float t) {
        constexpr vec4 gold{1.f, 0.82f, 0.2f, 1.f};
        const float x0 = r.min.x - t, y0 = r.min.y - t, x1 = r.max().x + t, y1 = r.max().y + t;
        quad(white, x0, y0, x1, r.min.y, 0.f, 0.f, 1.f, 1.f, gold);
        quad(white, x0, r.max().y, x1, y1, 0.f, 0.f, 1.f, 1.f, gold);
        quad(white, x0, r.min.y, r.min.x, r.max().y, 0.f, 0.f, 1.f, 1.f, gold);
        quad(white, r.max().x, r.min.y, x1, r.max().y, 0.f, 0.f, 1.f, 1.f, gold);
    }

    void label(const Text& t, const ScreenRect& r, float scale) {
        if (t.text.empty() || t.color.w <= 0.f) return;
        // The font is rendered at its final size on screen rather than stretched: size 14 at scale
        // 1.5 asks for 21 pixels.
        const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(t.fontSize) * scale)));
        const int a = static_cast<int>(t.alignment);
        // Alignment counts row by row from the upper left: 5 gives column 2 and row 1, the right
        // edge at middle height.
        const int col = a % 3, row = a / 3;
        // The width is kept at 1 or more because 0 would turn wrapping off.
        const TextEntry* e = text(t.text, px, std::max(1, static_cast<int>(r.size.x)), col);
        if (!e) return;
        const float w = static_cast<float>(e->w), h = static_cast<float>(e->h);
        const float x = col == 0 ? r.min.x : col == 1 ? r.min.x + (r.size.x - w) * 0.5f : r.max().x - w;
        // y grows upwards, so the top row hangs from the rectangle's upper edge. A text taller
        // than its rectangle runs out of it; nothing is clipped.
        const float y = row == 0 ? r.max().y - h : row == 1 ? r.min.y + (r.size.y - h) * 0.5f : r.min.y;
        // Whole pixels keep glyphs sharp.
        const float fx = std::round(x), fy = std::round(y);
        quad(e->texture, fx, fy, fx + w, fy + h, 0.f, 0.f, 1.f, 1.f, t.color);
    }

    void paint(int w, int h) {
        UiSystem* ui = engine.system<UiSystem>();
        if (!ui) return;
        // Comes before any screen rectangle is read or the pointer is tested, so that both use the
        // canvases fitted to this size.
        apply_canvas_scaler(*ui, {static_cast<float>(w), static_cast<float>(h)});
        vertices.clear();
        runs.clear();
        const Input& in = engine.input();
        Button* pressed = ui->pressed_button();
        // A captured cursor points at nothing, so no button lights up under it.
        Button* hovered = engine.cursor_captured() ? nullptr : ui->button_at(in.pointer_position());
        Button* focused = ui->focused_button();
        for (GameObject* o : ui->elements_back_to_front()) {
            const RectTransform* rt = o->get_component<RectTransform>();
            if (!rt) continue;
            const ScreenRect r = rt->screen_rect();
            if (const Image* img = o->get_component<Image>(); img && img->is_active_and_enabled()) {
                vec4 tint(1.f);
                if (const Button* b = o->get_component<Button>(); b && b->is_active_and_enabled())
                    tint = b->tint(b == pressed ? Button::State::pressed
                                   : b == hovered || b == focused ? Button::State::highlighted
                                                                  : Button::State::normal);
                // Image, ring and text are appended in this order, so an element's text lies over
                // its own picture.
                image(*img, r, tint);
            }
            // A key or pad player sees where the focus is: a ring round the button.
            if (focused && &focused->game_object() == o) ring(r, std::max(3.f, std::round(4.f * o->lossy_scale().y)));
            if (const Text* t = o->get_component<Text>(); t && t->is_active_and_enabled())
                label(*t, r, o->lossy_scale().y);
        }
        // Safe for the runs just gathered: their texts were marked with the current frame, so none
        // of those textures is deleted before it is drawn.
        forget_unused_texts();
        if (vertices.empty()) return;

        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque framebuffer stays opaque: 0.5 over 1 gives
        // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, w, h);
        glUseProgram(program);
        glUniform2f(u_screen, static_cast<float>(w), static_cast<float>(h));
        glUniform1i(u_texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const std::size_t bytes = vertices.size() * sizeof(Vertex);
        if (bytes > vbo_capacity) {
            // At least doubling keeps reallocations rare. Ten quads take 1920 bytes; an eleventh
            // needs 2112, and the buffer grows to 3840.
            vbo_capacity = std::max(bytes, vbo_capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbo_capacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
        for (const Run& run : runs) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
    }
};

UiPass::UiPass(Engine& engine, GpuResources& gpu) : impl_(std::make_unique<Impl>(engine, gpu)) {}
UiPass::~UiPass() = default;

void UiPass::paint(int width, int height) { impl_->paint(width, height); }

// Lines are centred. The texture stays the cache's property: callers must not delete it and should
// ask again each frame, which also keeps it from expiring. On 0, w and h are left as they were.
unsigned UiPass::text_texture(const std::string& text, int pixel_size, int wrap_width, int& w, int& h) {
    const auto* e = impl_->text(text, pixel_size, wrap_width, 1);
    if (!e) return 0;
    w = e->w;
    h = e->h;
    return e->texture;
}

} // namespace engine
