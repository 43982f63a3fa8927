/*
 * Both dialog calls pack their arguments into a Request and pass it to answer(). That method
 * records it, calls onShow, then takes the first expectation in the order the expect calls queued
 * them. An empty script or a kind mismatch fails the current test through QTest::qFail and answers
 * as a cancel (nullopt); otherwise the scripted path, or nullopt for an expected cancel, is
 * returned.
 */
#include "ScriptedFileDialogs.h"

#include <QTest>

namespace {

QString kindName(ScriptedFileDialogs::Kind kind)
{
    return kind == ScriptedFileDialogs::Kind::Folder ? QStringLiteral("folder chooser") : QStringLiteral("save dialog");
}

} // namespace

ScriptedFileDialogs::~ScriptedFileDialogs() = default;

void ScriptedFileDialogs::expectFolder(const QString& folder)
{
    m_script.append({ Kind::Folder, folder });
}

void ScriptedFileDialogs::expectSaveFile(const QString& path)
{
    m_script.append({ Kind::SaveFile, path });
}

void ScriptedFileDialogs::expectCancel(Kind kind)
{
    m_script.append({ kind, std::nullopt });
}

std::optional<QString> ScriptedFileDialogs::chooseFolder(QWidget* parent, const QString& caption,
                                                         const QString& startFolder)
{
    Request request;
    request.kind = Kind::Folder;
    request.parent = parent;
    request.caption = caption;
    request.startFolder = startFolder;
    return answer(request);
}

std::optional<QString> ScriptedFileDialogs::saveFileName(QWidget* parent, const QString& caption,
                                                         const QString& startFolder, const QString& fileName,
                                                         const QString& filter, const QString& defaultSuffix)
{
    Request request;
    request.kind = Kind::SaveFile;
    request.parent = parent;
    request.caption = caption;
    request.startFolder = startFolder;
    request.fileName = fileName;
    request.filter = filter;
    request.defaultSuffix = defaultSuffix;
    return answer(request);
}

std::optional<QString> ScriptedFileDialogs::answer(const Request& request)
{
    m_asked.append(request);
    // onShow runs before any check, so it also sees dialogs nobody expected.
    if (onShow)
        onShow(request);
    if (m_script.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected %1 '%2' starting in '%3'")
                                    .arg(kindName(request.kind), request.caption, request.startFolder)),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    // The expectation is taken off the script even when its kind does not match, so the next
    // request meets the one after it.
    const Expected e = m_script.takeFirst();
    if (e.kind != request.kind) {
        QTest::qFail(qPrintable(QStringLiteral("a %1 was expected, a %2 '%3' was asked")
                                    .arg(kindName(e.kind), kindName(request.kind), request.caption)),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    return e.answer;
}

// Drops both the pending answers and the record of asked dialogs.
void ScriptedFileDialogs::clear()
{
    m_script.clear();
    m_asked.clear();
}
