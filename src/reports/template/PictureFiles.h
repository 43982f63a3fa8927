#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

// Pictures that a template does not hold itself: a file beside the template, or a data field's value. A
// template brought from elsewhere decides what is read, so a file is taken only from the template's own
// folder: never through a URL, never above the folder ("..", an absolute path elsewhere, a symbolic link
// leading out of it).
namespace Reports {

// The file a picture link names inside folder: a relative name (with either slash) or an absolute path within
// folder. Where no file has the name exactly, the one file that matches it without regard to letter case.
// Empty, with the reason in problem, for a URL, a name with "..", a path outside folder (also through a
// symbolic link), a missing file, or an empty folder (a template not read from a file).
QString resolvePictureFile(const QString& folder, const QString& link, QString* problem = nullptr);

// The picture in that file: null, with the reason, when it cannot be resolved or is not a picture.
QImage readPictureFile(const QString& folder, const QString& link, QString* problem = nullptr);

// A data field's picture: the bytes of a JPEG, PNG, BMP or GIF (also behind a short header, as Delphi
// programs store graphics), or a text naming a file beside the template. Null, with the reason, otherwise.
QImage pictureFromField(const QVariant& value, const QString& folder, QString* problem = nullptr);

} // namespace Reports
