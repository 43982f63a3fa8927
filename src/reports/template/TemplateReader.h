#pragma once

#include "template/Template.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Reports {

struct TemplateLoadResult
{
    bool ok = false;
    QString error; // why the file could not be read; empty when ok
    Template report;
    QStringList parentFiles; // an inherited template's parents as read (absolute paths), nearest first
};

// Reads a FastReport 4 XML template. Never throws: a damaged, truncated or foreign file gives a result
// with ok false and a message. What the reader does not support is passed over and listed in notes.
class TemplateReader
{
public:
    static TemplateLoadResult read(const QByteArray& bytes);
    // filePath: the file the bytes are from; an inherited template's parent is looked for in its folder.
    static TemplateLoadResult read(const QByteArray& bytes, const QString& filePath);
    static TemplateLoadResult readFile(const QString& path);

    // Text bytes as UTF-8 with every byte that is not valid UTF-8 taken as windows-1251.
    // repaired is set when anything had to be taken so.
    static QByteArray repairUtf8(const QByteArray& bytes, bool* repaired = nullptr);
    static QString decodeCp1251(const QByteArray& bytes);

    // The text of an RTF document (a rich-text object's content), without its formatting.
    static QString richTextToPlain(const QByteArray& rtf);

    // The Delphi property stream the designer writes as hex (root PropData, Picture.PropData).
    static QImage decodePicture(const QString& hexPropData, QString* problem = nullptr);
};

} // namespace Reports
