// The favourites page: the saved favourites listed by their names or IDs, each with its tempo
// and scale under it, in a scrolling list, one row
// to tap to select (a translucent bar marks it) and tap again to deselect, and OK to load the
// selected riff into the history (Session::tapFavouriteRow, favouritesOk). The page's bars, back arrow,
// Cancel and OK belong to the main screen, which builds them into the page's group.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/main_screen.h"
#include "app/saved_state.h"
#include "app/screen_style.h"
#include "app/session.h"
#include "engine/widgets.h"

namespace riff::app {

class FavouritesPage {
 public:
  // The list goes into `page`, between the page's background (its first object) and its bars.
  FavouritesPage(engine::Stage& stage, engine::Group& page, const VisibleArea& area);
  // Takes the list and its rows off the stage; their objects stay in the page's group.
  ~FavouritesPage();
  FavouritesPage(const FavouritesPage&) = delete;
  FavouritesPage& operator=(const FavouritesPage&) = delete;

  // A tap on row k, from 1 (set by the app).
  std::function<void(int)> onRowTapped;

  // The page is opening: the list built anew from `favourites`, no row selected.
  void open(const std::vector<FavouriteRow>& favourites);
  // Removes the old list and its rows and makes a new, empty list.
  void createFavoritesScrollView();
  // Fills the list: a row per favourite in saved order, labelled with its name or ID over its
  // detail (detail(k)), and the
  // selection bar, shown at row `selected` (from 1) or hidden for 0 or a row not there. The
  // content reaches two rows below the last one.
  void populateFavoritesScrollView(const std::vector<FavouriteRow>& favourites, int selected);
  // Moves the selection bar to the height of row `row` (from 1), shown while `selected`.
  void showSelection(int row, bool selected);

  // For the app's tests and pictures.
  engine::ScrollView& list() const { return *list_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Row k, from 1.
  engine::Button& row(int k) const { return *rows_.at(static_cast<std::size_t>(k - 1)); }
  // Row k's tempo and scale, under its label.
  engine::Text& detail(int k) const { return *details_.at(static_cast<std::size_t>(k - 1)); }
  engine::Rect& selectionBar() const { return *selectionBar_; }

  // Where row k's centre lies in the list's content, and the rows' size.
  static constexpr float rowX() { return 150; }
  static constexpr float rowY(int k) { return 30 * static_cast<float>(k) - 10; }
  static constexpr float kRowWidth = 250, kRowHeight = 30;

 private:
  engine::Stage& stage_;
  VisibleArea area_;
  engine::Group* holder_;  // holds the list behind the page's bars
  std::unique_ptr<engine::ScrollView> list_;
  std::vector<std::unique_ptr<engine::Button>> rows_;
  std::vector<engine::Text*> details_;
  engine::Rect* selectionBar_ = nullptr;
};

}  // namespace riff::app
