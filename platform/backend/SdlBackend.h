// The SDL2 backend: the device screen in a desktop window at a zoom.
//
// Features: the mouse is the stylus (holding the button is a tap-and-hold;
// a Smartphone has no touch screen, so there the mouse does nothing);
// keys: F1 / F2 the left and right soft keys, Escape the Back key, arrows
// the directional pad, Enter the action key, Backspace, typed text as
// characters; F5 turns the screen; the desktop window losing the focus to
// another application is a switch to another program (and coming back is
// the return). Time is real. Closing the desktop window ends the process at
// once, as a device losing power.
#pragma once

#include <string>

#include "platform/backend/Backend.h"
#include "platform/system/DeviceConfig.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class SdlBackend : public Backend {
public:
    // Null with a message when no window can be opened.
    static SdlBackend* Create(const DeviceConfig& config, std::string* error);
    ~SdlBackend() override;

    void OnIdle(int64_t nextTimerMs) override;
    // What the desktop window shows, read back from the renderer.
    bool Screenshot(const std::string& path, std::string* error) override;
    // Shows the composed screen now.
    void Present();
    void Raise();
    SDL_Window* Window() const { return window_; }

private:
    SdlBackend() = default;
    void HandleEvents(int timeoutMs);
    void Resize();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int zoom_ = 2;
    bool smartphone_ = false;  // no touch screen: the mouse does nothing
    int textureWidth_ = 0;
    int textureHeight_ = 0;
};

}  // namespace platform
