#include "engine/sdl/dialogs.h"

#include <string>
#include <vector>

namespace riff::engine::sdl {

void SdlDialogs::alert(const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, std::function<void(int)> answered) {
  std::vector<SDL_MessageBoxButtonData> data;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    data.push_back({0, static_cast<int>(i), buttons[i].c_str()});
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
