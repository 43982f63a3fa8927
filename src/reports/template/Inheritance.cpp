/*
 * Merges a template whose root is <inherited> with the templates it names through ParentReport,
 * giving one <TfrxReport> document. resolveInheritance starts resolve(), which parses the XML into
 * an Element tree. resolve() finds the parent file beside the child with findParentFile, loads it
 * through the caller's loader and recurses until it reaches a plain <TfrxReport>. On the way back
 * up, applyOver lays each template over its parent's merged tree. A chain of canonical paths
 * catches cycles and excess depth, and the Inheritance result gathers the error, the parent files,
 * notes and the written XML.
 */
#include "Inheritance.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace Reports::TemplateInternal {

namespace {

// Deeper nesting than this is no template the designer wrote (pages hold bands, bands objects).
constexpr int MaxElementDepth = 64;

// Holds only the element name, its attributes in document order and its child elements; text
// between tags is not read, because readNextStartElement skips it.
struct Element
{
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<Element> children;

    // Keys are compared without regard to case and the first match wins; a missing key gives a
    // null string, so objectName() is empty for unnamed elements.
    QString attribute(QLatin1String key) const
    {
        for (const auto& [k, v] : attributes)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
        return QString();
    }
    // Overwrites the first match while keeping its original spelling and position; a new key goes
    // at the end.
    void setAttribute(const QString& key, const QString& value)
    {
        for (auto& [k, v] : attributes)
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                v = value;
                return;
            }
        attributes.emplace_back(key, value);
    }
    // Removes every attribute whose key matches in any letter case.
    void removeAttribute(QLatin1String key)
    {
        attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                        [&](const auto& a) { return a.first.compare(key, Qt::CaseInsensitive) == 0; }),
                         attributes.end());
    }
    QString objectName() const { return attribute(QLatin1String("Name")); }
};

// The root is depth 0, so an element at depth 65 fails. Only the depth fault fills error; after an
// XML error this returns false with error untouched, and parseTree supplies the reader's message.
// readNextStartElement stops at the end tag or at an error, and hasError tells which.
bool readElement(QXmlStreamReader& x, Element& e, int depth, QString* error)
{
    e.name = x.name().toString();
    for (const QXmlStreamAttribute& a : x.attributes())
        e.attributes.emplace_back(a.name().toString(), a.value().toString());
    if (depth > MaxElementDepth) {
        *error = QStringLiteral("elements nested deeper than %1 levels").arg(MaxElementDepth);
        return false;
    }
    while (x.readNextStartElement()) {
        e.children.emplace_back();
        if (!readElement(x, e.children.back(), depth + 1, error))
            return false;
    }
    return !x.hasError();
}

// An empty problem after a failure means the fault lies in the XML itself, so the reader's
// position and message are reported.
bool parseTree(const QByteArray& xml, Element* root, QString* error)
{
    QXmlStreamReader x(xml);
    if (!x.readNextStartElement()) {
        *error = QStringLiteral("the file holds no <TfrxReport> element");
        return false;
    }
    QString problem;
    if (!readElement(x, *root, 0, &problem)) {
        *error = !problem.isEmpty() ? problem
                                    : QStringLiteral("XML error at line %1, column %2: %3")
                                          .arg(x.lineNumber())
                                          .arg(x.columnNumber())
                                          .arg(x.errorString());
        return false;
    }
    return true;
}

// Writes attributes in their stored order and no text content, since none was read.
void writeElement(QXmlStreamWriter& w, const Element& e)
{
    w.writeStartElement(e.name);
    for (const auto& [k, v] : e.attributes)
        w.writeAttribute(k, v);
    for (const Element& c : e.children)
        writeElement(w, c);
    w.writeEndElement();
}

bool isInherited(const Element& e)
{
    return e.name == QLatin1String("inherited");
}

// The child's element over the parent's: its attributes replace theirs, its named elements go over the
// parent's of the same name or join them, its unnamed ones (variables, data sets) replace the parent's.
void applyOver(Element& parent, const Element& child, QStringList* notes)
{
    // The child's ParentReport is never copied onto the parent's tree.
    for (const auto& [k, v] : child.attributes)
        if (k.compare(QLatin1String("ParentReport"), Qt::CaseInsensitive) != 0)
            parent.setAttribute(k, v);
    for (const Element& c : child.children) {
        const QString name = c.objectName();
        auto same = parent.children.end();
        for (auto it = parent.children.begin(); it != parent.children.end(); ++it) {
            // A named element matches the first parent child with the same Name in any case; an
            // unnamed one matches only an unnamed child with the same tag.
            const bool match = name.isEmpty() ? it->objectName().isEmpty() && it->name == c.name
                                              : it->objectName().compare(name, Qt::CaseInsensitive) == 0;
            if (match) {
                same = it;
                break;
            }
        }
        // A named match merges recursively and keeps the parent's tag, so an <inherited> element
        // takes on the parent's class; an unnamed match is replaced whole, children included. An
        // unmatched <inherited> element is dropped with a note, and anything else unmatched is
        // appended at the end.
        if (same != parent.children.end()) {
            if (name.isEmpty())
                *same = c;
            else
                applyOver(*same, c, notes);
        } else if (isInherited(c)) {
            notes->append(QStringLiteral("%1: inherited object not found in the parent template")
                              .arg(name.isEmpty() ? c.name : name));
        } else {
            parent.children.push_back(c);
        }
    }
}

// The template's tree with all its parents under it. chain: the files being resolved, the child first; parent:
// whether this is one of the parents (the child's own faults are the reader's to tell).
bool resolve(const QByteArray& xml, const QString& path, bool parent, QStringList& chain, const TemplateXmlLoader& load,
             Element* out, Inheritance& result)
{
    // A parent's fault is prefixed with that parent's file name; the child's own fault is passed
    // through as it is.
    const auto parentFault = [&](const QString& what) {
        result.error = parent
            ? QStringLiteral("the parent template %1 cannot be read: %2").arg(QFileInfo(path).fileName(), what)
            : what;
        return false;
    };
    Element root;
    QString error;
    if (!parseTree(xml, &root, &error))
        return parentFault(error);
    // A plain <TfrxReport> ends the recursion and becomes the base every descendant is laid over.
    if (!isInherited(root)) {
        if (root.name != QLatin1String("TfrxReport"))
            return parentFault(
                QStringLiteral("the root element is <%1>, not <TfrxReport> or <inherited>").arg(root.name));
        *out = std::move(root);
        return true;
    }
    const QString parentReport = root.attribute(QLatin1String("ParentReport"));
    const QString own = path.isEmpty() ? QStringLiteral("the template") : QFileInfo(path).fileName();
    if (parentReport.trimmed().isEmpty()) {
        result.error = QStringLiteral("%1 inherits another template but does not name it (ParentReport)").arg(own);
        return false;
    }
    // chain holds the child when it has a path, plus each parent already loaded, so the depth is
    // checked before the next load.
    if (chain.size() > MaxInheritanceDepth) {
        result.error = QStringLiteral("templates inherit one another more than %1 levels deep (at %2)")
                           .arg(MaxInheritanceDepth)
                           .arg(own);
        return false;
    }
    // Without a path there is no folder to look for the parent in.
    if (path.isEmpty()) {
        result.error = QStringLiteral("the template inherits %1, which is looked for beside the template's file; "
                                      "this template was not read from a file")
                           .arg(parentReport);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    const QString parentPath = findParentFile(folder, parentReport, &error);
    if (parentPath.isEmpty()) {
        result.error = error;
        return false;
    }
    const QString parentName = QFileInfo(parentPath).fileName();
    // The canonical path resolves links and relative parts, so the same file reached by two paths
    // is caught as a cycle.
    const QString canonical = QFileInfo(parentPath).canonicalFilePath();
    if (chain.contains(canonical)) {
        result.error = QStringLiteral("%1 inherits %2, which inherits it in turn: the templates inherit each other")
                           .arg(own, parentName);
        return false;
    }
    QByteArray parentXml;
    if (!load(parentPath, &parentXml, &error)) {
        result.error = QStringLiteral("the parent template %1 cannot be read: %2").arg(parentName, error);
        return false;
    }
    // Added before recursing, so the parent's own parent is checked against it; parentFiles lists
    // the nearest parent first.
    chain.append(canonical);
    result.parentFiles.append(QFileInfo(parentPath).absoluteFilePath());
    Element base;
    if (!resolve(parentXml, parentPath, true, chain, load, &base, result))
        return false;
    // The parent's chain is merged first and this level goes on top, so the nearer template's
    // values win.
    applyOver(base, root, &result.notes);
    *out = std::move(base);
    return true;
}

} // namespace

// An empty string when the data holds no start element.
QString rootElementName(const QByteArray& xml)
{
    QXmlStreamReader x(xml);
    return x.readNextStartElement() ? x.name().toString() : QString();
}

// Keeps only the text after the last slash or backslash, so "C:\Reports\base.fr3" is looked for as
// "base.fr3" in folder. An exact name wins. Otherwise the folder's files, hidden ones included,
// are scanned without regard to case, and two names differing only in case give an error rather
// than a guess. "." and ".." are rejected so that no folder is taken as the file.
QString findParentFile(const QString& folder, const QString& parentReport, QString* error)
{
    // Only the file name counts: the designer saved the path of another machine.
    QString name = parentReport.trimmed();
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    const QDir dir(folder);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        *error = QStringLiteral("the parent template %1 names no file").arg(parentReport);
        return QString();
    }
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    QStringList matches;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches.append(entry);
    if (matches.size() == 1)
        return dir.filePath(matches.front());
    *error = matches.isEmpty()
        ? QStringLiteral("the parent template %1 is not in %2").arg(name, QDir::toNativeSeparators(folder))
        : QStringLiteral("the parent template %1 is not found: %2 has several files of that name in different "
                         "letter case (%3)")
              .arg(name, QDir::toNativeSeparators(folder), matches.join(QLatin1String(", ")));
    return QString();
}

// Without a path the chain starts empty. On failure result carries the error together with any
// parent files and notes gathered so far, and no XML is written.
Inheritance resolveInheritance(const QByteArray& childXml, const QString& childPath, const TemplateXmlLoader& load)
{
    Inheritance result;
    QStringList chain;
    if (!childPath.isEmpty())
        chain.append(QFileInfo(childPath).canonicalFilePath());
    Element merged;
    if (!resolve(childXml, childPath, false, chain, load, &merged, result))
        return result;
    merged.name = QStringLiteral("TfrxReport");
    merged.removeAttribute(QLatin1String("ParentReport"));
    QXmlStreamWriter w(&result.xml);
    writeElement(w, merged);
    return result;
}

} // namespace Reports::TemplateInternal
