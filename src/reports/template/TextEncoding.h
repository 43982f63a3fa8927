#pragma once

#include <QByteArray>
#include <QString>

// The encodings template files come in: UTF-8, windows-1251 as Russian Windows writes it, and UTF-8 with
// windows-1251 bytes mixed in by editors that did not know better.
namespace Reports::TemplateInternal {

// Text bytes as UTF-8 with every byte that is not valid UTF-8 taken as windows-1251.
// repaired is set when anything had to be taken so.
QByteArray repairUtf8(const QByteArray& bytes, bool* repaired = nullptr);
QString decodeCp1251(const QByteArray& bytes);
// Text bytes of unknown encoding as a string: UTF-8, with the bytes that are not taken as windows-1251.
QString bytesToText(const QByteArray& bytes);

} // namespace Reports::TemplateInternal
