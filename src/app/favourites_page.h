// The favourites page: the saved favourites listed by their IDs in a scrolling list, one row
// to tap to select (a translucent bar marks it) and tap again to deselect, and OK to load the
// selected riff into the history. The page's bars, back arrow, Cancel and OK belong to the main
// screen, which builds them into the page's group.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/main_screen.h"
#include "app/records.h"
#include "app/saved_state.h"
#include "engine/widgets.h"

namespace riff::app {

class FavouritesPage {
 public:
  // The list goes into `page`, between the page's background (its first object) and its bars.
  // The page keeps the references; they must outlive it. The selected row is
  // status.saveTableNmberSelected.
  FavouritesPage(engine::Stage& stage, engine::Group& page, const VisibleArea& area, Status& status,
                 MusicVars& musicVars);
  // Takes the list and its rows off the stage; their objects stay in the page's group.
  ~FavouritesPage();
  FavouritesPage(const FavouritesPage&) = delete;
  FavouritesPage& operator=(const FavouritesPage&) = delete;

  // Leaves the page: the main screen's bars back, the page hidden, playback stopped (set by
  // the app). Called by OK, Cancel, the back arrow and the device's back key.
  std::function<void()> backToMainFromFavorites;
  // Loads saved riff k (from 1) onto the main screen as a new history position (set by the
  // app). Called by OK after leaving, when row k is selected.
  std::function<void(int)> onLoad;
  // Writes the saved state (set by the app). Called by OK last, loaded or not.
  std::function<void()> onSave;

  // The page is opening: no row selected, and the list built anew from `favourites`.
  void open(const std::vector<Favourite>& favourites);
  // Removes the old list and its rows and makes a new, empty list.
  void createFavoritesScrollView();
  // Fills the list: a row per favourite in saved order, labelled with its ID, and the
  // selection bar, shown at the selected row (status.saveTableNmberSelected) or hidden when none
  // is. The content reaches two rows below the last one.
  void populateFavoritesScrollView(const std::vector<Favourite>& favourites);
  // A tap on row k (from 1): selects it, or selects none when it was the selected row, and
  // moves the selection bar to its height, shown while a row is selected.
  void saveFileListListener(int row);
  // OK: audio to be rendered again, leave, load the selected riff if any, write the saved state.
  void okFavoritesListener();
  // Cancel, the back arrow and the device's back key: leave and nothing else.
  void cancelFavoritesListener();
  void favoritesBackListener();
  void deviceBack();

  // For the app's tests and pictures.
  engine::ScrollView& list() const { return *list_; }
  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Row k, from 1.
  engine::Button& row(int k) const { return *rows_.at(static_cast<std::size_t>(k - 1)); }
  engine::Rect& selectionBar() const { return *selectionBar_; }

  // Where row k's centre lies in the list's content, and the rows' size.
  static constexpr float rowX() { return 150; }
  static constexpr float rowY(int k) { return 30 * static_cast<float>(k) - 10; }
  static constexpr float kRowWidth = 250, kRowHeight = 30;

 private:
  void leave();

  engine::Stage& stage_;
  VisibleArea area_;
  Status& status_;
  MusicVars& musicVars_;
  engine::Group* holder_;  // holds the list behind the page's bars
  std::unique_ptr<engine::ScrollView> list_;
  std::vector<std::unique_ptr<engine::Button>> rows_;
  engine::Rect* selectionBar_ = nullptr;
};

}  // namespace riff::app
