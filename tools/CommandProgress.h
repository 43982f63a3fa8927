#pragma once

#include <QElapsedTimer>
#include <QString>

#include <csignal>

// The feedback of a long command (copying or making a journal, rendering the journal). On a terminal, a
// progress line on the error output, "\rcopying Acts: 12000/200000", drawn again at most four times a second
// and once more when its stage is complete, which ends the line; a new stage starts a line of its own.
// Nothing is written when the error output is a file or a pipe, so what a script reads there stays as it
// was. While it lives, Ctrl+C and SIGTERM only set a flag that update() reports, so the command can stop
// cleanly: undo what it began and leave no half-made file.
class CommandProgress
{
public:
    CommandProgress();
    explicit CommandProgress(bool terminal);
    ~CommandProgress();
    CommandProgress(const CommandProgress&) = delete;
    CommandProgress& operator=(const CommandProgress&) = delete;

    // Where the stage named label stands; false once the command has been asked to stop.
    bool update(const QString& label, int done, int total);
    bool interrupted() const;
    // Ends the line being drawn, if any (before a message of the command's own).
    void endLine();

    static bool errorIsTerminal();

private:
    void write(const QString& text);

    bool m_terminal;
    QString m_label; // the stage being drawn
    bool m_open = false; // its line is not ended yet
    bool m_complete = false; // its line shows the whole and is ended
    QElapsedTimer m_drawn;
    void (*m_previousInt)(int) = nullptr;
    void (*m_previousTerm)(int) = nullptr;
};
