/*
 * Parses the report expression language into a tree of shared ExprNode objects and evaluates that
 * tree against an EvalContext. The syntax is Pascal-like, with literals, <references>, ds."Field"
 * fields, names, calls and operators. The context answers fields, names, functions and aggregates.
 * Parser is a recursive descent reader whose levels mirror operator precedence, and it limits both
 * its own recursion and the height of the tree it builds; evaluation keeps a separate depth count
 * in the context. Built-in functions are tried after the context's own. splitText cuts a memo's
 * text into literal parts and bracketed expressions, each parsed as it is found.
 */
#include "Expression.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

// A multi-line text is returned unquoted, since parseValue turns such unparsable text into a
// literal as it stands; otherwise quotes are doubled and the text wrapped, so it's becomes
// 'it''s'.
QString QuoteReportValue(const QString& text)
{
    if (text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace Reports {

using NodePtr = std::shared_ptr<ExprNode>;

// The defaults know nothing: a field is an error value, and the other hooks return false, meaning
// not answered, so evaluation falls back to built-ins or reports an unknown name.
Value EvalContext::field(const QString& dataSet, const QString& field)
{
    return Value::error(QStringLiteral("unknown field %1.\"%2\"").arg(dataSet, field));
}

bool EvalContext::name(const QString&, Value*)
{
    return false;
}

bool EvalContext::function(const QString&, const QVector<Value>&, Value*)
{
    return false;
}

bool EvalContext::aggregate(const ExprNode&, Value*)
{
    return false;
}

// Wraps a message in the form memos print for a failed expression: errorMarker("x") gives {ERROR:
// x}.
QString errorMarker(const QString& message)
{
    return QStringLiteral("{ERROR: %1}").arg(message);
}

namespace {

NodePtr makeNode(ExprNode::Kind kind, const QString& name = QString())
{
    auto n = std::make_shared<ExprNode>();
    n->kind = kind;
    n->name = name;
    return n;
}

NodePtr fieldNode(const QString& dataSet, const QString& field)
{
    // The data set is trimmed, but the field is kept exactly as quoted, blanks included.
    NodePtr n = makeNode(ExprNode::Kind::Field, dataSet.trimmed());
    n->field = field;
    return n;
}

// The whole of a reference: ds."Field" (the alias may hold blanks) or a name.
NodePtr referenceNode(const QString& content)
{
    // The alias is everything before the dot that precedes the quoted field: Journal rows."Act No"
    // gives data set Journal rows and field Act No; anything else becomes a trimmed name such as
    // Page#.
    static const QRegularExpression fieldRef(QStringLiteral("^\\s*([^\"]+?)\\s*\\.\\s*\"([^\"]*)\"\\s*$"));
    const QRegularExpressionMatch m = fieldRef.match(content);
    if (m.hasMatch())
        return fieldNode(m.captured(1), m.captured(2));
    return makeNode(ExprNode::Kind::Name, content.trimmed());
}

// Reads one expression by precedence, lowest first: expression() comparisons, simple() + - or xor,
// term() * / div mod and shl shr, factor() the prefix signs, primary() the operands. Each level
// loops left to right, so 1 - 2 - 3 groups as (1 - 2) - 3, and as in Pascal, and binds tighter
// than =: a = 1 and b = 2 reads as (a = (1 and b)) = 2. A failure returns a null node and leaves
// the first message in error.
class Parser
{
public:
    explicit Parser(const QString& text)
        : s(text)
        , n(int(text.size()))
    {
    }

    NodePtr parseAll()
    {
        NodePtr e = expression();
        if (!e)
            return nullptr;
        ws();
        // Anything left after a whole expression is an error, quoted by up to its next 10
        // characters.
        if (pos < n)
            return fail(QStringLiteral("unexpected \"%1\"").arg(s.mid(pos, 10)));
        return e;
    }
    QString error;
    bool tooDeep = false;

private:
    const QString& s;
    const int n;
    int pos = 0;
    int depth = 0;

    NodePtr fail(const QString& why)
    {
        // Only the first failure is kept; callers that see the null return just unwind.
        if (error.isEmpty())
            error = why;
        return nullptr;
    }

    NodePtr failTooDeep()
    {
        // tooDeep is set only when depth is the first failure, so Expression::parse can tell it
        // apart from other errors.
        tooDeep = error.isEmpty();
        return fail(QStringLiteral("expression nested deeper than %1 levels").arg(MaxExpressionDepth));
    }

    // A node over its operands is one level taller than the tallest of them; past the limit the expression
    // is refused, so every later walk over the tree stays within the limit.
    NodePtr over(NodePtr node)
    {
        // Brackets deepen recursion, but a long chain such as 1+1+1+... never recurses; instead it
        // grows the tree by one level per operator. This height check refuses such a chain, which
        // the depth count in factor() cannot see.
        int below = 0;
        for (const auto& a : node->args)
            below = qMax(below, a->height);
        node->height = below + 1;
        if (node->height > MaxExpressionDepth)
            return failTooDeep();
        return node;
    }

    void ws()
    {
        while (pos < n && s[pos].isSpace())
            ++pos;
    }

    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // A keyword operator at pos, followed by something that cannot continue a name.
    bool word(const char* w)
    {
        ws();
        const QLatin1String kw(w);
        // Matching ignores case, and a keyword must end where a name could not go on: in order, or
        // is no operator because d follows it.
        if (s.mid(pos, kw.size()).compare(kw, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos + int(kw.size());
        if (end < n && identChar(s[end]))
            return false;
        pos = end;
        return true;
    }

    bool symbol(const char* op)
    {
        ws();
        const QLatin1String o(op);
        if (s.mid(pos, o.size()) != o)
            return false;
        pos += int(o.size());
        return true;
    }

    NodePtr binary(const QString& op, NodePtr l, NodePtr r)
    {
        // A failed operand has already recorded its error; the operator just passes the null on.
        if (!l || !r)
            return nullptr;
        NodePtr b = makeNode(ExprNode::Kind::Binary, op);
        b->args = { l, r };
        return over(b);
    }

    NodePtr expression()
    {
        NodePtr left = simple();
        while (left) {
            QString op;
            // <>, <= and >= are tried before =, < and >, or a <= b would read as < followed by =.
            if (symbol("<>"))
                op = QStringLiteral("<>");
            else if (symbol("<="))
                op = QStringLiteral("<=");
            else if (symbol(">="))
                op = QStringLiteral(">=");
            else if (symbol("="))
                op = QStringLiteral("=");
            else if (symbol("<"))
                op = QStringLiteral("<");
            else if (symbol(">"))
                op = QStringLiteral(">");
            else
                break;
            left = binary(op, left, simple());
        }
        return left;
    }

    NodePtr simple()
    {
        NodePtr left = term();
        while (left) {
            QString op;
            if (symbol("+"))
                op = QStringLiteral("+");
            else if (symbol("-"))
                op = QStringLiteral("-");
            else if (word("or"))
                op = QStringLiteral("or");
            else if (word("xor"))
                op = QStringLiteral("xor");
            else
                break;
            left = binary(op, left, term());
        }
        return left;
    }

    NodePtr term()
    {
        NodePtr left = factor();
        while (left) {
            QString op;
            if (symbol("*"))
                op = QStringLiteral("*");
            else if (symbol("/"))
                op = QStringLiteral("/");
            else if (word("div"))
                op = QStringLiteral("div");
            else if (word("mod"))
                op = QStringLiteral("mod");
            else if (word("and"))
                op = QStringLiteral("and");
            else if (word("shl"))
                op = QStringLiteral("shl");
            else if (word("shr"))
                op = QStringLiteral("shr");
            else
                break;
            left = binary(op, left, factor());
        }
        return left;
    }

    // Every way the reading goes deeper (brackets, calls, signs) passes here: it counts the levels.
    NodePtr factor()
    {
        // Every bracket level passes through expression, simple, term and factor again, so n
        // nested brackets bring depth to n + 1 at the innermost operand.
        if (++depth > MaxExpressionDepth)
            return failTooDeep();
        NodePtr result;
        if (word("not")) {
            NodePtr operand = factor();
            if (operand) {
                result = makeNode(ExprNode::Kind::Unary, QStringLiteral("not"));
                result->args = { operand };
                result = over(result);
            }
        } else if (symbol("-")) {
            NodePtr operand = factor();
            if (operand) {
                result = makeNode(ExprNode::Kind::Unary, QStringLiteral("-"));
                result->args = { operand };
                result = over(result);
            }
        } else if (symbol("+")) {
            // Unary plus builds no node: +x is x.
            result = factor();
        } else {
            result = primary();
        }
        --depth;
        return result;
    }

    NodePtr literal(const Value& v)
    {
        NodePtr l = makeNode(ExprNode::Kind::Literal);
        l->literal = v;
        return l;
    }

    // 'text' and #13 pieces written next to each other make one text.
    bool stringPiece(QString* out)
    {
        // A quoted piece doubles its quote to hold one: 'it''s' gives it's. Input that ends before
        // the closing quote is an error.
        if (pos < n && s[pos] == QLatin1Char('\'')) {
            ++pos;
            for (;;) {
                if (pos >= n) {
                    fail(QStringLiteral("unterminated text"));
                    return false;
                }
                if (s[pos] == QLatin1Char('\'')) {
                    if (pos + 1 < n && s[pos + 1] == QLatin1Char('\'')) {
                        *out += QLatin1Char('\'');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    return true;
                }
                *out += s[pos++];
            }
        }
        // #n adds the character with decimal code n, capped at 0xFFFF as the digits are read:
        // #13#10 gives CR and LF, #99999 gives U+FFFF.
        if (pos + 1 < n && s[pos] == QLatin1Char('#') && s[pos + 1].isDigit()) {
            ++pos;
            int code = 0;
            while (pos < n && s[pos].isDigit())
                code = qMin(0xFFFF, code * 10 + s[pos++].digitValue());
            *out += QChar(char16_t(code));
            return true;
        }
        return false;
    }

    NodePtr primary()
    {
        ws();
        if (pos >= n)
            return fail(QStringLiteral("expression ends too early"));
        const QChar c = s[pos];
        // A leading dot counts as a number only before a digit, so .5 reads as 0.5.
        if (c.isDigit() || (c == QLatin1Char('.') && pos + 1 < n && s[pos + 1].isDigit()))
            return number();
        // $ starts a hexadecimal integer: $FF gives 255, while a bare $ or a value too large for
        // qint64 fails the conversion.
        if (c == QLatin1Char('$')) {
            int end = pos + 1;
            while (end < n && (s[end].isDigit() || QStringLiteral("abcdefABCDEF").contains(s[end])))
                ++end;
            bool ok;
            const qint64 v = s.mid(pos + 1, end - pos - 1).toLongLong(&ok, 16);
            if (!ok)
                return fail(QStringLiteral("bad hexadecimal number"));
            pos = end;
            return literal(Value(v));
        }
        if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && pos + 1 < n && s[pos + 1].isDigit())) {
            QString text;
            // Pieces must touch: 'a'#13'b' is one text of three characters, while a blank after a
            // piece ends the text.
            while (pos < n && stringPiece(&text)) { }
            if (!error.isEmpty())
                return nullptr;
            return literal(Value(text));
        }
        if (c == QLatin1Char('"')) {
            // Double-quoted text, as some templates write format strings.
            QString text;
            ++pos;
            for (;;) {
                if (pos >= n)
                    return fail(QStringLiteral("unterminated text"));
                // A doubled quote inside stands for one quote, as with single-quoted text.
                if (s[pos] == QLatin1Char('"')) {
                    if (pos + 1 < n && s[pos + 1] == QLatin1Char('"')) {
                        text += QLatin1Char('"');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                text += s[pos++];
            }
            return literal(Value(text));
        }
        // Round and square brackets both group, but each must close with its own kind: (1] fails.
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
            ++pos;
            NodePtr inner = expression();
            if (!inner)
                return nullptr;
            ws();
            if (pos >= n || s[pos] != close)
                return fail(QStringLiteral("missing \"%1\"").arg(close));
            ++pos;
            return inner;
        }
        // At an operand position < opens a reference; after an operand, expression() has already
        // taken it as a comparison.
        if (c == QLatin1Char('<'))
            return reference();
        if (identStart(c))
            return identifier();
        return fail(QStringLiteral("unexpected \"%1\"").arg(s.mid(pos, 10)));
    }

    // Reads an integer part, an optional fraction that needs digits after the dot, and an exponent
    // only when digits follow e. So 12 is Int and 1.5 and 1e3 are Float, while in 1e the e is left
    // unread and parseAll then reports it.
    NodePtr number()
    {
        const int start = pos;
        bool isFloat = false;
        while (pos < n && s[pos].isDigit())
            ++pos;
        if (pos + 1 < n && s[pos] == QLatin1Char('.') && s[pos + 1].isDigit()) {
            isFloat = true;
            ++pos;
            while (pos < n && s[pos].isDigit())
                ++pos;
        }
        if (pos < n && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
            int p = pos + 1;
            if (p < n && (s[p] == QLatin1Char('+') || s[p] == QLatin1Char('-')))
                ++p;
            if (p < n && s[p].isDigit()) {
                isFloat = true;
                pos = p;
                while (pos < n && s[pos].isDigit())
                    ++pos;
            }
        }
        const QString text = s.mid(start, pos - start);
        // Digits too large for qint64 fail the integer reading and fall through to a Float.
        if (!isFloat) {
            bool ok;
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return literal(Value(v));
        }
        return literal(Value(text.toDouble()));
    }

    // <ds."Field">, <Variable>, <Page#>: up to the matching '>' outside quotes.
    NodePtr reference()
    {
        // Quotes inside hide >: <ds."a>b"> is one reference with field a>b.
        const int start = ++pos;
        QChar quote;
        while (pos < n) {
            const QChar c = s[pos];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            ++pos;
        }
        if (pos >= n)
            return fail(QStringLiteral("missing \">\""));
        const QString content = s.mid(start, pos - start);
        ++pos;
        if (content.trimmed().isEmpty())
            return fail(QStringLiteral("empty <>"));
        return referenceNode(content);
    }

    NodePtr identifier()
    {
        const int start = pos;
        while (pos < n && identChar(s[pos]))
            ++pos;
        if (pos < n && s[pos] == QLatin1Char('#'))
            ++pos; // Page#, Line#, TotalPages#
        const QString name = s.mid(start, pos - start);
        const QString lower = name.toLower();
        // true, false, nil and null are read in any case as literals, never as names.
        if (lower == QLatin1String("true"))
            return literal(Value(true));
        if (lower == QLatin1String("false"))
            return literal(Value(false));
        if (lower == QLatin1String("nil") || lower == QLatin1String("null"))
            return literal(Value());
        const int save = pos;
        ws();
        // A name followed, even after blanks, by ( is a call; an empty argument list gives a call
        // with no arguments.
        if (pos < n && s[pos] == QLatin1Char('(')) {
            ++pos;
            NodePtr call = makeNode(ExprNode::Kind::Call, name);
            ws();
            if (pos < n && s[pos] == QLatin1Char(')')) {
                ++pos;
                return call;
            }
            for (;;) {
                // Each argument is a full expression, comparisons included, and commas separate
                // them.
                NodePtr arg = expression();
                if (!arg)
                    return nullptr;
                call->args.push_back(arg);
                ws();
                if (pos < n && s[pos] == QLatin1Char(',')) {
                    ++pos;
                    continue;
                }
                if (pos < n && s[pos] == QLatin1Char(')')) {
                    ++pos;
                    return over(call);
                }
                return fail(QStringLiteral("missing \")\" after the arguments of %1").arg(name));
            }
        }
        // A plain name followed by a dot and a quoted field is a field reference; the field name
        // runs to the next double quote, with no doubling.
        if (pos < n && s[pos] == QLatin1Char('.')) {
            int p = pos + 1;
            while (p < n && s[p].isSpace())
                ++p;
            if (p < n && s[p] == QLatin1Char('"')) {
                const int end = s.indexOf(QLatin1Char('"'), p + 1);
                if (end < 0)
                    return fail(QStringLiteral("unterminated field name"));
                pos = end + 1;
                return fieldNode(name, s.mid(p + 1, end - p - 1));
            }
        }
        // Otherwise the blanks looked past for ( or . are given back.
        pos = save;
        return makeNode(ExprNode::Kind::Name, name);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Evaluation

bool isIntegral(const Value& v)
{
    // Bool and Null count as integral, so sums with them stay Int; any Float operand makes the
    // result Float.
    return v.type() == Value::Type::Int || v.type() == Value::Type::Bool || v.type() == Value::Type::Null;
}

// <0, 0, >0; Null stands for the other side's empty value.
int compareValues(const Value& a, const Value& b, const QLocale& locale)
{
    auto sign = [](double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
    if (a.isNull() && b.isNull())
        return 0;
    // Null against a text compares as the empty text and against a number as 0, and it is below
    // every date. Null < 5 since sign(0 - 5) = -1 with flip 1, and 5 > Null since flip is -1.
    if (a.isNull() || b.isNull()) {
        const Value& other = a.isNull() ? b : a;
        const int flip = a.isNull() ? 1 : -1;
        if (other.isString())
            return flip * (QString().compare(other.stringValue()));
        if (other.isDateTime())
            return -flip;
        return flip * sign(0 - other.toDouble());
    }
    // Two texts compare by character code, ignoring the locale: '10' < '9'.
    if (a.isString() && b.isString())
        return a.stringValue().compare(b.stringValue());
    if (a.isDateTime() && b.isDateTime())
        return a.toDateTime() < b.toDateTime() ? -1 : a.toDateTime() > b.toDateTime() ? 1 : 0;
    bool okA, okB;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    // Mixed values that both convert to numbers compare numerically; only when one does not is
    // their text in the locale compared.
    if (okA && okB)
        return sign(da - db);
    return a.toText(locale).compare(b.toText(locale));
}

Value arithmetic(const QString& op, const Value& a, const Value& b, const QLocale& locale)
{
    // + with any text operand joins the texts: 'No ' + 5 gives No 5.
    if (op == QLatin1String("+")) {
        if (a.isString() || b.isString())
            return Value(a.toText(locale) + b.toText(locale));
        if (a.isNull() && b.isNull())
            return Value();
        // A number added to or taken from a date moves it on the toDelphiDate scale; a date minus
        // a date gives the plain difference on that scale.
        if (a.isDateTime() && b.isNumber())
            return Value(fromDelphiDate(toDelphiDate(a.toDateTime()) + b.toDouble()));
        if (b.isDateTime() && a.isNumber())
            return Value(fromDelphiDate(toDelphiDate(b.toDateTime()) + a.toDouble()));
    }
    if (op == QLatin1String("-") && a.isDateTime()) {
        if (b.isDateTime())
            return Value(toDelphiDate(a.toDateTime()) - toDelphiDate(b.toDateTime()));
        if (b.isNumber())
            return Value(fromDelphiDate(toDelphiDate(a.toDateTime()) - b.toDouble()));
    }
    bool okA, okB;
    const double da = a.toDouble(&okA);
    const double db = b.toDouble(&okB);
    // From here on, both operands must convert to numbers, or the operation is an error value
    // naming both.
    if (!okA || !okB)
        return Value::error(
            QStringLiteral("\"%1\" %2 \"%3\" is not a number operation").arg(a.toText(locale), op, b.toText(locale)));
    const bool ints = isIntegral(a) && isIntegral(b);
    const qint64 ia = a.toInt(), ib = b.toInt();
    if (op == QLatin1String("+"))
        return ints ? Value(ia + ib) : Value(da + db);
    if (op == QLatin1String("-"))
        return ints ? Value(ia - ib) : Value(da - db);
    if (op == QLatin1String("*"))
        return ints ? Value(ia * ib) : Value(da * db);
    // / always divides as Float: 7 / 2 gives 3.5, and a zero divisor is an error value.
    if (op == QLatin1String("/")) {
        if (db == 0)
            return Value::error(QStringLiteral("division by zero"));
        return Value(da / db);
    }
    // div, mod, shl and shr truncate first: 7.9 div 2 is 7 div 2 = 3, and mod keeps the sign of
    // the left side, so -7 mod 2 gives -1.
    const qint64 xa = qint64(std::trunc(da)), xb = qint64(std::trunc(db));
    if (op == QLatin1String("div") || op == QLatin1String("mod")) {
        if (xb == 0)
            return Value::error(QStringLiteral("division by zero"));
        return op == QLatin1String("div") ? Value(xa / xb) : Value(xa % xb);
    }
    // The shift count is taken modulo 64, and shr shifts in zeros through an unsigned value: -1
    // shr 60 gives 15.
    if (op == QLatin1String("shl"))
        return Value(qint64(quint64(xa) << (xb & 63)));
    if (op == QLatin1String("shr"))
        return Value(qint64(quint64(xa) >> (xb & 63)));
    return Value::error(QStringLiteral("unknown operator %1").arg(op));
}

Value logical(const QString& op, const Value& a, const Value& b)
{
    // Integers combine bit by bit, everything else as truth values.
    if (a.type() == Value::Type::Int && b.type() == Value::Type::Int) {
        // 6 and 3 gives 2 and 6 or 3 gives 7; a Float or text operand turns both into truth
        // values, and xor becomes inequality.
        const qint64 x = a.toInt(), y = b.toInt();
        return op == QLatin1String("and") ? Value(x & y) : op == QLatin1String("or") ? Value(x | y) : Value(x ^ y);
    }
    const bool x = a.toBool(), y = b.toBool();
    return op == QLatin1String("and") ? Value(x && y) : op == QLatin1String("or") ? Value(x || y) : Value(x != y);
}

Value requireArgs(const QString& name, const QVector<Value>& args, int min, int max)
{
    // Out of range, the message names the bounds: Copy with one argument gives Copy takes 2 to 3
    // argument(s), 1 given. In range it returns a Null value, which is no error.
    if (args.size() < min || args.size() > max)
        return Value::error(
            QStringLiteral("%1 takes %2 argument(s), %3 given")
                .arg(name, min == max ? QString::number(min) : QStringLiteral("%1 to %2").arg(min).arg(max))
                .arg(args.size()));
    return Value();
}

Value numberArg(const QString& function, const Value& v, double* out)
{
    // Writes the converted number to out and returns an error value, or Null when it converted;
    // dateArg works the same way for dates.
    bool ok;
    *out = v.toDouble(&ok);
    if (!ok)
        return Value::error(QStringLiteral("%1: \"%2\" is not a number").arg(function, v.toText()));
    return Value();
}

Value dateArg(const QString& function, const Value& v, QDateTime* out)
{
    bool ok;
    *out = v.toDateTime(&ok);
    if (!ok)
        return Value::error(QStringLiteral("%1: \"%2\" is not a date").arg(function, v.toText()));
    return Value();
}

// The functions templates use most, with the arguments already evaluated.
bool builtin(const QString& name, const QVector<Value>& a, EvalContext& ctx, Value* out)
{
    // Names match in any case. A known name with wrong arguments still returns true, with the
    // error in out; false is returned only for names not listed here.
    const QString f = name.toLower();
    const QLocale locale = ctx.locale();
    auto check = [&](int min, int max) {
        const Value e = requireArgs(name, a, min, max);
        if (e.isError())
            *out = e;
        return !e.isError();
    };
    double d = 0;
    QDateTime dt;
    if (f == QLatin1String("formatdatetime")) {
        if (check(2, 2)) {
            // A Null date formats as empty text rather than an error.
            if (a[1].isNull())
                *out = Value(QString());
            else if (const Value e = dateArg(name, a[1], &dt); e.isError())
                *out = e;
            else
                *out = Value(formatDateTime(a[0].toText(locale), dt, locale));
        }
    } else if (f == QLatin1String("formatfloat")) {
        if (check(2, 2)) {
            if (const Value e = numberArg(name, a[1], &d); e.isError())
                *out = e;
            else
                *out = Value(formatFloat(a[0].toText(locale), d, locale));
        }
    } else if (f == QLatin1String("copy")) {
        if (check(2, 3)) {
            const QString s = a[0].toText(locale);
            // Copy counts from 1 and lifts a start below 1 to 1: Copy('abcdef', 2, 3) gives bcd,
            // while a start past the end or a count of 0 gives empty text.
            const qint64 index = qMax<qint64>(1, a[1].toInt());
            const qint64 count = a.size() > 2 ? a[2].toInt() : s.size();
            *out = Value(count <= 0 || index > s.size() ? QString()
                                                        : s.mid(int(index - 1), int(qMin<qint64>(count, s.size()))));
        }
    } else if (f == QLatin1String("trim")) {
        if (check(1, 1))
            *out = Value(a[0].toText(locale).trimmed());
    } else if (f == QLatin1String("trimleft")) {
        if (check(1, 1)) {
            const QString s = a[0].toText(locale);
            int i = 0;
            while (i < s.size() && s[i].isSpace())
                ++i;
            *out = Value(s.mid(i));
        }
    } else if (f == QLatin1String("trimright")) {
        if (check(1, 1)) {
            QString s = a[0].toText(locale);
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
            *out = Value(s);
        }
    } else if (f == QLatin1String("uppercase") || f == QLatin1String("ansiuppercase")) {
        if (check(1, 1))
            *out = Value(a[0].toText(locale).toUpper());
    } else if (f == QLatin1String("lowercase") || f == QLatin1String("ansilowercase")) {
        if (check(1, 1))
            *out = Value(a[0].toText(locale).toLower());
    } else if (f == QLatin1String("inttostr")) {
        if (check(1, 1)) {
            // A Float is rounded half away from zero by llround, so IntToStr(2.5) gives 3, while
            // Round below gives 2.
            if (const Value e = numberArg(name, a[0], &d); e.isError())
                *out = e;
            else
                *out = Value(
                    QString::number(a[0].type() == Value::Type::Float ? qint64(std::llround(d)) : a[0].toInt()));
        }
    } else if (f == QLatin1String("floattostr")) {
        if (check(1, 1)) {
            if (const Value e = numberArg(name, a[0], &d); e.isError())
                *out = e;
            else
                *out = Value(Value(d).toText(locale));
        }
    } else if (f == QLatin1String("strtoint") || f == QLatin1String("strtofloat")) {
        if (check(1, 1)) {
            if (const Value e = numberArg(name, a[0], &d); e.isError())
                *out = e;
            else if (f == QLatin1String("strtoint"))
                *out = d == std::trunc(d)
                    ? Value(qint64(d))
                    : Value::error(QStringLiteral("%1: \"%2\" is not an integer").arg(name, a[0].toText(locale)));
            else
                *out = Value(d);
        }
    } else if (f == QLatin1String("length")) {
        if (check(1, 1))
            *out = Value(qint64(a[0].toText(locale).size()));
    } else if (f == QLatin1String("pos")) {
        // Pos takes the searched-for text first and answers 1-based, with 0 when it is missing.
        if (check(2, 2))
            *out = Value(qint64(a[1].toText(locale).indexOf(a[0].toText(locale)) + 1));
    } else if (f == QLatin1String("round") || f == QLatin1String("trunc") || f == QLatin1String("abs")
               || f == QLatin1String("int") || f == QLatin1String("frac")) {
        if (check(1, 1)) {
            // Abs keeps an Int as Int; Int returns the truncated value as a Float, and Frac keeps
            // the sign: Frac(-2.5) is -0.5.
            if (const Value e = numberArg(name, a[0], &d); e.isError())
                *out = e;
            else if (f == QLatin1String("round"))
                *out = Value(qint64(std::nearbyint(d))); // halves to the even neighbour, as the script language does
            else if (f == QLatin1String("trunc"))
                *out = Value(qint64(std::trunc(d)));
            else if (f == QLatin1String("abs"))
                *out = a[0].type() == Value::Type::Int ? Value(qAbs(a[0].toInt())) : Value(std::abs(d));
            else if (f == QLatin1String("int"))
                *out = Value(std::trunc(d));
            else
                *out = Value(d - std::trunc(d));
        }
    } else if (f == QLatin1String("datetostr") || f == QLatin1String("timetostr")
               || f == QLatin1String("datetimetostr")) {
        if (check(1, 1)) {
            // A Null argument gives empty text; DateToStr uses the locale's short date, while
            // TimeToStr uses a fixed H:mm:ss.
            if (a[0].isNull())
                *out = Value(QString());
            else if (const Value e = dateArg(name, a[0], &dt); e.isError())
                *out = e;
            else if (f == QLatin1String("datetostr"))
                *out = Value(locale.toString(dt.date(), QLocale::ShortFormat));
            else if (f == QLatin1String("timetostr"))
                *out = Value(dt.time().toString(QStringLiteral("H:mm:ss")));
            else
                *out = Value(Value(dt).toText(locale));
        }
    } else if (f == QLatin1String("vartostr")) {
        if (check(1, 1))
            *out = Value(a[0].toText(locale));
    } else if (f == QLatin1String("now")) {
        if (check(0, 0))
            *out = Value(ctx.now());
    } else if (f == QLatin1String("date")) {
        // Date is midnight of the context's now; Time keeps now's time on the date timeOnlyDate()
        // gives.
        if (check(0, 0))
            *out = Value(QDateTime(ctx.now().date(), QTime(0, 0)));
    } else if (f == QLatin1String("time")) {
        if (check(0, 0))
            *out = Value(QDateTime(timeOnlyDate(), ctx.now().time()));
    } else if (f == QLatin1String("encodedate")) {
        if (check(3, 3)) {
            // QDate rejects a month of 13 or a day past the month's end, and the result is then an
            // error value.
            const QDate date(int(a[0].toInt()), int(a[1].toInt()), int(a[2].toInt()));
            *out = date.isValid() ? Value(QDateTime(date, QTime(0, 0)))
                                  : Value::error(QStringLiteral("EncodeDate: no such date"));
        }
    } else if (f == QLatin1String("yearof") || f == QLatin1String("monthof") || f == QLatin1String("dayof")) {
        if (check(1, 1)) {
            if (const Value e = dateArg(name, a[0], &dt); e.isError())
                *out = e;
            else
                *out = Value(qint64(f == QLatin1String("yearof")        ? dt.date().year()
                                        : f == QLatin1String("monthof") ? dt.date().month()
                                                                        : dt.date().day()));
        }
    } else {
        return false;
    }
    return true;
}

Value evaluateNode(const ExprNode& node, EvalContext& ctx);

// The evaluator's one way down: counts the levels over all the expressions being evaluated together.
Value evaluateBelow(const ExprNode& node, EvalContext& ctx)
{
    // The count lives in the context, so nested evaluations that share ctx add to the same total;
    // the scope guard lowers it again on every return.
    if (ctx.evaluationDepth >= MaxExpressionDepth)
        return Value::error(QStringLiteral("expression nested deeper than %1 levels").arg(MaxExpressionDepth));
    ++ctx.evaluationDepth;
    const auto lower = qScopeGuard([&ctx] { --ctx.evaluationDepth; });
    return evaluateNode(node, ctx);
}

Value evaluateNode(const ExprNode& node, EvalContext& ctx)
{
    switch (node.kind) {
    case ExprNode::Kind::Literal:
        return node.literal;
    case ExprNode::Kind::Field:
        return ctx.field(node.name, node.field);
    case ExprNode::Kind::Name: {
        Value v;
        // The context's names come first, then a built-in without arguments, such as Now. A
        // built-in that answers with an error, as Copy does without its arguments, is treated as
        // no name at all.
        if (ctx.name(node.name, &v))
            return v;
        if (builtin(node.name, {}, ctx, &v) && !v.isError())
            return v;
        return Value::error(QStringLiteral("unknown name %1").arg(node.name));
    }
    case ExprNode::Kind::Unary: {
        const Value v = evaluateBelow(*node.args[0], ctx);
        if (v.isError())
            return v;
        // not flips the bits of an Int, so not 0 gives -1, and negates the truth of anything else.
        if (node.name == QLatin1String("not"))
            return v.type() == Value::Type::Int ? Value(~v.toInt()) : Value(!v.toBool());
        // Minus keeps an Int as Int; anything else must convert to a number.
        if (v.type() == Value::Type::Int)
            return Value(-v.toInt());
        bool ok;
        const double d = v.toDouble(&ok);
        if (!ok)
            return Value::error(QStringLiteral("\"%1\" is not a number").arg(v.toText(ctx.locale())));
        return Value(-d);
    }
    case ExprNode::Kind::Binary: {
        // Both sides are always evaluated, left first, and an error on either is returned. and/or
        // do not short-circuit, so x <> 0 and 10 / x > 1 still yields the division error when x is
        // 0.
        const Value a = evaluateBelow(*node.args[0], ctx);
        if (a.isError())
            return a;
        const Value b = evaluateBelow(*node.args[1], ctx);
        if (b.isError())
            return b;
        const QString& op = node.name;
        if (op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor"))
            return logical(op, a, b);
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
            || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            const int c = compareValues(a, b, ctx.locale());
            if (op == QLatin1String("="))
                return Value(c == 0);
            if (op == QLatin1String("<>"))
                return Value(c != 0);
            if (op == QLatin1String("<"))
                return Value(c < 0);
            if (op == QLatin1String(">"))
                return Value(c > 0);
            if (op == QLatin1String("<="))
                return Value(c <= 0);
            return Value(c >= 0);
        }
        return arithmetic(op, a, b, ctx.locale());
    }
    case ExprNode::Kind::Call: {
        Value v;
        // Aggregates are answered only by the context; anywhere it declines, they are an error.
        if (Expression::isAggregate(node.name)) {
            if (ctx.aggregate(node, &v))
                return v;
            return Value::error(QStringLiteral("%1 cannot be used here").arg(node.name.toUpper()));
        }
        // IIF evaluates its condition and then only the chosen branch, so IIF(x = 0, 0, 10 / x)
        // does not divide by zero.
        if (node.name.compare(QLatin1String("IIF"), Qt::CaseInsensitive) == 0) {
            if (node.args.size() != 3)
                return Value::error(QStringLiteral("IIF takes 3 arguments"));
            const Value c = evaluateBelow(*node.args[0], ctx);
            if (c.isError())
                return c;
            return evaluateBelow(*node.args[c.toBool() ? 1 : 2], ctx);
        }
        QVector<Value> args;
        args.reserve(int(node.args.size()));
        // Arguments are evaluated left to right and the first error is returned; a context
        // function then takes precedence over a built-in of the same name.
        for (const auto& arg : node.args) {
            Value a = evaluateBelow(*arg, ctx);
            if (a.isError())
                return a;
            args.append(a);
        }
        if (ctx.function(node.name, args, &v))
            return v;
        if (builtin(node.name, args, ctx, &v))
            return v;
        return Value::error(QStringLiteral("unknown function %1").arg(node.name));
    }
    }
    // Reached only by a kind the switch does not list.
    return Value::error(QStringLiteral("bad expression"));
}

} // namespace

Expression Expression::parse(const QString& text)
{
    Expression e;
    e.m_text = text;
    if (text.trimmed().isEmpty()) {
        e.m_error = QStringLiteral("empty expression");
        return e;
    }
    // A whole ds."Field" may name a data set with blanks in it.
    static const QRegularExpression wholeField(
        QStringLiteral("^\\s*([^\"'\\[\\]<>()+*/=,]+?)\\s*\\.\\s*\"([^\"]*)\"\\s*$"));
    // The whole text as ds."Field" is tried first, because the parser's names cannot hold blanks:
    // Journal rows."Sum" becomes a field here. The alias may not hold quotes, brackets, < >,
    // parentheses, +, *, /, = or commas.
    const QRegularExpressionMatch m = wholeField.match(text);
    if (m.hasMatch()) {
        e.m_root = fieldNode(m.captured(1), m.captured(2));
        return e;
    }
    Parser p(text);
    NodePtr root = p.parseAll();
    if (!root) {
        // A failure without a message still gets an error text, so an expression with no tree
        // always carries a message.
        e.m_error = p.error.isEmpty() ? QStringLiteral("cannot read the expression") : p.error;
        e.m_tooDeep = p.tooDeep;
        return e;
    }
    e.m_root = root;
    return e;
}

Expression Expression::parseValue(const QString& text)
{
    Expression e = parse(text);
    // Only a multi-line text that does not parse turns into a literal holding the whole text; a
    // single-line failure keeps its error.
    if (e.isValid() || !text.contains(QLatin1Char('\n')))
        return e;
    NodePtr literal = makeNode(ExprNode::Kind::Literal);
    literal->literal = Value(text);
    e.m_root = literal;
    e.m_error.clear();
    return e;
}

Value Expression::evaluate(EvalContext& context) const
{
    if (!m_root) {
        // Variable names may hold blanks: [Имя организации] names a variable, it is no expression.
        Value v;
        if (!m_text.trimmed().isEmpty() && context.name(m_text.trimmed(), &v))
            return v;
        // A long expression is named by its beginning: the marker must stay readable in the memo.
        constexpr int Shown = 60;
        // Texts longer than 80 characters show their first 60 and an ellipsis: a 100-character
        // text is cut to 60 plus …, while one of 80 is shown whole.
        const QString shown = m_text.size() > Shown + 20 ? m_text.left(Shown) + QChar(0x2026) : m_text;
        return Value::error(QStringLiteral("%1 in [%2]").arg(m_error, shown));
    }
    return evaluateBelow(*m_root, context);
}

Value Expression::evaluate(const ExprNode& node, EvalContext& context)
{
    // Evaluates a node held outside an Expression under the same context depth count.
    return evaluateBelow(node, context);
}

bool Expression::isAggregate(const QString& f)
{
    // The five aggregates, matched in any case.
    for (const char* a : { "SUM", "COUNT", "MIN", "MAX", "AVG" })
        if (f.compare(QLatin1String(a), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Cuts text into literal parts and expression parts found between open and close. With [ and ],
// Act [No] of [Date] gives Act , the expression No, of and the expression Date. Runs of literal
// text are merged, and each expression is parsed here.
QVector<TextPart> splitText(const QString& text, const QString& open, const QString& close)
{
    QVector<TextPart> parts;
    QString literal;
    const int n = int(text.size());
    int i = 0;
    auto flush = [&]() {
        if (!literal.isEmpty()) {
            TextPart p;
            p.literal = literal;
            parts.append(p);
            literal.clear();
        }
    };
    while (i < n) {
        if (!text.mid(i, open.size()).startsWith(open)) {
            literal += text[i++];
            continue;
        }
        // Find the matching close: delimiters nest, quoted texts are skipped.
        int j = i + int(open.size());
        int depth = 1;
        QChar quote;
        // Inside the pair, a quote hides delimiters up to its match, and close is tested before
        // open, so when both are the same string the pairs never nest.
        while (j < n) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                ++j;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                ++j;
            } else if (QStringView(text).mid(j).startsWith(close)) {
                if (--depth == 0)
                    break;
                j += int(close.size());
            } else if (QStringView(text).mid(j).startsWith(open)) {
                ++depth;
                j += int(open.size());
            } else {
                ++j;
            }
        }
        if (j >= n) { // no end: the rest is text
            literal += text.mid(i);
            break;
        }
        // source excludes the outer delimiters but keeps nested pairs and quoted text for the
        // parser: [Copy('a]b', 1)] gives Copy('a]b', 1).
        const QString source = text.mid(i + open.size(), j - i - open.size());
        // A pair holding only blanks, such as [ ], stays in the text with its delimiters.
        if (source.trimmed().isEmpty()) {
            literal += text.mid(i, j + close.size() - i);
        } else {
            flush();
            TextPart p;
            p.isExpression = true;
            p.source = source;
            p.expression = Expression::parse(source);
            parts.append(p);
        }
        i = j + int(close.size());
    }
    flush();
    return parts;
}

} // namespace Reports
