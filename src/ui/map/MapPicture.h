#pragma once
#include <QImage>
#include <QString>

namespace kv {

// Capture and print of a map window's picture, shared by the map and route windows.

// Saves the picture as a BMP named after the local time in the capture folder (made when
// missing) and tells the user where; a file that could not be written is reported as such.
// Returns the path written, or empty.
QString CaptureMapPicture(const QImage& picture);
// Prints the picture on one page of the printer the user chooses, as large as the page allows
// with its aspect ratio kept. It goes through the print file, as the main window's print does.
void PrintMapPicture(const QImage& picture);

}  // namespace kv
