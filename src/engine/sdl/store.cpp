/*
 * Hands a product's web address to the browser, or logs its name when there is none.
 */
#include "engine/sdl/store.h"

namespace riff::engine::sdl {

void DesktopStore::show(const StoreProduct& product) {
  if (product.webAddress.empty()) {
    console_.line("store: \"" + product.name + "\" has no web page to open");
    return;
  }
  browser_.open(product.webAddress);
}

}  // namespace riff::engine::sdl
