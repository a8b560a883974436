#pragma once
#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QTreeWidget;

namespace kv {

// The window of F1: every key of the main window with what it does, in the skin's look.
class CKeyList : public QDialog {
  Q_OBJECT
 public:
  struct Texts {
    QString title, keyHeading, actionHeading, close;
  };
  CKeyList(const Texts& texts, const std::vector<std::pair<QString, QString>>& rows,
           QWidget* parent = nullptr);

  QTreeWidget& List() { return *list_; }

 private:
  QTreeWidget* list_ = nullptr;
};

}  // namespace kv
