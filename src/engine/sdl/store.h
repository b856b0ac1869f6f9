// The store pop-up of the desktop, where there is no app store: another app's web page opens in
// the browser.
#pragma once

#include <string>

#include "base/console.h"
#include "engine/platform.h"

namespace riff::engine::sdl {

class DesktopStore final : public Store {
 public:
  // The browser and the console must outlive the store.
  DesktopStore(Browser& browser, Console& console) : browser_(browser), console_(console) {}

  // Empty: the desktop build is made for no store.
  std::string target() const override { return {}; }
  // Opens the product's web address in the browser; a product without one gets a console line
  // instead.
  void show(const StoreProduct& product) override;

 private:
  Browser& browser_;
  Console& console_;
};

}  // namespace riff::engine::sdl
