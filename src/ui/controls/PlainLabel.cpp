/*
 * Makes labels with Qt::PlainText, so any markup in a text is shown as written and never
 * interpreted.
 */
#include "ui/controls/PlainLabel.h"

#include <QLabel>

namespace kv {

QLabel* PlainLabel(QWidget* parent) {
  return PlainLabel(QString(), parent);
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

}  // namespace kv
