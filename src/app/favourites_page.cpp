#include "app/favourites_page.h"

namespace riff::app {

namespace {

constexpr float kTopBarHeight = 40;
constexpr float kBottomBarHeight = 60;
constexpr float kSelectionBarHeight = 20;
constexpr float kIdSize = 13;
constexpr float kDetailSize = 10;
constexpr float kLabelAbove = 6, kDetailBelow = 8;  // from the row's centre
// As light as a pressed row's label, so that a pressed row shows nothing brighter.
constexpr engine::Colour kDetailColour = engine::Colour::grey(0.6f);
constexpr float kIdInset = 10;  // the ID's left edge inside its row

constexpr engine::Colour kRowGround{1, 1, 1, 0};
constexpr engine::Colour kRowPressedGround = engine::Colour::grey(0.8f, 0.5f);
constexpr engine::Colour kRowPressedText = engine::Colour::grey(0.6f);
constexpr engine::Colour kSelectionColour = engine::Colour::grey(0.9f, 0.3f);
constexpr float kRowCornerRadius = 8;

}  // namespace

FavouritesPage::FavouritesPage(engine::Stage& stage, engine::Group& page, const VisibleArea& area)
    : stage_(stage), area_(area), holder_(&page.add<engine::Group>()) {
  holder_->name = "favourites list holder";
  // Behind the bars, so that they draw over the list's edges and the back arrow's tap area
  // keeps its overlap below the top bar; in front of the page's background.
  holder_->toBack();
  if (page.children().size() > 1) page.children()[1]->toBack();
  createFavoritesScrollView();
}

FavouritesPage::~FavouritesPage() {
  rows_.clear();
  list_.reset();
}

void FavouritesPage::open(const std::vector<FavouriteRow>& favourites) {
  createFavoritesScrollView();
  populateFavoritesScrollView(favourites, 0);
}

void FavouritesPage::createFavoritesScrollView() {
  selectionBar_ = nullptr;
  rows_.clear();
  details_.clear();
  if (list_) {
    engine::Group& old = list_->view();
    list_.reset();
    holder_->remove(old);
  }
  const float top = area_.top + area_.safeTop + kTopBarHeight;
  const float height = area_.top + area_.height - kBottomBarHeight - top;
  list_ = std::make_unique<engine::ScrollView>(stage_, *holder_, area_.left, top, area_.width, height);
  list_->view().name = "favourites list";
  engine::Rect& ground = list_->view().add<engine::Rect>(area_.width, height);
  ground.x = area_.width / 2;
  ground.y = height / 2;
  ground.fill = kBackground;
  ground.toBack();
}

void FavouritesPage::populateFavoritesScrollView(const std::vector<FavouriteRow>& favourites, int selected) {
  engine::Group& content = list_->content();
  const engine::ShapeLook look{kRowWidth, kRowHeight, kRowGround, kRowPressedGround, kRowCornerRadius};
  const int count = static_cast<int>(favourites.size());
  for (int k = 1; k <= count; ++k) {
    const FavouriteRow& shown = favourites[static_cast<std::size_t>(k - 1)];
    const engine::LabelLook label{shown.label, kIdSize, engine::kWhite, kRowPressedText, 0, kIdInset};
    auto& row =
        rows_.emplace_back(std::make_unique<engine::Button>(stage_, content, rowX(), rowY(k), look, label));
    row->onRelease = [this, k] {
      if (onRowTapped) onRowTapped(k);
    };
    row->label()->y = -kLabelAbove;
    engine::Text& detail = row->view().add<engine::Text>(shown.detail, kDetailSize);
    detail.anchorX = 0;
    detail.x = row->label()->x;
    detail.y = kDetailBelow;
    detail.colour = kDetailColour;
    details_.push_back(&detail);
  }
  // Room for two more rows below the last one, so that the last row scrolls clear of the edge.
  engine::Rect& end = content.add<engine::Rect>(1, kRowHeight);
  end.x = rowX();
  end.y = rowY(count + 2);
  end.visible = false;

  selectionBar_ = &content.add<engine::Rect>(area_.width, kSelectionBarHeight);
  selectionBar_->x = area_.width / 2;
  selectionBar_->fill = kSelectionColour;
  // At the selected row, if any (none when the page opens; kept when the list is laid out anew).
  selectionBar_->visible = selected >= 1 && selected <= count;
  selectionBar_->y = selectionBar_->visible ? rowY(selected) : 0;
}

void FavouritesPage::showSelection(int row, bool selected) {
  if (selectionBar_ == nullptr) return;
  selectionBar_->visible = selected;
  selectionBar_->y = rowY(row);
}

}  // namespace riff::app
