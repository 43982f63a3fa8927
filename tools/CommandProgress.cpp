/*
 * Draws a progress line on the error output, but only when that output is a terminal, and turns
 * SIGINT and SIGTERM into a flag for as long as the object lives. The constructor clears the flag,
 * installs the handler and keeps the previous handlers; the destructor ends any open line and puts
 * those handlers back. update() returns false once the flag is set, whether or not it draws.
 */
#include "CommandProgress.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int RedrawMs = 250;

// One flag for the whole program, so a second CommandProgress clears what the first one recorded.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void stopLongCommand(int)
{
    stopRequested = 1;
}

} // namespace

CommandProgress::CommandProgress()
    : CommandProgress(errorIsTerminal())
{
}

CommandProgress::CommandProgress(bool terminal)
    : m_terminal(terminal)
{
    stopRequested = 0;
    m_previousInt = std::signal(SIGINT, stopLongCommand);
    m_previousTerm = std::signal(SIGTERM, stopLongCommand);
}

CommandProgress::~CommandProgress()
{
    endLine();
    // If installing the handler failed (SIG_ERR), the default handler is restored instead.
    std::signal(SIGINT, m_previousInt == SIG_ERR ? SIG_DFL : m_previousInt);
    std::signal(SIGTERM, m_previousTerm == SIG_ERR ? SIG_DFL : m_previousTerm);
}

bool CommandProgress::errorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

bool CommandProgress::interrupted() const
{
    return stopRequested != 0;
}

bool CommandProgress::update(const QString& label, int done, int total)
{
    if (!m_terminal)
        return !interrupted();
    if (label != m_label) {
        endLine();
        m_label = label;
        m_complete = false;
        m_drawn.invalidate();
    }
    const bool whole = done >= total;
    // An unfinished count is skipped if the last drawing was under 250 ms ago, so 500/1000 coming
    // 100 ms after a drawing is not drawn. A whole count is always drawn once, and then m_complete
    // stops it from being drawn again.
    if (m_complete || (!whole && m_drawn.isValid() && m_drawn.elapsed() < RedrawMs))
        return !interrupted();
    m_drawn.start();
    write(QStringLiteral("\r%1: %2/%3").arg(label).arg(done).arg(total));
    m_open = true;
    if (whole) {
        endLine();
        m_complete = true;
    }
    return !interrupted();
}

void CommandProgress::endLine()
{
    if (!m_open)
        return;
    write(QStringLiteral("\n"));
    m_open = false;
}

void CommandProgress::write(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
