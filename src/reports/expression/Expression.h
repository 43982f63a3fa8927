#pragma once

#include "expression/ReportValue.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace Reports {

// How deep an expression may nest: operators on operators (a sum of many terms is a chain as long as its
// terms), calls within calls, brackets within brackets, and variables evaluating variables counted together.
// The templates people write stay within a dozen levels; an expression deeper than this is refused with an
// error that the memo prints, so that no walk over it (reading, evaluating, looking for totals) runs out of
// stack, not even on a thread's smaller one.
constexpr int MaxExpressionDepth = 200;

// One node of a parsed expression. Aggregates receive their call node unevaluated.
struct ExprNode
{
    enum class Kind { Literal, Field, Name, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    Value literal;
    QString name; // Field: the data set; Name: the identifier; Call: the function; Unary, Binary: the operator
    QString field; // Field: the field
    std::vector<std::shared_ptr<const ExprNode>> args;
    int height = 1; // the longest way down to a leaf, this node counted; never above MaxExpressionDepth
};

// What an expression can reach: data set fields, names (variables and system values), functions the host
// adds, aggregates. Every method may say "not known" and the evaluator reports it as an error value.
class EvalContext
{
public:
    virtual ~EvalContext() = default;
    virtual QLocale locale() const { return QLocale(); }
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    virtual Value field(const QString& dataSet, const QString& field);
    virtual bool name(const QString& name, Value* out);
    virtual bool function(const QString& name, const QVector<Value>& args, Value* out);
    virtual bool aggregate(const ExprNode& call, Value* out);

    // How deep the evaluation now runs, over all the expressions evaluating one another (a variable's
    // expression runs inside the one that names it): raised and lowered only by the evaluator.
    int evaluationDepth = 0;
};

// An expression in the templates' script syntax: literals ('text', "text", #13, numbers), <ds."Field">,
// ds."Field", names and <names>, + - * / div mod, = <> < > <= >=, and or xor not, and function calls.
// Operators bind as in Pascal. Names are matched without regard to case.
class Expression
{
public:
    Expression() = default;
    static Expression parse(const QString& text);
    // A value handed over for a variable: an expression, except that a text with a line feed that does not
    // read as one whole expression is the text itself, its lines kept (a licence pasted in two lines is no
    // expression, and its reader must not be shown an error instead of it).
    static Expression parseValue(const QString& text);

    bool isValid() const { return m_root != nullptr; }
    QString error() const { return m_error; }
    // Refused because it nests deeper than MaxExpressionDepth.
    bool isTooDeep() const { return m_tooDeep; }
    QString text() const { return m_text; }
    const ExprNode* root() const { return m_root.get(); }

    // Never throws: failures come back as an error value.
    Value evaluate(EvalContext& context) const;
    static Value evaluate(const ExprNode& node, EvalContext& context);

    static bool isAggregate(const QString& functionName);

private:
    std::shared_ptr<const ExprNode> m_root;
    QString m_text;
    QString m_error;
    bool m_tooDeep = false;
};

// A memo's text cut into literal runs and [expressions].
struct TextPart
{
    QString literal;
    Expression expression;
    bool isExpression = false;
    QString source; // the expression as written, without delimiters
};
QVector<TextPart> splitText(const QString& text, const QString& open = QStringLiteral("["),
                            const QString& close = QStringLiteral("]"));

// What a memo prints where an expression failed: the report goes on.
QString errorMarker(const QString& message);

} // namespace Reports

// The value of a report variable that must print as the text itself: a text without a line feed is quoted
// as a literal (inner quotes doubled); a text with a line feed is handed over as it is, and the engine
// prints it as it stands unless it reads as one whole expression (Expression::parseValue).
QString QuoteReportValue(const QString& text);
