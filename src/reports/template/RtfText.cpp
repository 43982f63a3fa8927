#include "RtfText.h"

#include "template/TextEncoding.h"

#include <cctype>
#include <vector>

namespace Reports::TemplateInternal {

QString richTextToPlain(const QByteArray& rtf)
{
    struct State
    {
        bool skip = false;
        int unicodeSkip = 1;
    };
    // The bottom entry is never popped, so the current state always exists.
    std::vector<State> stack(1);
    QString out;
    QByteArray pendingBytes; // \'hh escapes, decoded together
    bool cp1251 = true; // what Russian Windows writes; \ansicpg says otherwise
    int skipAfterUnicode = 0;
    // Buffered bytes are decoded as one run, so a multi-byte sequence split over several escapes
    // stays whole.
    auto flushBytes = [&]() {
        if (pendingBytes.isEmpty())
            return;
        if (!stack.back().skip)
            out += cp1251 ? decodeCp1251(pendingBytes) : QString::fromLatin1(pendingBytes);
        pendingBytes.clear();
    };
    auto put = [&](const QString& text) {
        flushBytes();
        if (skipAfterUnicode > 0) {
            --skipAfterUnicode;
            return;
        }
        if (!stack.back().skip)
            out += text;
    };
    static const char* const destinations[] = { "fonttbl",      "colortbl",
                                                "stylesheet",   "info",
                                                "pict",         "object",
                                                "header",       "footer",
                                                "headerl",      "headerr",
                                                "footerl",      "footerr",
                                                "themedata",    "colorschememapping",
                                                "latentstyles", "datastore",
                                                "listtable",    "listoverridetable",
                                                "rsidtbl",      "generator",
                                                "xmlnstbl",     "mmathPr",
                                                "fldinst",      "shppict",
                                                "nonshppict" };
    const int n = int(rtf.size());
    for (int i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            flushBytes();
            stack.push_back(stack.back());
            // A "{\*" group is an ignorable destination and is skipped whole, together with its
            // nested groups.
            if (i + 2 < n && rtf[i + 1] == '\\' && rtf[i + 2] == '*')
                stack.back().skip = true;
        } else if (c == '}') {
            flushBytes();
            // An unmatched "}" is ignored rather than popping the base state.
            if (stack.size() > 1)
                stack.pop_back();
        } else if (c == '\\' && i + 1 < n) {
            const char next = rtf[i + 1];
            // "\'e9" needs four characters. The two hex digits are consumed even when they fail to
            // parse.
            if (next == '\'' && i + 3 < n) {
                const QByteArray hex = rtf.mid(i + 2, 2);
                bool ok;
                const int byte = hex.toInt(&ok, 16);
                if (ok) {
                    if (skipAfterUnicode > 0)
                        --skipAfterUnicode;
                    else
                        pendingBytes.append(char(byte));
                }
                i += 3;
                continue;
            }
            // Control symbols: "\\", "\{" and "\}" are literal, "\~" becomes a no-break space and
            // "\_" a hyphen. Any other symbol is dropped together with its character.
            if (!std::isalpha(uchar(next))) {
                ++i;
                if (next == '\\' || next == '{' || next == '}')
                    put(QString(QLatin1Char(next)));
                else if (next == '~')
                    put(QString(QChar(0x00A0)));
                else if (next == '_')
                    put(QStringLiteral("-"));
                continue;
            }
            int j = i + 1;
            while (j < n && std::isalpha(uchar(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            int k = j;
            if (k < n && (rtf[k] == '-' || std::isdigit(uchar(rtf[k]))))
                ++k;
            while (k < n && std::isdigit(uchar(rtf[k])))
                ++k;
            const bool hasParam = k > j;
            const int param = hasParam ? rtf.mid(j, k - j).toInt() : 0;
            // For "\fs24 Hello", word is "fs" and param is 24. i lands on the delimiting space,
            // which the loop's increment then consumes. Without a space, i lands on the last
            // digit.
            i = (k < n && rtf[k] == ' ') ? k : k - 1;
            if (word == "par" || word == "line") {
                put(QStringLiteral("\n"));
            } else if (word == "tab") {
                put(QStringLiteral("\t"));
            } else if (word == "u" && hasParam) {
                put(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
                skipAfterUnicode = stack.back().unicodeSkip;
            } else if (word == "uc") {
                stack.back().unicodeSkip = param;
            } else if (word == "ansicpg") {
                cp1251 = param == 1251;
            } else {
                // The skip flag is set on the current group only, so it ends at the group's
                // closing brace.
                for (const char* d : destinations)
                    if (word == d)
                        stack.back().skip = true;
            }
        } else if (c == '\r' || c == '\n') {
            // Line breaks in RTF source are not text. Only \par and \line produce newlines.
            continue;
        } else {
            if (uchar(c) >= 0x80) {
                pendingBytes.append(c);
                continue;
            }
            put(QString(QLatin1Char(c)));
        }
    }
    flushBytes();
    // Trailing paragraph marks are removed, so the text ends with its last character.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace Reports::TemplateInternal
