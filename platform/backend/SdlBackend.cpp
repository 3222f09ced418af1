/*
 * Shows the window manager's composed screen in an SDL window scaled by the configured zoom, and
 * turns desktop mouse, keyboard, text and focus events into the device's stylus, key and
 * foreground calls. Create starts SDL, opens a window and a software renderer, builds the
 * streaming texture through Resize, and hooks the window manager's foreground callback to Raise;
 * the destructor unhooks it first and then frees texture, renderer and window before SDL_Quit.
 * OnIdle repaints when the screen is dirty, then waits for events no longer than the next timer or
 * 50 ms. Present and Screenshot both go through Resize, so a change in screen size gets a texture
 * and window of the new size.
 */
#include "platform/backend/SdlBackend.h"

#include <SDL.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Messages.h"
#include "platform/backend/KeyTable.h"
#include "platform/backend/PngWriter.h"
#include "platform/gfx/Bitmap.h"
#include "platform/system/Clock.h"
#include "platform/system/DevicePaths.h"
#include "platform/window/InstanceLink.h"

namespace platform {

SdlBackend* SdlBackend::Create(const DeviceConfig& config, std::string* error) {
    // SDL_Init returns 0 on success; anything else leaves no backend and puts SDL's own message in
    // error.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = std::string("cannot start SDL: ") + SDL_GetError();
        return nullptr;
    }
    // zoom_ is set before the window is made because the window size uses it: a 240 by 320 screen
    // at zoom 2 opens a 480 by 640 window.
    auto* b = new SdlBackend();
    b->zoom_ = config.zoom;
    b->smartphone_ = config.smartphone;
    auto& wm = WindowManager::Instance();
    b->window_ = SDL_CreateWindow("Zafora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  wm.ScreenWidth() * b->zoom_, wm.ScreenHeight() * b->zoom_,
                                  SDL_WINDOW_SHOWN);
    // The renderer is only tried once a window exists; if either is missing, deleting b runs the
    // destructor, which frees whatever was made and calls SDL_Quit.
    if (b->window_)
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!b->window_ || !b->renderer_) {
        if (error)
            *error = std::string("cannot open a window: ") + SDL_GetError();
        delete b;
        return nullptr;
    }
    // texture_ is still null here, so Resize always creates the first texture.
    b->Resize();
    SDL_StartTextInput();
    // The lambda holds the raw pointer b, which is why the destructor clears onForeground before
    // anything else is torn down.
    wm.onForeground = [b] { b->Raise(); };
    return b;
}

SdlBackend::~SdlBackend() {
    WindowManager::Instance().onForeground = nullptr;
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlBackend::Resize() {
    auto& wm = WindowManager::Instance();
    // Nothing to do when the texture already matches the screen; any size change destroys it and
    // makes a new one.
    if (texture_ && textureWidth_ == wm.ScreenWidth() && textureHeight_ == wm.ScreenHeight())
        return;
    if (texture_)
        SDL_DestroyTexture(texture_);
    textureWidth_ = wm.ScreenWidth();
    textureHeight_ = wm.ScreenHeight();
    // RGB565 is two bytes per pixel, matching the uint16_t rows Present copies and its pitch of
    // textureWidth_ * 2.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                 textureWidth_, textureHeight_);
    SDL_SetWindowSize(window_, textureWidth_ * zoom_, textureHeight_ * zoom_);
}

void SdlBackend::Raise() {
    if (window_)
        SDL_RaiseWindow(window_);
}

void SdlBackend::Present() {
    auto& wm = WindowManager::Instance();
    Resize();
    // Compose may give null, and then the window keeps its previous picture.
    Bitmap* screen = wm.Compose();
    if (!screen || !texture_)
        return;
    // The bitmap is stored bottom-up; the texture top-down.
    std::vector<uint16_t> rows(static_cast<size_t>(textureWidth_) * textureHeight_);
    // Copying row by row through Row(y), not as one block, lets the bitmap's own row order be
    // turned into the texture's top-down order.
    for (int y = 0; y < textureHeight_; ++y)
        std::copy_n(reinterpret_cast<const uint16_t*>(screen->Row(y)), textureWidth_,
                    rows.data() + static_cast<size_t>(y) * textureWidth_);
    SDL_UpdateTexture(texture_, nullptr, rows.data(), textureWidth_ * 2);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

bool SdlBackend::Screenshot(const std::string& path, std::string* error) {
    // Presenting first makes the read-back show the current screen; the renderer output is the
    // zoomed size, so the PNG is screen size times zoom.
    Present();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) !=
        0) {
        if (error)
            *error = std::string("cannot read the window: ") + SDL_GetError();
        return false;
    }
    auto shot = Bitmap::Create(w, h, 24);
    if (!shot)
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each ARGB pixel splits into red from bits 16 to 23, green from 8 to 15, blue from 0
            // to 7, with alpha dropped: 0xFF102030 becomes RGB(0x10, 0x20, 0x30).
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            shot->SetPixel(
                x, y,
                RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p)));
        }
    return WritePng(*shot, path, error);
}

void SdlBackend::OnIdle(int64_t nextTimerMs) {
    if (WindowManager::Instance().ScreenDirty())
        Present();
    // nextTimerMs is an absolute time, negative for no timer: due in 20 ms waits 20, overdue waits
    // 0, and anything over 50 is capped at 50.
    int timeout = 50;  // also how often other copies are served
    if (nextTimerMs >= 0)
        timeout = static_cast<int>(std::clamp<int64_t>(nextTimerMs - Clock::NowMs(), 0, 50));
    HandleEvents(timeout);
}

void SdlBackend::HandleEvents(int timeoutMs) {
    auto& wm = WindowManager::Instance();
    SDL_Event e;
    // A timeout returns with nothing handled; otherwise the first event is handled and
    // SDL_PollEvent then drains the rest without waiting.
    if (!SDL_WaitEventTimeout(&e, timeoutMs))
        return;
    do {
        switch (e.type) {
            case SDL_QUIT:
                // _exit skips every destructor, so stdout is flushed and the instance link stopped
                // by hand beforehand.
                std::fflush(stdout);
                InstanceLink::Stop();
                _exit(0);
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // A tap on the other program's screen switches back to this one.
                if (wm.ForeignInFront() && e.type == SDL_MOUSEBUTTONDOWN &&
                    e.button.button == SDL_BUTTON_LEFT) {
                    wm.ForeignWindowLeaves();
                    break;
                }
                if (e.button.button == SDL_BUTTON_LEFT && !smartphone_)
                    wm.InjectStylus(e.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                                    e.button.x / zoom_, e.button.y / zoom_);
                break;
            case SDL_MOUSEMOTION:
                // Motion is only passed on while the left button is held, as a stylus drag.
                if ((e.motion.state & SDL_BUTTON_LMASK) && !smartphone_)
                    wm.InjectStylus(WM_MOUSEMOVE, e.motion.x / zoom_, e.motion.y / zoom_);
                break;
            case SDL_TEXTINPUT: {
                // Each typed UTF-16 unit becomes a press carrying the character and a release
                // carrying none.
                for (char16_t c : FromUtf8(e.text.text)) {
                    wm.InjectKey(KeyForCharacter(c), true, c);
                    wm.InjectKey(KeyForCharacter(c), false, 0);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                UINT vk = 0;
                switch (e.key.keysym.sym) {
                    case SDLK_F1:
                        vk = VK_TSOFT1;
                        break;
                    case SDLK_F2:
                        vk = VK_TSOFT2;
                        break;
                    case SDLK_ESCAPE:
                        vk = VK_TBACK;
                        break;
                    case SDLK_BACKSPACE:
                        vk = VK_BACK;
                        break;
                    case SDLK_UP:
                        vk = VK_UP;
                        break;
                    case SDLK_DOWN:
                        vk = VK_DOWN;
                        break;
                    case SDLK_LEFT:
                        vk = VK_LEFT;
                        break;
                    case SDLK_RIGHT:
                        vk = VK_RIGHT;
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        vk = VK_RETURN;
                        break;
                    case SDLK_TAB:
                        vk = VK_TAB;
                        break;
                    case SDLK_DELETE:
                        vk = VK_DELETE;
                        break;
                    case SDLK_F5:
                        // F5 turns the screen once per physical press, ignoring auto-repeat and
                        // release; vk stays 0, so no key message follows.
                        if (down && !e.key.repeat)
                            wm.Rotate();
                        break;
                    default:
                        break;
                }
                // Keys not in the table above are dropped.
                if (vk)
                    wm.InjectKey(vk, down, 0);
                break;
            }
            case SDL_WINDOWEVENT:
                // Focus lost and gained map to another program coming to the front and leaving; an
                // expose repaints because the desktop may have erased the window.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    wm.ForeignWindowTakesForeground();
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    wm.ForeignWindowLeaves();
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    Present();
                break;
            default:
                break;
        }
    } while (SDL_PollEvent(&e));
}

}  // namespace platform
