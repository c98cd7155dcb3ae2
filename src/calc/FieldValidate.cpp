/*
 * Checks a number against a constraint text: a single number is an inclusive lower bound, and
 * "min,max" is an inclusive range. FieldValidate adds the error message when a value is refused.
 */
#include "FieldValidate.h"

#include "platform/core/Prompt.h"

#include <cmath>

namespace {

bool readNumber(const QString &text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

} // namespace

// Infinity and NaN are always refused. "0,10" accepts 0 and 10 but not 10.5; a constraint that
// does not parse refuses every value.
bool FieldAccepts(const QString &constraint, double value)
{
    if (!std::isfinite(value))
        return false;
    const qsizetype comma = constraint.indexOf(u',');
    double min = 0;
    if (comma < 0)
        return readNumber(constraint, &min) && value >= min;
    double max = 0;
    return readNumber(constraint.left(comma), &min) && readNumber(constraint.mid(comma + 1), &max) && value >= min
        && value <= max;
}

bool FieldValidate(const TFieldConstraint &field, double value)
{
    if (FieldAccepts(field.Constraint, value))
        return true;
    ShowMessage(QStringLiteral(u"输入数据错误"), field.ErrorMessage, TMsgIcon::Error);
    return false;
}
