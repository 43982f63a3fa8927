#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Templates that inherit another (root element <inherited>, the parent named by its ParentReport attribute):
// the parent is looked up in the child's own folder, and the child's objects and properties are laid over it.
namespace Reports::TemplateInternal {

// A file's bytes as the reader takes them: UTF-8 XML from the root element on. False with a message when the
// file cannot be read.
using TemplateXmlLoader = std::function<bool(const QString& path, QByteArray* xml, QString* error)>;

struct Inheritance
{
    QByteArray xml; // one <TfrxReport> with every parent's content and the child's over it
    QStringList parentFiles; // the parents read, nearest first (absolute paths)
    QStringList notes; // what of the child had nothing to apply to
    QString error; // empty when the parents were found and read
};

// How deep templates may inherit one another: a chain longer than this is a damaged set of files.
constexpr int MaxInheritanceDepth = 10;

// The root element's name, empty when there is none.
QString rootElementName(const QByteArray& xml);

// The parent file in folder for a ParentReport value (a path as the designer saved it, often a Windows one):
// the same file name first, then the one file whose name matches it in another letter case. Never a file
// outside folder. Empty with a message when there is none or several.
QString findParentFile(const QString& folder, const QString& parentReport, QString* error);

// Resolves an inherited template's XML. childPath: the child's own file (its folder is searched; empty when
// it was read from memory, which leaves no folder to look in).
Inheritance resolveInheritance(const QByteArray& childXml, const QString& childPath, const TemplateXmlLoader& load);

} // namespace Reports::TemplateInternal
