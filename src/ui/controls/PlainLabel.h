#pragma once
#include <QString>

class QLabel;
class QWidget;

namespace kv {

// Every label of the program shows its text as written. A QLabel left to guess the format takes
// text with tags for rich text, and rich text loads `<img src=…>` from the local disk on the GUI
// thread: a version file, a driver's name or an address holding one could make the viewer read
// a FIFO (and wait for ever) or a device without end. None of our texts needs markup.
QLabel* PlainLabel(QWidget* parent);
QLabel* PlainLabel(const QString& text, QWidget* parent);

}  // namespace kv
