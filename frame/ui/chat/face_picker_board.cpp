/*
 * Draws the chat faces on a grid canvas one page at a time and sends the picked one to the
 * side-panel layer as an event. Create makes the canvases and page buttons and fixes the cell
 * size; AddFace only extends the list, so BuildPages has to run afterwards to show it. Hovering
 * and picking both turn a point into a cell with CellAt and then, using page_, into an index in
 * faces_. Child objects are held by id and looked up at each use, so the code checks for null
 * before touching them.
 */
#include "frame/ui/chat/face_picker_board.h"

#include <algorithm>

#include "engine/objects/button.h"
#include "engine/objects/canvas.h"
#include "engine/objects/picture.h"
#include "frame/ui/side_panel/side_panel_commands.h"

namespace {

constexpr uint32_t kGridKey = 0xFFFFFF;
constexpr uint32_t kMarkerKey = 0xFF00FF;
constexpr uint32_t kMarkerColour = 0xFF0000;
constexpr uint32_t kGridLineColour = 0xE1E1E1;
constexpr uint32_t kMarkerLink = 0x3C0AB;
constexpr uint32_t kButtonLink = 0x1BC0AB;
constexpr uint32_t kPreviewLink = 0x13C0AB;
constexpr int32_t kPreviewSize = 64;
constexpr int32_t kPreviewFace = 48;
constexpr const char* kSidePanelName = "SubSystem";

}  // namespace

// The lookup is not const, hence the cast here and in the getters below.
Canvas* FacePickerBoard::GetGrid() const { return const_cast<FacePickerBoard*>(this)->FindObjectAs<Canvas>(grid_id_); }
Canvas* FacePickerBoard::GetMarker() const {
  return const_cast<FacePickerBoard*>(this)->FindObjectAs<Canvas>(marker_id_);
}
Canvas* FacePickerBoard::GetPreview() const {
  return const_cast<FacePickerBoard*>(this)->FindObjectAs<Canvas>(preview_id_);
}
Picture* FacePickerBoard::GetPreviewPicture() const {
  return const_cast<FacePickerBoard*>(this)->FindObjectAs<Picture>(preview_picture_id_);
}
Button* FacePickerBoard::GetPreviousButton() const {
  return const_cast<FacePickerBoard*>(this)->FindObjectAs<Button>(previous_id_);
}
Button* FacePickerBoard::GetNextButton() const {
  return const_cast<FacePickerBoard*>(this)->FindObjectAs<Button>(next_id_);
}

void FacePickerBoard::Hide() {
  // Stops the frame animation that HoverAt starts on the preview, so it does not run on behind a
  // hidden picker.
  if (preview_picture_id_) CancelObjectActions(preview_picture_id_);
  Control::Hide();
}

// The click event is addressed to the picker itself, so `code` comes back through OnEvent. Returns
// null when the button cannot be registered, and the caller then leaves its id at 0.
Button* FacePickerBoard::MakePageButton(const char* picture, uint32_t code, Canvas* grid) {
  auto* button = new Button;
  Register(button);
  if (!button->IsRegistered()) {
    delete button;
    return nullptr;
  }
  ImageDesc d;
  GetImageDesc(&d, picture, 0);
  const EngineEvent click{GetID(), code, 0, 0};
  button->Create(&d, &click, Button::kKeyboard, 0);
  button->SetZ(grid->GetZ() + 0.2);
  button->SetInputEnabled(1);
  button->Show();
  grid->AddChild(button, kButtonLink);
  return button;
}

// Each cell takes its border on both sides: a 32-pixel cell with a border of 1 has a pitch of 34,
// so ten columns are 340 wide. Bad arguments, or a grid canvas that cannot be made, leave the
// picker without a grid, and BuildPages then does nothing.
void FacePickerBoard::Create(int columns, int rows, int cell, int border) {
  if (columns <= 0 || rows <= 0 || cell <= 0 || border < 0) return;
  const int p = cell + 2 * border;
  auto* grid = dynamic_cast<Canvas*>(NewCanvas(columns * p, rows * p, kGridKey));
  if (!grid) return;
  grid_id_ = grid->GetID();
  if (auto* marker = dynamic_cast<Canvas*>(NewCanvas(p, p, kMarkerKey))) {
    marker_id_ = marker->GetID();
    marker->Clear();
    marker->DrawBorder(kMarkerColour, 1);
    marker->SetZ(grid->GetZ() + 0.001);
    grid->AddChild(marker, kMarkerLink);
    marker->Hide();
  }
  if (Button* b = MakePageButton("qzf向前翻页", CMD_PREVIOUS_PAGE, grid)) previous_id_ = b->GetID();
  if (Button* b = MakePageButton("qzf向后翻页", CMD_NEXT_PAGE, grid)) next_id_ = b->GetID();
  SetFace(grid, LINK_FACE_DEFAULT);
  SetTopLayer();
  for (uint32_t code : {EVENT_MOUSE_MOVE, EVENT_MOUSE_ENTER, EVENT_MOUSE_LEAVE, EVENT_LBUTTON_DOWN, EVENT_RBUTTON_DOWN})
    RouteToSelf(code);
  columns_ = columns;
  rows_ = rows;
  cell_ = cell;
  border_ = border;
  // Two cells are kept for the page buttons, so a grid of two cells or fewer has no room for a
  // face and stays hidden.
  if (GetFacesPerPage() <= 0) {
    page_count_ = 0;
    Hide();
  }
}

// The position in the list is the index sent with a pick, so the order of these calls matters.
void FacePickerBoard::AddFace(const std::string& name, const std::string& code, int number) {
  faces_.push_back(Face{name, code, number});
}

void FacePickerBoard::SetButtonEnabled(Button* button, bool on) {
  if (!button) return;
  const EngineEvent e{button->GetID(), on ? EVENT_ENABLED : EVENT_DISABLED, 0, 0};
  button->OnEvent(&e);
}

// Redraws the whole page from faces_ and page_, so it is called again after each change to either
// or to the grid's size.
void FacePickerBoard::BuildPages() {
  Canvas* grid = GetGrid();
  const int per_page = GetFacesPerPage();
  if (!grid || per_page <= 0) return;
  const int p = GetPitch();
  const int32_t w = columns_ * p, h = rows_ * p;
  grid->Clear();
  grid->SetTextColour(kGridLineColour, 1.0);
  for (int k = 1; k < columns_; ++k) grid->DrawLine(k * p, 0, k * p, h);
  for (int k = 1; k < rows_; ++k) grid->DrawLine(0, k * p, w, k * p);
  // With no faces the count is still 1, which keeps the upper bound of the clamp below from
  // falling under 0.
  page_count_ = static_cast<int>(faces_.size()) / per_page + 1;
  page_ = std::clamp(page_, 0, page_count_ - 1);
  const double left = GetLeft(), top = GetTop();
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      const int i = r * columns_ + c;
      const double cx = left + border_ + c * p + p / 2, cy = top + border_ + r * p + p / 2;
      if (i < per_page) {
        const size_t f = size_t(page_) * per_page + i;
        // Goes on instead of leaving the loop: on a page that is not full the two button cells
        // still lie ahead and must be placed.
        if (f >= faces_.size()) continue;
        ImageDesc d;
        GetImageDesc(&d, ("qzfs" + faces_[f].name).c_str(), 0);
        // Pictures are drawn in the canvas's own coordinates, while the buttons are separate
        // objects and are moved by the picker's position.
        if (d.image) grid->DrawImage(&d, c * p + border_, r * p + border_, cell_, cell_, 0.0, 1.0);
      } else if (i == per_page) {
        // In a grid of 6 by 4 there are 22 faces to a page, so cell 22 holds this button and cell
        // 23 the next one.
        if (Button* b = GetPreviousButton()) {
          b->MoveTo(cx, cy);
          SetButtonEnabled(b, page_ != 0);
        }
      } else if (i == per_page + 1) {
        if (Button* b = GetNextButton()) {
          b->MoveTo(cx, cy);
          SetButtonEnabled(b, page_ != page_count_ - 1);
        }
      }
    }
  }
  grid->DrawBorder(0, 1);
  grid->Refresh();
}

void FacePickerBoard::SetGrid(int columns, int rows) {
  const int p = GetPitch();
  if (Canvas* grid = GetGrid()) {
    grid->Resize(std::max(0, columns * p), std::max(0, rows * p));
    grid->SetSize(std::max(0, columns * p), std::max(0, rows * p));
    grid->Refresh();
  }
  columns_ = columns;
  rows_ = rows;
  // Fewer than three cells cannot hold a face beside the page buttons, so the picker is hidden and
  // nothing is drawn.
  if (columns * rows <= 0 || GetFacesPerPage() <= 0) {
    page_count_ = 0;
    Hide();
    return;
  }
  // The faces per page have changed, so the old page number would stand for other faces.
  page_ = 0;
  BuildPages();
}

// With a pitch of 34 in a grid of 10 by 4, the point (400, 50) gives column 11, held to 9, and row
// 1, so cell 19. The result is -1 only while there is no usable grid.
int FacePickerBoard::CellAt(int x, int y) const {
  const int p = GetPitch();
  if (p <= 0 || columns_ <= 0 || rows_ <= 0) return -1;
  // A point on or past an edge counts as the edge's cell, never the next row's.
  const int c = std::clamp(x < 0 ? 0 : x / p, 0, columns_ - 1);
  const int r = std::clamp(y < 0 ? 0 : y / p, 0, rows_ - 1);
  return r * columns_ + c;
}

void FacePickerBoard::HidePreview() {
  if (Canvas* preview = GetPreview()) {
    if (preview_picture_id_) CancelObjectActions(preview_picture_id_);
    preview->Hide();
    preview->Refresh();
  }
}

void FacePickerBoard::HoverAt(int x, int y) {
  const int i = CellAt(x, y);
  if (i < 0) return;
  const int per_page = GetFacesPerPage();
  const int f = page_ * per_page + i;
  // Moves within one cell end here, so the preview and its animation are not started over at each
  // one.
  if (f == hovered_) return;
  hovered_ = f;
  const int p = GetPitch();
  const int c = i % columns_, r = i / columns_;
  Canvas* marker = GetMarker();
  Canvas* grid = GetGrid();
  if (marker) marker->MoveTo(GetLeft() + c * p + p / 2, GetTop() + r * p + p / 2);
  // The button cells and the empty cells of a page that is not full have no face to mark or
  // preview.
  if (i >= per_page || f >= static_cast<int>(faces_.size())) {
    if (marker) {
      marker->Hide();
      marker->Refresh();
    }
    HidePreview();
    return;
  }
  if (marker && grid) {
    marker->SetZ(grid->GetZ() + 0.1);
    marker->Show();
    marker->Refresh();
  }
  const Face& face = faces_[size_t(f)];
  Canvas* preview = GetPreview();
  // Made at the first face hovered and found again by its id afterwards; later faces only redraw
  // it.
  if (!preview && grid) {
    preview = dynamic_cast<Canvas*>(NewCanvas(kPreviewSize, kPreviewSize, kGridKey));
    if (preview) {
      preview_id_ = preview->GetID();
      preview->SetZ(grid->GetZ() + 0.25);
      grid->AddChild(preview, kPreviewLink);
    }
  }
  ImageDesc d;
  GetImageDesc(&d, ("qzf" + face.name).c_str(), 0);
  Picture* picture = GetPreviewPicture();
  if (!picture && preview && grid) {
    picture = NewPicture(&d);
    if (picture) {
      preview_picture_id_ = picture->GetID();
      picture->SetZ(grid->GetZ() + 0.3);
      picture->MoveTo(preview->GetX(), preview->GetY());
      preview->AddChild(picture, LINK_FACE_DEFAULT);
    }
  } else if (picture) {
    picture->SetImageDesc(&d, 1);
  }
  if (picture) {
    picture->SetSize(kPreviewFace, kPreviewFace);
    if (d.image) picture->Show(); else picture->Hide();
  }
  if (!preview) return;
  preview->Clear();
  preview->SetFont(12, 400, "宋体");
  preview->SetTextColour(0xFF0000, 1.0);
  preview->DrawText(2, 2, face.code.c_str());
  preview->DrawBorder(0, 1);
  double px, py;
  // Keeps the preview away from the pointer: in a grid of ten columns, hovering columns 0 to 2
  // puts it at the right, the others at the left. A grid of one or two columns has no room for
  // that, so the top two rows send it to the bottom and lower rows to the top.
  if (columns_ >= 3) {
    px = c < 3 ? GetRight() - p : GetLeft() + p;
    py = GetTop() + p;
  } else {
    px = GetLeft() + p;
    py = r < 2 ? GetBottom() - p : GetTop() + p;
  }
  preview->MoveTo(px, py);
  if (picture) picture->MoveTo(px, py);
  preview->Show();
  preview->Refresh();
  if (picture && d.image) {
    // The previous face's animation is cancelled first, since the same picture object is used for
    // each face.
    CancelObjectActions(picture->GetID());
    StartFrameAnimation(picture, 0, -1, 0, 0, nullptr);
  }
}

void FacePickerBoard::Pick(int x, int y, uint32_t code) {
  const int i = CellAt(x, y);
  const int per_page = GetFacesPerPage();
  // The last two cells belong to the page buttons and never count as a face.
  if (i < 0 || i >= per_page) return;
  const int f = page_ * per_page + i;
  if (f >= static_cast<int>(faces_.size())) return;
  if (GameObject* layer = FindObjectByName(kSidePanelName)) {
    // The code text is copied: the layer may clear the picker while it runs.
    const std::string text = faces_[size_t(f)].code;
    int32_t index = f;
    // Both parameters point at locals of this block, so the receiver must copy what it wants to
    // keep before OnEvent returns.
    const EngineEvent e{0, code, reinterpret_cast<uintptr_t>(text.c_str()), reinterpret_cast<uintptr_t>(&index)};
    layer->OnEvent(&e);
  }
  // The canvases are looked up only now, because the layer's handler may have removed them.
  if (Canvas* marker = GetMarker()) {
    marker->Hide();
    marker->Refresh();
  }
  if (Canvas* grid = GetGrid()) {
    grid->Hide();
    grid->Refresh();
  }
}

void FacePickerBoard::PickAt(int x, int y) { Pick(x, y, CMD_FACE_PICKED); }

void FacePickerBoard::PickIntoEdit(int x, int y) { Pick(x, y, CMD_FACE_INTO_EDIT); }

int FacePickerBoard::OnEvent(const EngineEvent* event) {
  if (!event) return 1;
  auto relative = [this, event](int* x, int* y) {
    // The event may carry the input state in param2; without one the current state is asked for,
    // and if that fails too the point is the top left corner.
    const auto* s = reinterpret_cast<const InputSnapshot*>(event->param2);
    InputSnapshot now;
    if (!s) s = GetInputState(&now);
    *x = s ? static_cast<int>(s->pointer_x - GetLeft()) : 0;
    *y = s ? static_cast<int>(s->pointer_y - GetTop()) : 0;
  };
  int x = 0, y = 0;
  switch (event->code) {
    case EVENT_MOUSE_MOVE:
      relative(&x, &y);
      HoverAt(x, y);
      return 1;
    case EVENT_MOUSE_LEAVE:
      if (Canvas* marker = GetMarker()) {
        marker->Hide();
        marker->Refresh();
      }
      return 1;
    case EVENT_LBUTTON_DOWN:
      relative(&x, &y);
      PickAt(x, y);
      return 1;
    case EVENT_RBUTTON_DOWN:
      relative(&x, &y);
      PickIntoEdit(x, y);
      return 1;
    case CMD_PREVIOUS_PAGE:
      page_ = std::max(0, page_ - 1);
      BuildPages();
      return 1;
    case CMD_NEXT_PAGE:
      // The inner max keeps the limit at 0 when there are no pages, so page_ cannot become
      // negative.
      page_ = std::min(std::max(0, page_count_ - 1), page_ + 1);
      BuildPages();
      return 1;
    default:
      return Control::OnEvent(event);
  }
}
