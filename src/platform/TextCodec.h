#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kv {

// Texts the camera reads or writes (passwords, setup.ini values, version files) are 8-bit text
// in the code page of the PC that wrote them. The default is CP949 so that cards stay
// byte-compatible with cards written on a Korean PC; the "ANSI_CODEPAGE" setting changes it.
inline constexpr const char* kDefaultAnsiCodePage = "CP949";
void SetAnsiCodePage(const QString& name);  // unknown names fall back to the default
QString AnsiCodePage();

// Characters the code page cannot hold become '?'.
QByteArray ToAnsi(QStringView wide);
// Bytes that are not valid in the code page become U+FFFD.
QString FromAnsi(QByteArrayView text);

// Converts with the terminator; 0 when a pointer is null or the result with its terminator
// does not fit in `bufferSize` bytes, else 1.
int WideToAnsi(const char16_t* wide, char* buffer, int bufferSize);
// Converts up to (not including) the terminator and returns the number of characters written;
// the result is not terminated. 0 when a pointer is null or the result does not fit.
int AnsiToWide(const char* text, char16_t* buffer, int bufferSize);

}  // namespace kv
