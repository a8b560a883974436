/*
 * Builds a MessageRequest from the arguments and passes it to the installed prompts, returning
 * their result. Numbered messages take their text from the kTextMessages table, while plain ones
 * show the text unchanged.
 */
#include "common/Messages.h"

#include "common/TextTable.h"
#include "platform/Prompts.h"

namespace kv {

QString MessageText(int index, const QString& detail) {
  // The blank line is added even when detail is empty.
  return GetText(kTextMessages, index) + QStringLiteral("\n\n") + detail;
}

int ShowMessage(int index, const QString& detail, bool confirm, bool showOk, bool autoClose,
                std::function<void()> work) {
  MessageRequest request;
  request.text = MessageText(index, detail);
  request.confirm = confirm;
  request.showOk = showOk;
  request.autoClose = autoClose;
  request.work = std::move(work);
  return CurrentPrompts().Message(request);
}

int ShowPlainMessage(const QString& text) {
  MessageRequest request;
  request.text = text;
  return CurrentPrompts().Message(request);
}

}  // namespace kv
