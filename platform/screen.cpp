// screen.cpp: the preview window through SDL2.
#include "platform/screen.h"

#include <SDL2/SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>
#include <vector>

// The one preview window.
static struct {
    SDL_Window *win = nullptr;
    SDL_Surface *pic = nullptr;   // the picture, redrawn on every expose
    // Size of pic in pixels, set together with it by vt_open and vt_show_rgb. vt_close leaves the
    // old numbers, so a null pic is what tells vt_show to do nothing.
    int w = 0, h = 0;
} vt;

// Start the video system on a real display. Left to itself SDL falls back
// to a driver that draws into memory only, which would leave the user
// waiting at a window nobody can see; such drivers are used only when asked
// for by name (SDL_VIDEODRIVER).
static int vt_init_video(char *err, int errlen) {
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    // An empty value counts as unset. With a name given, a failure is final and the list below is
    // not tried.
    if (asked && *asked) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return 0;
        std::snprintf(err, errlen, "%s", SDL_GetError());
        return -1;
    }
    static const char *const shown[] = {"x11", "wayland", "KMSDRM"};
    // The empty string marks that no error is recorded yet, so the text kept is that of the first
    // driver that failed.
    err[0] = 0;
    for (const char *d : shown) {
        // SDL_Init(0) starts the library without video, which lets SDL_VideoInit be given a driver
        // by name. SDL_Quit undoes it before the next try.
        if (SDL_Init(0) != 0) break;
        if (SDL_VideoInit(d) == 0) return 0;
        if (!err[0]) std::snprintf(err, errlen, "%s", SDL_GetError());
        SDL_Quit();
    }
    if (!err[0]) std::snprintf(err, errlen, "%s", SDL_GetError());
    return -1;
}

int vt_open(int w, int h, const char *driver_dir, char *err, int errlen) {
    (void)driver_dir;
    if (vt_init_video(err, errlen) != 0) return -1;
    vt.win = SDL_CreateWindow("pixmill preview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    if (vt.win) vt.pic = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // The error text is copied before vt_close shuts SDL down. vt_close copes with a window that
    // has no picture.
    if (!vt.win || !vt.pic) {
        std::snprintf(err, errlen, "%s", SDL_GetError());
        vt_close();
        return -1;
    }
    vt.w = w;
    vt.h = h;
    return 0;
}

static void vt_redraw(void) {
    // Fetched on every redraw because SDL makes the window's surface invalid when the window is
    // resized.
    SDL_Surface *s = SDL_GetWindowSurface(vt.win);
    if (!s) return;
    SDL_BlitSurface(vt.pic, nullptr, s, nullptr);
    SDL_UpdateWindowSurface(vt.win);
}

void vt_show(const unsigned char *pixels) {
    if (!vt.pic) return;
    SDL_LockSurface(vt.pic);
    for (int y = 0; y < vt.h; y++) {
        // Rows of the surface are pitch bytes apart, which may be more than w * 4; the caller's
        // rows are packed, w bytes each.
        Uint32 *row = (Uint32 *)((Uint8 *)vt.pic->pixels + (size_t)y * vt.pic->pitch);
        for (int x = 0; x < vt.w; x++) row[x] = pixels[(size_t)y * vt.w + x] ? 0xFFFFFFFFu : 0xFF000000u;
    }
    SDL_UnlockSurface(vt.pic);
    vt_redraw();
}

void vt_wait(void) {
    if (!vt.win) return;
    SDL_Event e;
    // The loop also ends when SDL_WaitEvent reports an error by returning 0.
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_QUIT) return;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) vt_redraw();
        }
    }
}

// No picture is made here; vt_show_rgb makes one to fit the window's size at that moment, and
// until then vt_show_again does nothing.
int vt_open_rgb(int w, int h, char *err, int errlen) {
    if (vt_init_video(err, errlen) != 0) return -1;
    vt.win = SDL_CreateWindow("pixmill preview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE);
    if (!vt.win) {
        std::snprintf(err, errlen, "%s", SDL_GetError());
        vt_close();
        return -1;
    }
    return 0;
}

void vt_size(int *w, int *h) {
    *w = *h = 1;
    if (vt.win) SDL_GetWindowSize(vt.win, w, h);
    // At least 1 x 1, so that a caller can size a buffer or divide by the result.
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
}

// The size is read again here, so pixels must hold as many rows as vt_size gives now, each with at
// least w * 4 bytes.
void vt_show_rgb(const unsigned char *pixels, int stride) {
    if (!vt.win) return;
    int w, h;
    vt_size(&w, &h);
    if (vt.pic) SDL_FreeSurface(vt.pic);
    // This format is 32 bits a pixel laid out as 0x00RRGGBB, so rows are copied without
    // conversion.
    vt.pic = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (!vt.pic) return;
    SDL_LockSurface(vt.pic);
    for (int y = 0; y < h; y++)
        std::memcpy((Uint8 *)vt.pic->pixels + (size_t)y * vt.pic->pitch, pixels + (size_t)y * stride, (size_t)w * 4);
    SDL_UnlockSurface(vt.pic);
    vt.w = w;
    vt.h = h;
    vt_redraw();
}

void vt_show_again(void) {
    if (vt.win && vt.pic) vt_redraw();
}

// Handles one event a call. An event of no interest gives VT_EV_NONE before ms has run out, and a
// missing window gives VT_EV_QUIT so that a caller's loop ends.
int vt_event(int ms, int any_key_quits) {
    if (!vt.win) return VT_EV_QUIT;
    SDL_Event e;
    int got = ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms);
    if (!got) return VT_EV_NONE;
    if (e.type == SDL_QUIT) return VT_EV_QUIT;
    if (e.type == SDL_KEYDOWN) {
        SDL_Keycode k = e.key.keysym.sym;
        if (any_key_quits || k == SDLK_ESCAPE || k == SDLK_q) return VT_EV_QUIT;
        return VT_EV_NONE;
    }
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return VT_EV_QUIT;
        case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_RESIZED: return VT_EV_RESIZE;
        case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SHOWN: return VT_EV_EXPOSE;
        default: break;
        }
    }
    return VT_EV_NONE;
}

void vt_close(void) {
    if (vt.pic) SDL_FreeSurface(vt.pic);
    if (vt.win) SDL_DestroyWindow(vt.win);
    // Cleared so that the other functions see a closed window and a second call frees nothing
    // twice.
    vt.pic = nullptr;
    vt.win = nullptr;
    SDL_Quit();
}

void vt_console_key(void) {
    std::fflush(stdout);
    struct termios old, raw;
    int tty = isatty(0) && tcgetattr(0, &old) == 0;
    if (tty) {
        raw = old;
        // Signal keys stay on, so Ctrl-C still interrupts the wait.
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    unsigned char c;
    ssize_t n;
    // Only an interrupted read is repeated; end of input or another error ends the wait.
    do n = read(0, &c, 1); while (n < 0 && errno == EINTR);
    if (tty) tcsetattr(0, TCSANOW, &old);
}
