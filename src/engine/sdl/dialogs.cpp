#include "engine/sdl/dialogs.h"

#include <string>
#include <vector>

namespace riff::engine::sdl {

void SdlDialogs::alert(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, std::function<void(int)> answered) {
  std::vector<SDL_MessageBoxButtonData> data;
  // As in desktop dialogs: Return takes the last button ("OK"), Escape the first ("Cancel").
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = 0;
    if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
  }
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,    window_,     title.c_str(), message.c_str(),
                               static_cast<int>(data.size()), data.data(), nullptr};
  int clicked = -1;
  ++*open_;
  if (SDL_ShowMessageBox(&box, &clicked) != 0) {
    console_.line("cannot show the alert \"" + title + "\": " + SDL_GetError());
    clicked = -1;
  }
  if (!answered || clicked < 0) {
    --*open_;
    return;
  }
  timers_.after(0, [answered = std::move(answered), clicked, open = open_] {
    --*open;
    answered(clicked);
  });
}

}  // namespace riff::engine::sdl
