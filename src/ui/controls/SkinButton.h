#pragma once
#include "ui/controls/Skin.h"

#include <QAbstractButton>
#include <QPixmap>

#include <array>

namespace kv {

// A button drawn only from its skin faces. It never takes the focus, so the Enter key never
// presses it. Transport buttons switch between an idle and a playing image set.
class SkinButton final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SkinButton)

 public:
  using Faces = std::array<QPixmap, 4>;  // indexed by Skin::Face

  // A button with the program skin's faces for `id` (none for an id the skin does not know).
  explicit SkinButton(int id, QWidget* parent = nullptr);

  int Id() const { return id_; }
  // The playing set may be left empty for a button that has only one.
  void SetFaces(const Faces& idle, const Faces& playing = {});
  void SetPlaying(bool on);
  bool Playing() const { return playing_; }
  // The face painted now.
  Skin::Face CurrentFace() const;
  QPixmap CurrentPixmap() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_;
  Faces idle_;
  Faces playingFaces_;
  bool playing_ = false;
};

}  // namespace kv
